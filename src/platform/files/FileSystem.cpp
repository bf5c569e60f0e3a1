/*
 * Offers stateless folder and path operations that report success as a bool. Each converts its
 * path with ToNative first, so a path it rejects gives false before the file system is touched.
 */
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Path.h"

namespace zeplo {
namespace {

// The native form of a wide path, or false for one the kernel would misread (empty, or with a NUL).
bool ToNative(std::u16string_view path, std::string* native) {
    *native = NativePath(path);
    if (native->empty() || native->find('\0') != std::string::npos) {
        errno = ENOENT;
        return false;
    }
    return true;
}

} // namespace

bool CreateFolderTree(std::u16string_view path, unsigned mode) {
    std::string native;
    if (!ToNative(path, &native)) {
        return false;
    }
    // The search starts at 1 to pass over a leading slash: "/a/b" gives "/a", then "/a/b" when no
    // slash is left. Parents made before a failure stay.
    for (size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
        const std::string part = native.substr(0, slash);
        struct stat info {};
        if (stat(part.c_str(), &info) != 0) {
            // EEXIST is accepted because another process may create the folder between stat and
            // mkdir.
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

bool FolderExists(std::u16string_view path) {
    std::string native;
    struct stat info {};
    return ToNative(path, &native) && stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(std::u16string_view path) {
    std::string native;
    struct stat info {};
    // lstat does not follow a final link, so a dangling link counts as existing here, while
    // FolderExists looks at the target.
    return ToNative(path, &native) && lstat(native.c_str(), &info) == 0;
}

bool RenamePath(std::u16string_view from, std::u16string_view to) {
    std::string nativeFrom, nativeTo;
    // An existing target file is replaced in one step; a move to another file system fails with
    // EXDEV.
    return ToNative(from, &nativeFrom) && ToNative(to, &nativeTo) &&
           std::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
}

bool RemoveFile(std::u16string_view path) {
    std::string native;
    return ToNative(path, &native) && unlink(native.c_str()) == 0;
}

bool SyncFolder(std::u16string_view path) {
    std::string native;
    if (!ToNative(path, &native)) {
        return false;
    }
    const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Syncing a folder makes its entries durable, such as a new name after RenamePath; a file's
    // contents need File::Sync.
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace zeplo
