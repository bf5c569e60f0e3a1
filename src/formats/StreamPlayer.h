#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "formats/StreamContext.h"

namespace zeplo {

// The decoder-thread routine of a network stream: connect, prebuffer, recognise the format from the
// first chunks, start the output and run the loop of that format. Every way out goes through Finish.
namespace StreamPlayer {
// Bytes of one detection chunk.
inline constexpr uint32_t kChunkBytes = 4096;

void Run(StreamContext& context);
// Records why the playback failed and finishes it with the error status.
void Fail(StreamContext& context, StreamContext::StreamFailure failure);
// Connects again after the data ran out; true once prebuffered again. A stream the server ended in
// order, or one without ICY headers, is drained and finished instead.
bool Reconnect(StreamContext& context);
// An ID3v2 tag at the start of a stream names the station when the headers did not.
void TitleFromId3(StreamContext& context, std::span<const uint8_t> chunk);
// The text: "Artist - Title", or the title alone when both do not fit 259 characters or the artist is
// missing; empty without a tag or a title.
std::u16string StationNameFromId3(std::span<const uint8_t> chunk);

// How a stream loop's wait for data ended.
enum class WaitResult { Data, Reconnected, Ended };
// Waits in steps of 1 ms while fewer than two blocks are filled. An output that ran dry meanwhile
// reconnects and prebuffers again (Reconnected); a stop request (finished here) or a failed reconnect
// gives Ended.
WaitResult WaitForData(StreamContext& context);
} // namespace StreamPlayer

} // namespace zeplo
