#pragma once
#include <cstdint>

namespace zeplo {

// What a gesture starts: the screens' moves with their slides and card turns, the play queue's
// moves, and the settings the now-playing controls change. The program's binding calls the screens
// and the library; tests record the calls. Interface thread only.
class TouchActions {
public:
    virtual ~TouchActions() = default;

    virtual uint32_t Now() = 0;      // the millisecond tick
    virtual void UserActivity() = 0; // a touch keeps the display on
    virtual void OpenFileRow(int32_t row) = 0;
    virtual void OpenAlbumRow(int32_t row, int32_t tapX) = 0; // tapX tells the row button apart
    virtual void ToolbarBack() = 0;
    virtual void ToolbarNowPlaying() = 0;
    virtual void ToolbarQuit() = 0;
    virtual void QuitQuestionOk() = 0;
    virtual void QuitQuestionCancel() = 0;
    virtual void NowPlayingBack() = 0;
    virtual void ToggleTrackList() = 0;
    virtual void TogglePause() = 0;
    virtual void NextTrack() = 0;
    virtual void PreviousTrack() = 0;
    virtual void NextAlbum() = 0;
    virtual void PreviousAlbum() = 0;
    virtual void SelectAlbumTrack(int32_t row) = 0;
    virtual void SetMusicVolume(uint32_t volume) = 0; // 0..255, stored and saved
    virtual void ToggleRepeatAlbum() = 0;             // inverted and saved
    virtual void ToggleShuffle() = 0;
};

} // namespace zeplo
