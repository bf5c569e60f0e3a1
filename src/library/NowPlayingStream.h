#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

// A station that plays in place of a track. It is no entry of the play list: while one is current
// TrackLoaded is 0, its end moves nothing on, and the now-playing screen shows the station, its title
// and a live mark instead of the times, over the default picture. A file opened or a row tapped loads a
// track again, which ends it. Interface thread only.

enum class StreamPhase : uint8_t {
    Connecting, // opened or started again, not sounding yet
    Playing,
    Stopped, // by the user or a call: a live stream cannot be held, so a pause stops it
    Ended,   // the station closed the stream
    Lost,    // it broke off and could not be taken up again
};

struct CurrentStreamRecord {
    std::u16string Url; // empty: no stream was opened
    StreamPhase Phase = StreamPhase::Stopped;
    std::u16string Station; // as the station names itself, else the URL
    std::u16string Title;   // the title it sends; empty until one arrives
};
extern CurrentStreamRecord CurrentStream;

// A stream is what plays now (or stands stopped on the now-playing screen).
bool StreamIsCurrent();
// A track or a stream is loaded: the now-playing screen has something to show.
bool SomethingLoaded();
// Connecting or playing.
bool StreamIsRunning();

// The stream replaces what plays: the track stops, the URL (which has answered) opens and plays.
void StartStream(const std::u16string& url);
// Play/pause on a stream: stops it, or connects again.
void ToggleStream();
void StopStream();
void RestartStream();

// The engine's status messages while the stream is current: it sounds; it stopped by itself, for the
// reason the message gave (ended, or lost).
void OnStreamSounding();
void OnStreamStopped(int64_t reason);
// A new title arrived: the texts are read again.
void OnStreamTitle();

// The now-playing texts of the stream: station, title (or what happens to the stream) and the live
// mark, into the pictures of NowPlayingTexts.
void RenderStreamTexts();

} // namespace zeplo
