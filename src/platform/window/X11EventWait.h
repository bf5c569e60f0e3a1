#pragma once
// Platform-internal: the wait of the SDL window when SDL drives an X server.
#include <atomic>
#include <cstdint>

struct SDL_Window;

namespace zeplo {

// Waits on the window's X connection itself rather than in SDL_WaitEvent. Xlib ends the process
// from inside whatever call finds the server gone, with the other threads still running; here a lost
// connection only marks the wait lost, so the player can shut down in order. SDL's own wait is no
// use then: it spins on the dead socket, and its wake-ups from other threads write to a second
// connection whose loss Xlib would again answer with an exit.
class X11EventWait {
public:
    X11EventWait() = default;
    ~X11EventWait();
    X11EventWait(const X11EventWait&) = delete;
    X11EventWait& operator=(const X11EventWait&) = delete;

    // Takes over the waiting for window when SDL shows it on an X server; false for other drivers.
    bool Attach(SDL_Window* window);
    void Detach();
    bool Attached() const { return display_ != nullptr; }

    // Until the connection has input, Wake is called, or timeoutMs (or kWaitInfinite) passes.
    void Wait(uint32_t timeoutMs);
    // From any thread while attached.
    void Wake();
    // Whether the X server has gone; the connection is not waited on after that.
    bool Lost() const { return lost_; }
    // Looks at the connection itself for a hang-up before an Xlib call would find it. The call that
    // meets a lost server cannot end cleanly (Xlib unlocks the display in its error path and again on
    // the way out), so the program asks this before each of its own calls and makes none once lost.
    bool ConnectionLost();

private:
    void* display_ = nullptr; // Display*
    int wakeFd_ = -1;
    std::atomic<bool> lost_{false};
};

} // namespace zeplo
