#include "RawTerminal.h"

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zeplo {

namespace {

termios savedMode;
volatile sig_atomic_t modeSaved = 0;

void RestoreMode() {
    if (modeSaved != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    }
}

void RestoreAndExit(int signal) {
    RestoreMode();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// False on a time-out; at the end of the input (a closed pipe, /dev/null) inputEnded is set.
bool ReadByte(uint8_t& byte, uint32_t timeoutMs, bool& inputEnded) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(timeoutMs)) <= 0) {
        return false;
    }
    if (read(STDIN_FILENO, &byte, 1) == 1) {
        return true;
    }
    inputEnded = true;
    return false;
}

} // namespace

RawTerminal::RawTerminal() {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedMode) != 0) {
        return;
    }
    modeSaved = 1;
    std::signal(SIGINT, RestoreAndExit);
    std::signal(SIGTERM, RestoreAndExit);
    std::signal(SIGHUP, RestoreAndExit);
    termios raw = savedMode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

RawTerminal::~RawTerminal() {
    RestoreMode();
    modeSaved = 0;
}

CliKey RawTerminal::ReadKey(uint32_t timeoutMs) {
    if (inputEnded_) {
        // No more keys will come: wait as a key press would have.
        usleep(timeoutMs * 1000);
        return CliKey::None;
    }
    uint8_t byte = 0;
    if (!ReadByte(byte, timeoutMs, inputEnded_)) {
        return CliKey::None;
    }
    switch (byte) {
    case ' ':
        return CliKey::Space;
    case 'q':
    case 'Q':
        return CliKey::Quit;
    case 0x1B: {
        // Arrow keys arrive as ESC [ C (right) and ESC [ D (left).
        uint8_t bracket = 0;
        uint8_t code = 0;
        if (ReadByte(bracket, 20, inputEnded_) && bracket == '[' && ReadByte(code, 20, inputEnded_)) {
            if (code == 'C') {
                return CliKey::Right;
            }
            if (code == 'D') {
                return CliKey::Left;
            }
        }
        return CliKey::None;
    }
    default:
        return CliKey::None;
    }
}

} // namespace zeplo
