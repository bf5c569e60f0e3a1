#pragma once
#include <string>

#include "engine/PlayerEngine.h"

namespace zeplo {

// An argument that names a network stream rather than a file: anything with a scheme, so that a URL
// the reader refuses ("https://...") is reported as such and not as a missing file.
bool IsStreamUrl(const std::string& argument);
// The one-line reason a stream playback failed.
std::string StreamFailureText(const PlayerEngine& engine, const std::string& url);
// A wide text of the engine as UTF-8 for the terminal.
std::string NarrowText(const char16_t* text);

// The station's name, genre and URL as the stream's headers gave them, as they are now known.
struct StationTexts {
    std::string Name;
    std::string Genre;
    std::string Url;
};
StationTexts ReadStation(PlayerEngine& engine);

} // namespace zeplo
