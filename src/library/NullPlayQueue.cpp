#include "library/PlayQueue.h"

namespace zeplo {
namespace {

// Until the play list exists there is nothing to play, pause or step through.
class NullPlayQueue final : public PlayQueue {
public:
    void TogglePause() override {}
    void NextTrack() override {}
    void NextInOrder() override {}
    void PreviousTrack() override {}
    void ProgressTick() override {}
};

} // namespace

std::unique_ptr<PlayQueue> CreatePlayQueue() {
    return std::make_unique<NullPlayQueue>();
}

} // namespace zeplo
