/*
 * Converts between the plug-in interface's 16-bit characters and narrow strings; the casts only
 * change the pointer type, and paths must end in a zero.
 */
#include "PluginText.h"

#include "formats/TrackInfo.h"
#include "formats/Utf8.h"
#include "platform/files/Path.h"

namespace zeplo::plugin {

std::string NativeOf(const ZeploChar16* path) {
    return NativePath(std::u16string_view(reinterpret_cast<const char16_t*>(path)));
}

void CopyTag(std::string_view utf8, ZeploChar16* slot) {
    const std::string text(utf8); // the conversion reads up to a terminator
    Utf8ToWide(text.c_str(), reinterpret_cast<char16_t*>(slot), TrackInfo::TextCapacity);
}

} // namespace zeplo::plugin
