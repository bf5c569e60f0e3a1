#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeplo {

// The player as the desktop's media controls see it (MPRIS 2 on the session bus): what the player
// publishes, and the commands that arrive for it. Plain values, so the program never sees the bus.

enum class MprisPlayback : uint8_t { Stopped, Playing, Paused };

struct MprisTrack {
    uint64_t Serial = 0; // new for every track opened; the track id is made from it
    int64_t LengthUs = 0;
    std::string Title; // UTF-8
    std::string Artist;
    std::string Album;
    int32_t TrackNumber = 0; // 0: none
    std::string Url;         // file:// URI, or the stream's http:// or https:// URL
    std::string ArtUrl;      // file:// URI of the picture the screen shows, or empty
};

// What the bus answers from. The position is a reading at a moment of the steady clock; while playing
// it runs on from there, so reads between publications need not ask the player.
struct MprisState {
    MprisPlayback Playback = MprisPlayback::Stopped;
    bool LoopPlaylist = false;
    bool Shuffle = false;
    double Volume = 0; // 0..1
    bool HasTrack = false;
    MprisTrack Track;
    int64_t PositionUs = 0;
    int64_t PositionAtUs = 0; // steady clock, microseconds
    bool CanGoNext = false;
    bool CanGoPrevious = false;
    bool CanSeek = false;
};

enum class MprisCommandKind : uint8_t {
    Raise,
    Quit,
    PlayPause,
    Play,
    Pause,
    Stop,
    Next,
    Previous,
    Seek,        // Offset
    SetPosition, // TrackSerial, Offset (the position)
    OpenFile,    // Path: an absolute native path that existed when the call came; answered by Reply
    OpenStream,  // Path: an http:// or https:// URL with a host; answered by Reply
    SetLoop,     // Flag: album repeat
    SetShuffle,  // Flag
    SetVolume,   // Volume, already held to 0..1
};

struct MprisCommand {
    MprisCommandKind Kind = MprisCommandKind::Play;
    int64_t Offset = 0; // microseconds
    uint64_t TrackSerial = 0;
    double Volume = 0;
    bool Flag = false;
    std::string Path;
    uint64_t Reply = 0; // the call that waits for AnswerOpen
};

// The steady clock in microseconds, the clock of MprisState::PositionAtUs.
int64_t MprisClockUs();
// The position a state stands for now: the reading, run on while playing, held to the track.
int64_t MprisPositionNow(const MprisState& state, int64_t nowUs);

class MprisService {
public:
    virtual ~MprisService() = default;
    // The interface thread's view, published after each change; seeked also announces a jump of the
    // position. Changed values are signalled to the bus; never blocks on it.
    virtual void Publish(const MprisState& state, bool seeked) = 0;
    // The commands received since the last call, in order of arrival.
    virtual std::deque<MprisCommand> TakeCommands() = 0;
    // Answers an OpenFile or OpenStream command's call: success, or an error with the failure's
    // words. Never blocks on the bus.
    virtual void AnswerOpen(uint64_t reply, const std::string& failure) = 0;
};

// Claims the player's name on the session bus and keeps it: a lost bus is reconnected once a second
// until it is back. commandsArrived runs on the bus thread when commands wait where there were none
// (it should post a message, nothing more). Nullptr only when the service cannot start its thread.
std::unique_ptr<MprisService> CreateSessionMprisService(std::function<void()> commandsArrived,
                                                        std::vector<std::string> mimeTypes);

} // namespace zeplo
