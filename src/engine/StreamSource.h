#pragma once
#include <cstdint>
#include <string>

#include "formats/TrackInfo.h"

namespace zeplo {

class DecodeContext;

// The engine's module entry for network streams. A stream is opened by URL (PlayerEngine::OpenUrl),
// never by path, and played by the stream routine, so most entries only refuse.
namespace StreamSource {
bool Open(DecodeContext& context, const std::u16string& path);
int32_t PlayFile(DecodeContext& context);
bool Seek(DecodeContext& context, int32_t ms);
// The finish step of a stream: the decoding state, the title and the stream plug-in are released.
void Rewind(DecodeContext& context);
void Close(DecodeContext& context);
bool GetTrackInfo(DecodeContext& context, TrackInfo& info);
uint32_t BitsPerSample(const DecodeContext& context);
} // namespace StreamSource

} // namespace zeplo
