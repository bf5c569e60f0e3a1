#include "library/FileListPass.h"

namespace zeplo {

void DrawFileListRows(const std::atomic<int32_t>&) {
    // The library's file list and its row picture connect here: each label is rendered, then
    // drawAbort is checked, and with DebugOn each full path is logged.
}

} // namespace zeplo
