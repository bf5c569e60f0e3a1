/*
 * Runs one drawing pass by handing the row label renderer and the abort flag to the file list's
 * picture.
 */
#include "library/FileListPass.h"

#include "library/ListPictures.h"

namespace zeplo {

void DrawFileListRows(const std::atomic<int32_t>& drawAbort) {
    FileListImage.DrawDeferredRows(RenderFileRowLabel, drawAbort);
}

} // namespace zeplo
