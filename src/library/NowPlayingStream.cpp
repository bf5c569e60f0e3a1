#include "library/NowPlayingStream.h"

#include "core/EngineTypes.h"
#include "engine/EngineApi.h"
#include "input/StreamReader.h"
#include "library/CoverPicture.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Skin.h"
#include "shell/TimerIds.h"
#include "shell/UiStrings.h"

namespace zeplo {

CurrentStreamRecord CurrentStream;

namespace {

std::u16string TextOf(const char16_t* text) {
    std::u16string out;
    for (int32_t i = 0; i < kStreamTextChars && text[i] != 0; ++i) {
        out.push_back(text[i]);
    }
    return out;
}

// The station's name and its current title as the engine knows them.
void ReadStationTexts() {
    char16_t name[kStreamTextChars] = {};
    if (PlayerEngineGetStreamInfo(Player, name, nullptr, nullptr) != 0 && name[0] != 0) {
        CurrentStream.Station = TextOf(name);
    }
    char16_t title[kStreamTextChars] = {};
    if (PlayerEngineGetStreamTitle(Player, title) != 0) {
        CurrentStream.Title = TextOf(title);
    }
}

// A station has no album: the skin's own picture stands for it.
void ShowDefaultCover() {
    PlaceCover(Skin.DefaultCover);
    if (ReflectionImage.MakeReflection(Skin.DefaultCover, 0) == 0) {
        ReflectionImage.Clear(false);
    }
    CoverFound = false;
    CoverSource = {};
}

void Play() {
    CurrentStream.Phase = StreamPhase::Connecting;
    // Attached before the start, so that a stream that fails at once is seen to fail.
    PlayerEngineSetNotifyWindow(Player, MainWindow != nullptr ? &MainWindow->Queue : nullptr);
    if (PlayerEnginePlay(Player) == 0) {
        CurrentStream.Phase = StreamPhase::Lost;
    }
    RenderStreamTexts();
}

} // namespace

bool StreamIsCurrent() {
    return !CurrentStream.Url.empty() && TrackLoaded == 0;
}

bool SomethingLoaded() {
    return TrackLoaded != 0 || StreamIsCurrent();
}

bool StreamIsRunning() {
    return StreamIsCurrent() &&
           (CurrentStream.Phase == StreamPhase::Connecting || CurrentStream.Phase == StreamPhase::Playing);
}

void StartStream(const std::u16string& url) {
    if (MainWindow != nullptr) {
        MainWindow->Queue.KillTimer(kTimerProgress);
    }
    // Detached while the track stops, so that its "stopped" cannot move the play list on.
    PlayerEngineSetNotifyWindow(Player, nullptr);
    PlayerEngineStop(Player);
    TrackLoaded = 0;
    Paused = 0;
    PositionSeconds = 0;
    DurationSeconds = 0;
    CurrentStream = CurrentStreamRecord{url, StreamPhase::Connecting, url, {}};
    ShowDefaultCover();
    if (PlayerEngineOpenUrl(Player, url) == 0) {
        Log(u"stream: the engine takes no such stream: %s", url.c_str());
        CurrentStream.Phase = StreamPhase::Lost;
        RenderStreamTexts();
        return;
    }
    Play();
}

void StopStream() {
    if (!StreamIsRunning()) {
        return;
    }
    // Detached first: the "stopped" of a stop asked for is no end of the stream.
    PlayerEngineSetNotifyWindow(Player, nullptr);
    PlayerEngineStop(Player);
    CurrentStream.Phase = StreamPhase::Stopped;
    RenderStreamTexts();
}

void RestartStream() {
    if (!StreamIsCurrent() || StreamIsRunning()) {
        return;
    }
    CurrentStream.Title.clear();
    Play();
}

void ToggleStream() {
    if (StreamIsRunning()) {
        StopStream();
    } else {
        RestartStream();
    }
}

void OnStreamSounding() {
    // A message the track before posted may still come after the stream began: only a stream that
    // receives is sounding.
    if (!StreamIsRunning() || PlayerEngineGetStreamState(Player) != StreamState::Receiving) {
        return;
    }
    CurrentStream.Phase = StreamPhase::Playing;
    ReadStationTexts();
    RenderStreamTexts();
}

void OnStreamStopped(int64_t reason) {
    if (!StreamIsRunning() || PlayerEngineGetStatus(Player) != PlayerStatus::Stopped) {
        return;
    }
    CurrentStream.Phase = reason == kStoppedNormally ? StreamPhase::Ended : StreamPhase::Lost;
    Log(u"stream: %s %s", CurrentStream.Phase == StreamPhase::Lost ? u"lost" : u"ended",
        CurrentStream.Url.c_str());
    RenderStreamTexts();
}

void OnStreamTitle() {
    if (!StreamIsCurrent()) {
        return;
    }
    ReadStationTexts();
    RenderStreamTexts();
}

void RenderStreamTexts() {
    const UiStringsRecord& s = UiStrings;
    switch (CurrentStream.Phase) {
    case StreamPhase::Connecting:
        TitleText = s.ConnectingText;
        break;
    case StreamPhase::Ended:
        TitleText = s.StreamEndedText;
        break;
    case StreamPhase::Lost:
        TitleText = s.StreamLostText;
        break;
    case StreamPhase::Playing:
    case StreamPhase::Stopped:
        TitleText = CurrentStream.Title;
        break;
    }
    ArtistText = CurrentStream.Station;
    AlbumText.clear();
    RenderTrackTitles(true);
    RenderLiveMark(s.LiveText);
}

} // namespace zeplo
