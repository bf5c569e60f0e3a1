#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/DecoderPlugin.h"

namespace zeplo {

// True when a descriptor may be used: present, the interface version and kind word the engine
// speaks, and every entry there.
bool IsValidDecoderDescriptor(const ZeploDecoderDescriptor* descriptor);

// The extensions a plug-in declared through its optional mapGetExtensions list, lower case; entries
// that are not 1 to ZEPLO_EXTENSION_MAX letters or digits are skipped, and at most
// ZEPLO_EXTENSIONS_MAX are read.
std::vector<std::u16string> DeclaredExtensions(const char* const* list);

// Loads every "*.so" in folder that exports mapGetDecoder with a valid descriptor, calls its Init and
// GetCaps, reads the extensions of one that plays files, and appends it to plugins. Other libraries are
// unloaded without any entry being called.
void LoadDecoderPlugins(const std::u16string& folder, DecoderPluginList& plugins);

// Release on each plug-in from the first, then unloads it.
void UnloadDecoderPlugins(DecoderPluginList& plugins);

} // namespace zeplo
