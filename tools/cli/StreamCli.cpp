/*
 * Helpers that turn the engine's stream state into text for the commands. Station texts go from
 * the engine into fixed buffers, then through NarrowText into strings the caller owns.
 */
#include "StreamCli.h"

#include "platform/files/Path.h"

namespace zeplo {

bool IsStreamUrl(const std::string& argument) {
    // The match may be anywhere in the argument, so a file path containing "://" also counts as a
    // stream.
    return argument.find("://") != std::string::npos;
}

std::string StreamFailureText(const PlayerEngine& engine, const std::string& url) {
    switch (engine.LastStreamFailure.load()) {
    case StreamContext::StreamFailure::Connect: {
        const std::string reason = engine.Stream.FailureText();
        // The reason is added only if there is one, so the message never ends in a bare colon.
        return "cannot receive the stream " + url + (reason.empty() ? "" : ": " + reason);
    }
    case StreamContext::StreamFailure::Lost:
        return "lost the stream " + url + ": " + engine.Stream.FailureText();
    case StreamContext::StreamFailure::UnknownFormat:
        return "no known audio format in the stream " + url;
    case StreamContext::StreamFailure::Output:
        return "no audio output for the stream " + url;
    default:
        return "playback of " + url + " failed";
    }
}

std::string NarrowText(const char16_t* text) {
    std::u16string wide;
    // Stops at the zero or after kStreamTextChars units, the size of the buffers ReadStation
    // fills.
    for (int32_t i = 0; i < kStreamTextChars && text[i] != 0; ++i) {
        wide.push_back(text[i]);
    }
    return NativePath(wide);
}

StationTexts ReadStation(PlayerEngine& engine) {
    char16_t name[kStreamTextChars];
    char16_t genre[kStreamTextChars];
    char16_t url[kStreamTextChars];
    engine.GetStreamInfo(name, genre, url);
    return {NarrowText(name), NarrowText(genre), NarrowText(url)};
}

} // namespace zeplo
