#include "device/PowerManager.h"
#include "library/PlayOrder.h"
#include "library/PlayQueue.h"
#include "platform/thread/Tick.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "ui/KineticScroll.h"
#include "ui/ScreenActions.h"
#include "ui/TouchGestures.h"
#include "ui/VolumeKeys.h"

namespace zeplo {
namespace {

void ToggleSetting(uint8_t& setting, const char16_t* name) {
    setting = setting != 0 ? 0 : 1;
    SaveSetting(name, setting);
}

// The program's actions: the screens' moves and the play queue's, the settings, the clock.
class ProgramTouchActions final : public TouchActions {
public:
    uint32_t Now() override { return TickCount(); }
    void UserActivity() override {
        if (Parts.Power != nullptr) {
            Parts.Power->RestartDisplayOffTimers();
        }
    }
    void OpenFileRow(int32_t row) override { zeplo::OpenFileRow(row); }
    void OpenAlbumRow(int32_t row, int32_t tapX) override { zeplo::OpenAlbumRow(row, tapX); }
    void ToolbarBack() override { zeplo::ToolbarBack(); }
    void ToolbarNowPlaying() override { zeplo::ToolbarNowPlaying(); }
    void ToolbarQuit() override { zeplo::ToolbarQuit(); }
    void QuitQuestionOk() override { zeplo::QuitQuestionOk(); }
    void QuitQuestionCancel() override { zeplo::QuitQuestionCancel(); }
    void NowPlayingBack() override { zeplo::NowPlayingBack(); }
    void ToggleTrackList() override { zeplo::ToggleTrackList(); }
    // Through the play queue, which holds a stream as well as the play list's tracks.
    void TogglePause() override { Parts.Queue->TogglePause(); }
    void NextTrack() override { Parts.Queue->NextTrack(); }
    void PreviousTrack() override { Parts.Queue->PreviousTrack(); }
    void NextAlbum() override { zeplo::NextAlbum(); }
    void PreviousAlbum() override { zeplo::PreviousAlbum(); }
    void SelectAlbumTrack(int32_t row) override { zeplo::SelectAlbumTrack(row); }
    void SetMusicVolume(uint32_t volume) override { zeplo::SetMusicVolume(volume); }
    void ToggleRepeatAlbum() override { ToggleSetting(Settings.RepeatAlbum, u"RepeatAlbum"); }
    void ToggleShuffle() override { ToggleSetting(Settings.PlayShuffle, u"PlayShuffle"); }
};

// The gestures with the program's actions; while it lives, the frame timer, the list keys and the
// play queue's moves drive the list motion through it.
class ProgramTouchInput final : public TouchInput {
public:
    ProgramTouchInput() {
        ListMotion = ListMotionHooks{KineticStep, ScrollList, ScrollTrackList, ListInMotion};
        StopListMotion = HaltListMotion;
    }
    ~ProgramTouchInput() override {
        ListMotion = ListMotionHooks{};
        StopListMotion = nullptr;
    }
    ProgramTouchInput(const ProgramTouchInput&) = delete;
    ProgramTouchInput& operator=(const ProgramTouchInput&) = delete;

    void OnPress(int32_t x, int32_t y) override { gestures_.OnPress(x, y); }
    void OnMove(int32_t x, int32_t y) override { gestures_.OnMove(x, y); }
    void OnRelease(int32_t x, int32_t y) override { gestures_.OnRelease(x, y); }

private:
    ProgramTouchActions actions_;
    TouchGestures gestures_{actions_};
};

} // namespace

std::unique_ptr<TouchInput> CreateTouchInput() {
    return std::make_unique<ProgramTouchInput>();
}

} // namespace zeplo
