#pragma once
#include <string>
#include <string_view>

namespace zeplo {

struct FoundFile {
    std::u16string Name;      // the entry's name, without its folder
    bool IsDirectory = false; // a folder, or a link to one
    bool IsHidden = false;    // the name starts with "."
};

// Lists the entries of one folder whose names match a pattern, in the order the file system gives.
// The pattern uses "*" (any run of characters) and "?" (one character) and ignores the case of ASCII
// letters, so "*.mp3" also finds "SONG.MP3"; "*.*" matches every name. "." and ".." are never listed.
class FileFind {
public:
    FileFind() = default;
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    // False when the folder cannot be read.
    bool Open(std::u16string_view folder, std::u16string_view pattern);
    // The next matching entry; false when there are no more.
    bool Next(FoundFile* entry);
    void Close();

private:
    void* dir_ = nullptr; // DIR*
    std::u16string pattern_;
};

// Whether name matches pattern by the rules above.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

} // namespace zeplo
