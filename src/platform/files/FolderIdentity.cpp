/*
 * Identifies a folder by the device and inode numbers that stat reports, so different paths to one
 * folder compare equal.
 */
#include "platform/files/FolderIdentity.h"

#include <string>
#include <sys/stat.h>

#include "platform/files/Path.h"

namespace zeplo {

bool GetFolderIdentity(std::u16string_view path, FolderIdentity* identity) {
    const std::string native = NativePath(path);
    struct stat info {};
    // An embedded NUL would end the name early at c_str(), and stat would look at another path.
    if (native.empty() || native.find('\0') != std::string::npos || stat(native.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        return false;
    }
    identity->Device = static_cast<uint64_t>(info.st_dev);
    identity->Node = static_cast<uint64_t>(info.st_ino);
    return true;
}

} // namespace zeplo
