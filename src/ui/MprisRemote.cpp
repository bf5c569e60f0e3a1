#include "ui/MprisRemote.h"

// Before the play queue, whose global Paused would otherwise read as shadowed by MprisPlayback::Paused.
#include "platform/mpris/MprisService.h"

#include "engine/EngineApi.h"
#include "engine/PlayableNames.h"
#include "input/StreamReader.h"
#include "library/CoverArtFile.h"
#include "library/FolderLists.h"
#include "library/FolderScan.h"
#include "library/LibraryNavigation.h"
#include "library/NowPlayingStream.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "library/PlayQueue.h"
#include "library/TrackTexts.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/mpris/MprisValues.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppMessages.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Folders.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "ui/OpenTargets.h"
#include "ui/ScreenActions.h"
#include "ui/Screens.h"
#include "ui/VolumeKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace zeplo {
namespace {

// The media types of what the engine plays, the same rule as the library's list.
std::vector<std::string> PlayableMediaTypes() {
    return MediaTypesOf(PlayerEngineGetPlayableExtensions(InfoEngine != nullptr ? InfoEngine : Player));
}

// What the screens show, compared after every message; a difference publishes the whole state.
struct ShownState {
    PlayerStatus Status = PlayerStatus::Stopped;
    int32_t Paused = 0;
    int32_t TrackLoaded = 0;
    std::u16string Entry;
    uint8_t RepeatAlbum = 0;
    uint8_t PlayShuffle = 0;
    uint32_t Volume = 0;
    int32_t PlayListCount = 0;
    // The progress tick's second: republishing with it keeps the bus's running position on the
    // engine's (a prebuffer holds the output a moment after every start and seek).
    int32_t PositionSeconds = 0;
    bool RemoteStopped = false;
    // While a stream is current: its URL, the station, the title the station sends, and whether it
    // runs.
    std::u16string StreamUrl;
    std::u16string Station;
    std::u16string StreamTitle;
    bool StreamRunning = false;
    bool operator==(const ShownState&) const = default;
};

struct Remote {
    std::unique_ptr<MprisService> Service;
    ShownState Shown;
    bool Published = false;
    // Stop is a pause at the track's start that reports "Stopped" until playback resumes.
    bool RemoteStopped = false;
    bool Seeked = false;
    uint64_t Serial = 0;
    MprisTrack Track;
    MprisState Last;
};

// A jump the remote did not ask for (a seek on the screen, a track played again from its start).
constexpr int64_t kJumpUs = 1'500'000;
Remote remote;

ShownState ReadShown() {
    ShownState shown{PlayerEngineGetStatus(Player),
                     Paused,
                     TrackLoaded,
                     CurrentEntry(),
                     Settings.RepeatAlbum,
                     Settings.PlayShuffle,
                     Settings.MusicVolume,
                     PlayListCount(),
                     PositionSeconds,
                     remote.RemoteStopped,
                     {},
                     {},
                     {},
                     false};
    if (StreamIsCurrent()) {
        shown.StreamUrl = CurrentStream.Url;
        shown.Station = CurrentStream.Station;
        shown.StreamTitle = CurrentStream.Title;
        shown.StreamRunning = StreamIsRunning();
    }
    return shown;
}

std::string Text(const std::u16string& text) {
    return ValidUtf8(NativePath(text));
}

// The picture the now-playing screen shows, whatever it is: the folder's, the track's own, the skin's.
std::string CoverUri() {
    const std::u16string file = ShownCoverFile();
    return file.empty() ? std::string() : FileUriFromPath(NativePath(file));
}

// The station's texts change while its stream plays; its id stays.
void ReadStream(const ShownState& shown) {
    MprisTrack& track = remote.Track;
    const uint64_t serial = track.Serial;
    track = MprisTrack{};
    track.Serial = serial;
    track.Title = Text(shown.StreamTitle.empty() ? shown.Station : shown.StreamTitle);
    track.Album = Text(shown.Station);
    track.Url = ValidUtf8(NativePath(shown.StreamUrl));
    track.ArtUrl = CoverUri();
}

// The texts are those of the now-playing screen; a track opened again keeps its id.
void ReadTrack(const std::u16string& entry) {
    MprisTrack& track = remote.Track;
    track.LengthUs = static_cast<int64_t>(PlayerEngineGetDuration(Player)) * 1000;
    track.Title = Text(TitleText);
    track.Artist = Text(ArtistText);
    track.Album = Text(AlbumText);
    TrackInfo info{};
    track.TrackNumber = PlayerEngineGetFileInfo(Player, info) != 0 ? std::max(info.TrackNumber, 0) : 0;
    track.Url = FileUriFromPath(NativePath(entry));
    track.ArtUrl = CoverUri();
}

bool HasTrack(const ShownState& shown) {
    return !shown.StreamUrl.empty() || (shown.TrackLoaded != 0 && !shown.Entry.empty());
}

MprisPlayback Playback(const ShownState& shown) {
    if (!HasTrack(shown) || shown.RemoteStopped) {
        return MprisPlayback::Stopped;
    }
    // A live stream cannot be held: stopped or playing, never paused.
    if (!shown.StreamUrl.empty()) {
        return shown.StreamRunning ? MprisPlayback::Playing : MprisPlayback::Stopped;
    }
    if (shown.Paused != 0) {
        return MprisPlayback::Paused;
    }
    return shown.Status == PlayerStatus::Stopped ? MprisPlayback::Stopped : MprisPlayback::Playing;
}

MprisState BuildState(const ShownState& shown, bool trackChanged) {
    MprisState state;
    state.Playback = Playback(shown);
    state.LoopPlaylist = shown.RepeatAlbum != 0;
    state.Shuffle = shown.PlayShuffle != 0;
    state.Volume = std::min<uint32_t>(shown.Volume, 255) / 255.0;
    state.HasTrack = HasTrack(shown);
    if (state.HasTrack && trackChanged) {
        remote.Track.Serial = ++remote.Serial;
    }
    if (!shown.StreamUrl.empty()) {
        ReadStream(shown);
    } else if (state.HasTrack && trackChanged) {
        ReadTrack(shown.Entry);
    }
    state.Track = remote.Track;
    state.PositionUs = static_cast<int64_t>(PlayerEngineGetPosition(Player)) * 1000;
    state.PositionAtUs = MprisClockUs();
    // A stream is no entry of the play list: there is no next or previous to it.
    state.CanGoNext = shown.PlayListCount > 0 && shown.StreamUrl.empty();
    state.CanGoPrevious = state.CanGoNext;
    state.CanSeek = state.HasTrack && state.Track.LengthUs > 0;
    return state;
}

bool IsPlaying() {
    return Parts.Queue->IsPlaying();
}

// Past the end is the next track, before the start is the start, as MPRIS asks.
void SeekTo(int64_t ms) {
    if (TrackLoaded == 0) {
        return;
    }
    const auto duration = static_cast<int64_t>(PlayerEngineGetDuration(Player));
    if (ms >= duration) {
        Parts.Queue->NextTrack();
        return;
    }
    PlayerEngineSeek(Player, static_cast<int32_t>(std::max<int64_t>(ms, 0)));
    remote.Seeked = true;
}

// Judged off the interface thread; the call is answered once the verdict is in, and only what plays
// replaces what played.
void Open(const std::string& path, uint64_t reply) {
    OpenTarget(WidePath(path), [reply](const std::string& failure) {
        if (failure.empty()) {
            remote.RemoteStopped = false;
        }
        if (remote.Service != nullptr) {
            remote.Service->AnswerOpen(reply, failure);
        }
    });
}

void SetFlagSetting(uint8_t& setting, const char16_t* name, bool on) {
    if ((setting != 0) != on) {
        setting = on ? 1 : 0;
        SaveSetting(name, setting);
    }
}

void Run(const MprisCommand& command) {
    const bool transport = command.Kind == MprisCommandKind::PlayPause ||
                           command.Kind == MprisCommandKind::Play ||
                           command.Kind == MprisCommandKind::Pause || command.Kind == MprisCommandKind::Stop;
    // A stream's stop is its pause (it cannot be held); play connects it again.
    if (transport && StreamIsCurrent()) {
        const bool stopping =
            command.Kind == MprisCommandKind::Pause || command.Kind == MprisCommandKind::Stop;
        if (command.Kind == MprisCommandKind::PlayPause || StreamIsRunning() == stopping) {
            Parts.Queue->TogglePause();
        }
        return;
    }
    switch (command.Kind) {
    case MprisCommandKind::Raise:
        MainWindow->Queue.Post(MSG_SHOW_REQUEST);
        return;
    case MprisCommandKind::Quit:
        MainWindow->Queue.Post(WM_CLOSE);
        return;
    case MprisCommandKind::PlayPause:
        remote.RemoteStopped = false;
        Parts.Queue->TogglePause();
        return;
    case MprisCommandKind::Play:
        remote.RemoteStopped = false;
        if (!IsPlaying()) {
            Parts.Queue->TogglePause();
        }
        return;
    case MprisCommandKind::Pause:
        if (IsPlaying()) {
            Parts.Queue->TogglePause();
        }
        return;
    case MprisCommandKind::Stop:
        if (TrackLoaded != 0) {
            if (IsPlaying()) {
                Parts.Queue->TogglePause();
            }
            SeekTo(0);
            remote.RemoteStopped = true;
        }
        return;
    case MprisCommandKind::Next:
        Parts.Queue->NextTrack();
        return;
    case MprisCommandKind::Previous:
        Parts.Queue->PreviousTrack();
        return;
    case MprisCommandKind::Seek:
        // In milliseconds first: no offset, however large, can overflow the sum.
        SeekTo(static_cast<int64_t>(PlayerEngineGetPosition(Player)) + command.Offset / 1000);
        return;
    case MprisCommandKind::SetPosition:
        // A stale track id or a position outside the track is ignored, as MPRIS asks.
        if (TrackLoaded != 0 && command.TrackSerial == remote.Track.Serial && command.Offset >= 0 &&
            command.Offset <= remote.Track.LengthUs) {
            SeekTo(command.Offset / 1000);
        }
        return;
    case MprisCommandKind::OpenFile:
    case MprisCommandKind::OpenStream:
        Open(command.Path, command.Reply);
        return;
    case MprisCommandKind::SetLoop:
        SetFlagSetting(Settings.RepeatAlbum, u"RepeatAlbum", command.Flag);
        return;
    case MprisCommandKind::SetShuffle:
        SetFlagSetting(Settings.PlayShuffle, u"PlayShuffle", command.Flag);
        return;
    case MprisCommandKind::SetVolume:
        SetMusicVolume(static_cast<uint32_t>(std::lround(command.Volume * 255)));
        return;
    }
}

} // namespace

void StartMprisRemote(MessageQueue& queue) {
    remote = Remote{};
    remote.Service =
        CreateSessionMprisService([&queue] { queue.Post(MSG_MPRIS_COMMAND); }, PlayableMediaTypes());
    PublishMprisState();
}

void StopMprisRemote() {
    remote.Service.reset();
}

void RunMprisCommands() {
    if (remote.Service == nullptr) {
        return;
    }
    for (const MprisCommand& command : remote.Service->TakeCommands()) {
        Run(command);
    }
    if (Parts.View != nullptr) {
        Parts.View->RequestRedraw(); // the toggles, the volume bar, the track
    }
}

void PublishMprisState() {
    if (remote.Service == nullptr) {
        return;
    }
    ShownState shown = ReadShown();
    if (remote.Published && shown == remote.Shown && !remote.Seeked) {
        return;
    }
    // Playing again ends a remote stop.
    if (remote.RemoteStopped && Paused == 0 && shown.Status != PlayerStatus::Stopped) {
        remote.RemoteStopped = false;
        shown.RemoteStopped = false;
    }
    const bool trackChanged = !remote.Published || shown.Entry != remote.Shown.Entry ||
                              shown.TrackLoaded != remote.Shown.TrackLoaded ||
                              shown.StreamUrl != remote.Shown.StreamUrl;
    if (trackChanged) {
        remote.RemoteStopped = false;
        shown.RemoteStopped = false;
    }
    MprisState state = BuildState(shown, trackChanged);
    const int64_t expected = MprisPositionNow(remote.Last, state.PositionAtUs);
    const bool jumped = !trackChanged && std::llabs(state.PositionUs - expected) > kJumpUs;
    remote.Service->Publish(state, remote.Seeked || jumped);
    remote.Last = std::move(state);
    remote.Shown = shown;
    remote.Published = true;
    remote.Seeked = false;
}

} // namespace zeplo
