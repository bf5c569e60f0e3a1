#pragma once
#include <string>

namespace zeplo {

// What second starts of the program asked the running one to open: folders and files, absolute
// program paths, in the order they came. The message listener's thread adds each before it posts
// its MSG_OPEN_REQUEST; the window procedure takes one per message.
void AddHandedOverPath(std::u16string path);
// False when none is waiting.
bool TakeHandedOverPath(std::u16string& path);

} // namespace zeplo
