#pragma once
// What every decoder plug-in does with the contract's texts: paths to file names, and tag texts.
#include <string>
#include <string_view>

#include "zeplo/decoder_plugin.h"

namespace zeplo::plugin {

// The file name of a path the engine passes (zero-terminated UTF-16).
std::string NativeOf(const ZeploChar16* path);

// A UTF-8 text into a tag slot of the record, cut to its capacity.
void CopyTag(std::string_view utf8, ZeploChar16* slot);

} // namespace zeplo::plugin
