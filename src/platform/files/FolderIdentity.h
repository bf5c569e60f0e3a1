#pragma once
#include <cstdint>
#include <string_view>

namespace zeplo {

// What makes a folder the same folder whatever path or link reaches it.
struct FolderIdentity {
    uint64_t Device = 0;
    uint64_t Node = 0;

    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
    friend bool operator<(const FolderIdentity& a, const FolderIdentity& b) {
        return a.Device != b.Device ? a.Device < b.Device : a.Node < b.Node;
    }
};

// The identity of the folder a path leads to (links followed); false when it is no readable folder.
bool GetFolderIdentity(std::u16string_view path, FolderIdentity* identity);

} // namespace zeplo
