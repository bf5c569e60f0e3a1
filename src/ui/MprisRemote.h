#pragma once
#include <cstdint>

namespace zeplo {

class MessageQueue;

// The desktop's media controls (MPRIS on the session bus) as a remote for the player: their commands
// become the player's own operations, and what the screens show is published back. Interface thread.

// Posted by the bus thread when commands wait.
constexpr uint32_t MSG_MPRIS_COMMAND = 0x8F20;

// Starts the remote; without a session bus it keeps trying in the background. Stop ends it.
void StartMprisRemote(MessageQueue& queue);
void StopMprisRemote();
// Carries out the commands that have arrived.
void RunMprisCommands();
// Publishes the player's state when it changed since the last call (cheap when it did not).
void PublishMprisState();

// Publishes at the end of the scope: the window procedure holds one for every message it handles.
struct MprisStateRefresh {
    MprisStateRefresh() = default;
    ~MprisStateRefresh() { PublishMprisState(); }
    MprisStateRefresh(const MprisStateRefresh&) = delete;
    MprisStateRefresh& operator=(const MprisStateRefresh&) = delete;
};

} // namespace zeplo
