#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zeplo {

// The album list: entry 0 is BrowseFolder itself, each further entry "/" and one visible subfolder's
// name, sorted with CompareNoCase.
extern std::vector<std::u16string> FolderEntries;
inline int32_t FolderCount() {
    return static_cast<int32_t>(FolderEntries.size());
}
// Every music file under ListFolder at any depth, sorted with CompareNoCase. Shared with the file-list
// worker: rebuilt only by ScanFileList, which keeps the worker out meanwhile.
extern std::vector<std::u16string> FileEntries;
inline int32_t FileCount() {
    return static_cast<int32_t>(FileEntries.size());
}
// The most negative scroll offset of the list on screen, in layout units; 0 when it does not scroll.
extern int32_t ListScrollLimit;
// The file list's limit, kept so the file list can be shown again without a rescan.
extern int32_t FileListScrollLimit;

// The scroll limit of a list of count rows of rowHeight pixels for the screen in use: 0 when the list
// is shorter than the screen's rows less two.
int32_t ScrollLimitFor(int32_t count, int32_t rowHeight);

// Rebuilds the album list of BrowseFolder and its limit.
void ScanFolderList();
// Rebuilds the file list of ListFolder and its limits, aborting and holding off the worker meanwhile.
// The caller requests a worker pass when FileCount() is not zero.
void ScanFileList();

} // namespace zeplo
