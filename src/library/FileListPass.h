#pragma once
#include <atomic>
#include <cstdint>

namespace zeplo {

// One worker pass over the file list: renders each file's row label, stopping as soon as drawAbort
// is found set after a label.
void DrawFileListRows(const std::atomic<int32_t>& drawAbort);

} // namespace zeplo
