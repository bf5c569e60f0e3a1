/*
 * Turns the command line's text into an absolute path and decides whether it names something to
 * browse or to play. The path is split into parts against the working folder and joined again by
 * the three-string ApplyCommandLine, on which the other functions build. The overload with the
 * file pointer then looks at the disk to tell a file from a folder. SplitStartFolder works on the
 * outcome, giving the folder to list and its parent.
 */
#include "app/CommandLine.h"

#include <string_view>
#include <vector>

#include "input/StreamPlaylist.h"
#include "input/StreamUrl.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

namespace zeplo {
namespace {

// Appends the parts of path to parts, applying "." and ".." as they come.
void AddParts(std::u16string_view path, std::vector<std::u16string_view>& parts) {
    // The parts are views into the caller's string, which must outlive them. "a//b/../c" leaves
    // "a" and "c".
    while (!path.empty()) {
        const size_t slash = path.find(u'/');
        const std::u16string_view part = path.substr(0, slash);
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
        if (part.empty() || part == u".") {
            continue;
        }
        if (part == u"..") {
            // ".." at the root has nothing to remove and is dropped, so "/../x" becomes "/x".
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
}

} // namespace

std::u16string CommandLinePath(const std::u16string& commandLine) {
    std::u16string path;
    ApplyCommandLine(commandLine, commandLine.starts_with(u'/') ? std::u16string() : CurrentFolder(), path);
    return path;
}

void ApplyCommandLine(const std::u16string& commandLine, std::u16string& browseFolder, std::u16string* file) {
    const std::u16string path = CommandLinePath(commandLine);
    // Without a command line, browseFolder and *file keep what the caller put there.
    if (path.empty()) {
        return;
    }
    browseFolder = path;
    // A file manager's "Open with" hands over a file, not a folder: its folder is the one to list.
    if (PathExists(path) && !FolderExists(path)) {
        const size_t slash = path.rfind(u'/');
        // "/m/a.mp3" gives "/m"; for "/a.mp3" the one slash is kept, as cutting at 0 would leave
        // an empty path.
        browseFolder.resize(slash == 0 ? 1 : slash);
        if (file != nullptr) {
            *file = path;
        }
    }
}

void ApplyCommandLine(const std::u16string& commandLine, const std::u16string& workingFolder,
                      std::u16string& browseFolder) {
    if (commandLine.empty()) {
        return;
    }
    const bool relative = !commandLine.starts_with(u'/');
    if (relative && workingFolder.empty()) {
        // No working folder to resolve against (it was removed): the name is tried as it stands.
        const size_t end = commandLine.find_last_not_of(u'/');
        // A relative name starts with something other than "/", so a last such character is found:
        // "Album/" becomes "Album".
        browseFolder = commandLine.substr(0, end + 1);
        return;
    }
    std::vector<std::u16string_view> parts;
    if (relative) {
        AddParts(workingFolder, parts);
    }
    // Added after the working folder, so that a leading ".." can climb out of it: "/home/a" with
    // "../b" gives "/home/b".
    AddParts(commandLine, parts);
    std::u16string folder;
    for (const std::u16string_view part : parts) {
        folder.append(u"/").append(part);
    }
    // No parts are left for "/" or "/..", which both mean the root.
    browseFolder = folder.empty() ? std::u16string(u"/") : std::move(folder);
}

std::u16string PlayTargetOf(const std::u16string& commandLine) {
    // Tested first, so a URL ending in a play list extension is returned untouched; normalising it
    // would collapse its "//".
    if (HasStreamScheme(commandLine)) {
        return commandLine;
    }
    if (!HasPlaylistExtension(commandLine)) {
        return {};
    }
    std::u16string path;
    ApplyCommandLine(commandLine, commandLine.starts_with(u'/') ? std::u16string() : CurrentFolder(), path);
    return path;
}

void SplitStartFolder(std::u16string& browseFolder, std::u16string& listFolder,
                      std::u16string& savedBrowseFolder) {
    // Copied before browseFolder is cut: "/music/jazz" is listed while browsing stands at
    // "/music".
    listFolder = browseFolder;
    const size_t slash = browseFolder.rfind(u'/');
    if (slash == 0) {
        browseFolder = u"/";
    } else if (slash != std::u16string::npos) {
        browseFolder.resize(slash);
    }
    savedBrowseFolder = browseFolder;
}

} // namespace zeplo
