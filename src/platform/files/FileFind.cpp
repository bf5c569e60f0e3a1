/*
 * Lists a folder through a readdir stream that stays open between calls. Open starts the stream
 * and stores the pattern, and each Next reads on until MatchesPattern accepts a name. Next yields
 * nothing before a successful Open or after Close.
 */
#include "platform/files/FileFind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/Path.h"

namespace zeplo {
namespace {

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

DIR* AsDir(void* dir) {
    return static_cast<DIR*>(dir);
}

} // namespace

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    if (pattern == u"*.*" || pattern == u"*") {
        return true;
    }
    // Greedy match with one backtrack point: the last "*" seen.
    size_t n = 0, p = 0;
    size_t starPattern = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        // The star is tested before the literal, so a "*" in the name cannot use up the pattern's
        // star as an ordinary character.
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p, ++n;
        } else if (starPattern != std::u16string_view::npos) {
            // The last star takes one more character and matching restarts behind it. With "*ab"
            // and "aab", "b" fails at index 1, so the star takes the first "a" and the rest
            // matches from there.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing at all, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

FileFind::~FileFind() {
    Close();
}

bool FileFind::Open(std::u16string_view folder, std::u16string_view pattern) {
    Close();
    const std::string native = NativePath(folder.empty() ? u"." : folder);
    if (native.find('\0') != std::string::npos) {
        return false;
    }
    dir_ = opendir(native.c_str());
    pattern_ = pattern;
    return dir_ != nullptr;
}

bool FileFind::Next(FoundFile* entry) {
    if (dir_ == nullptr) {
        return false;
    }
    while (const dirent* found = readdir(AsDir(dir_))) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Into the entry's own name, whose storage the previous entry leaves behind.
        AssignWidePath(name, entry->Name);
        // The name is already overwritten here, so after a false return it may hold a rejected
        // entry.
        if (!MatchesPattern(entry->Name, pattern_)) {
            continue;
        }
        bool isDirectory = found->d_type == DT_DIR;
        if (found->d_type == DT_UNKNOWN || found->d_type == DT_LNK) {
            // Follow links: a link to a folder is a folder to the person browsing.
            struct stat info {};
            // The lookup is relative to the open folder, so no full path is built. A link whose
            // target is gone fails here and is still listed, as a non-folder.
            isDirectory = fstatat(dirfd(AsDir(dir_)), found->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entry->IsDirectory = isDirectory;
        entry->IsHidden = name.front() == '.';
        return true;
    }
    return false;
}

void FileFind::Close() {
    if (dir_ != nullptr) {
        closedir(AsDir(dir_));
        dir_ = nullptr;
    }
}

} // namespace zeplo
