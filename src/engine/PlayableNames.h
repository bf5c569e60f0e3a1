#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/DecoderPlugin.h"

namespace zeplo {

// What the engine plays, judged by name: the library lists a file, and the play queue and the remote
// take it, when its extension is one of a built-in format's or one a loaded plug-in declared. Only
// the name counts, so listing a large folder opens no file.

// The text after a name's last ".", A..Z folded to a..z; empty when the name has no ".".
std::u16string NameExtension(std::u16string_view name);
bool IsPlayableName(std::u16string_view name, const DecoderPluginList& plugins);
// Every extension of the rule, built-in ones first, each once.
std::vector<std::u16string> PlayableExtensions(const DecoderPluginList& plugins);

// The media types of those extensions that have one known, each once, for a remote that asks which
// kinds of file the player opens.
std::vector<std::string> MediaTypesOf(const std::vector<std::u16string>& extensions);

} // namespace zeplo
