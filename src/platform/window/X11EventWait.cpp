#include "platform/window/X11EventWait.h"

#include "platform/thread/Event.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zeplo {
namespace {

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

// Xlib's own handler prints and exits; the message stays, the exit goes to the exit handler below.
int ReportLostDisplay(Display* display) {
    std::fprintf(stderr, "zeplo: the connection to X display %s was lost\n", XDisplayString(display));
    return 0;
}

void MarkLost(Display* /*display*/, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

} // namespace

X11EventWait::~X11EventWait() {
    Detach();
}

bool X11EventWait::Attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (display_ != nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return false;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        return false;
    }
    display_ = info.info.x11.display;
    lost_ = false;
    XSetIOErrorHandler(ReportLostDisplay);
    XSetIOErrorExitHandler(AsDisplay(display_), MarkLost, &lost_);
    return true;
}

void X11EventWait::Detach() {
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    display_ = nullptr;
}

bool X11EventWait::ConnectionLost() {
    if (lost_ || display_ == nullptr) {
        return lost_;
    }
    pollfd connection{XConnectionNumber(AsDisplay(display_)), POLLRDHUP, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) {
        std::fprintf(stderr, "zeplo: the connection to X display %s was lost\n",
                     XDisplayString(AsDisplay(display_)));
        lost_ = true;
    }
    return lost_;
}

void X11EventWait::Wait(uint32_t timeoutMs) {
    Display* display = AsDisplay(display_);
    // Requests SDL left in Xlib's buffer go out first, and events Xlib read already are not in
    // the socket any more: both are what SDL_WaitEvent's own wait takes care of.
    if (!ConnectionLost() && XEventsQueued(display, QueuedAfterFlush) > 0) {
        return;
    }
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {lost_ ? -1 : XConnectionNumber(display), POLLIN, 0}};
    const int timeout =
        timeoutMs == kWaitInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX));
    // A signal ends the wait too (EINTR), so SDL's pump turns SIGINT and SIGTERM into a quit.
    if (poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    }
}

void X11EventWait::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wakeFd_, &one, sizeof one);
}

} // namespace zeplo
