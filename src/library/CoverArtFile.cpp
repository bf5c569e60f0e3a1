/*
 * Gives the cover now shown as a file path. CoverSource, set when a cover is loaded, decides: a
 * folder's picture is returned as it stands, a picture inside a track is copied into a cache
 * folder, and otherwise the skin's picture is used. A cached copy is named by a hash of its bytes,
 * so a later call finds it by name and size and writes nothing.
 */
#include "library/CoverArtFile.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "formats/EmbeddedPicture.h"
#include "library/CoverPicture.h"
#include "platform/files/File.h"
#include "platform/files/FileFind.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/UserFolders.h"
#include "shell/DebugLog.h"

namespace zeplo {
namespace {

// FNV-1a: the same picture, from whichever track of an album, gets the same name.
uint64_t ContentHash(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return hash;
}

// Judges by the picture's first bytes; the result becomes part of the cached name.
std::u16string ExtensionOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return u".jpg";
    }
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        return u".png";
    }
    return u".img";
}

// A file that cannot be opened gives -1, which equals no picture's size and so counts as absent.
int64_t SizeOf(const std::u16string& path) {
    File file;
    return file.OpenRead(path) ? file.Size() : -1;
}

// The other covers go when, with the new one, the folder would hold too much.
void KeepBounded(const std::u16string& folder, const std::u16string& keep, size_t adding) {
    std::vector<std::u16string> others;
    size_t bytes = adding;
    FileFind find;
    if (!find.Open(folder, u"cover-*")) {
        return;
    }
    FoundFile entry;
    while (find.Next(&entry)) {
        const std::u16string path = JoinPath(folder, entry.Name);
        // The file about to be replaced is left out, as adding already counts its new size.
        if (entry.IsDirectory || path == keep) {
            continue;
        }
        const int64_t size = SizeOf(path);
        bytes += size > 0 ? static_cast<size_t>(size) : 0;
        others.push_back(path);
    }
    find.Close();
    // The + 1 is the new file: 63 others may stay if the bytes fit too, while with 64 all of them
    // go.
    if (bytes <= kCoverCacheBytes && others.size() + 1 <= kCoverCacheFiles) {
        return;
    }
    for (const std::u16string& path : others) {
        RemoveFile(path);
    }
}

// Writes the picture under a temporary name and renames it into place, so that nobody ever opens half
// a picture; a file already there with the same name and size is the same picture.
std::u16string CachedPicture(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return {};
    }
    const std::u16string folder = JoinPath(CacheFolder(), u"zeplo/covers");
    char name[32];
    std::snprintf(name, sizeof name, "cover-%016llx", static_cast<unsigned long long>(ContentHash(bytes)));
    std::u16string path = JoinPath(folder, WidePath(name) + ExtensionOf(bytes));
    if (SizeOf(path) == static_cast<int64_t>(bytes.size())) {
        return path;
    }
    // A picture above the limit by itself is turned away here, before it could empty the folder
    // for nothing.
    if (bytes.size() > kCoverCacheBytes || !CreateFolderTree(folder, 0700)) {
        return {};
    }
    KeepBounded(folder, path, bytes.size());
    // The process id keeps two running processes from writing to the same temporary file.
    const std::u16string temporary = path + u".tmp-" + WidePath(std::to_string(CurrentProcessId()));
    File file;
    // Each step runs only if the one before it succeeded, so the rename never follows a failed
    // write or close.
    const bool written = file.OpenWrite(temporary) &&
                         file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) && file.Close() &&
                         RenamePath(temporary, path);
    if (!written) {
        RemoveFile(temporary);
        Log(u"cover: cannot write %s", path.c_str());
        return {};
    }
    return path;
}

} // namespace

std::u16string ShownCoverFile() {
    switch (CoverSource.Kind) {
    case CoverKind::File:
        return CoverSource.Path;
    case CoverKind::Embedded:
        // The picture is read from the track again on each call, even when its copy exists, since
        // its hash gives the name.
        return CachedPicture(ReadEmbeddedPicture(CoverSource.Path));
    case CoverKind::Default:
        break;
    }
    const std::u16string skin = JoinPath(ProgramFolder(), u"gfx/pmusic.png");
    return PathExists(skin) ? skin : std::u16string();
}

} // namespace zeplo
