#include "library/PlayOrder.h"
#include "library/PlayQueue.h"

namespace zeplo {
namespace {

// The window's keys, commands, timers and the engine's end-of-track message, onto the play order.
class LibraryPlayQueue final : public PlayQueue {
public:
    void TogglePause() override { zeplo::TogglePause(); }
    void NextTrack() override { zeplo::NextTrack(); }
    void PreviousTrack() override { zeplo::PreviousTrack(); }
    void ProgressTick() override { zeplo::ProgressTick(); }
    void PlaybackStopped(int64_t reason) override { zeplo::PlaybackStopped(reason); }
    void TrackAdvanced() override { zeplo::TrackAdvanced(); }
};

} // namespace

std::unique_ptr<PlayQueue> CreatePlayQueue() {
    return std::make_unique<LibraryPlayQueue>();
}

} // namespace zeplo
