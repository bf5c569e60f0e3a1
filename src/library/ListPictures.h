#pragma once
#include "library/ListPicture.h"

namespace zeplo {

// The album list and the file list as the browser screens scroll them. Each is screen wide and starts
// with a margin of one screen above its content, whose first row is at ListTop().
extern ListPicture FolderListImage;
extern ListPicture FileListImage;

// The picture row of a list's title: one screen and 25 layout units down.
int32_t ListTop();
// Where a text of height h sits in a row starting at y: centred against half the row.
int32_t CentredInHalfRow(int32_t y, int32_t rowHeight, int32_t h);

// Rebuilds the album list's picture from FolderEntries.
void RenderFolderListPicture();
// Rebuilds the file list's picture from FileEntries: the header now, the rows by the worker. Called
// while the worker is held off.
void RenderFileListPicture();
// After a turn of the screen: both lists' pictures and limits for its new size, from the entries
// already read (nothing is scanned again). Called while the worker is held off; the caller asks for
// a pass afterwards.
void RelayOutListPictures();
// The worker's label of file row k: its name at the row text's size.
bool RenderFileRowLabel(int32_t row, Surface& label);

} // namespace zeplo
