#pragma once
#include <cstdint>

namespace zeplo {

enum class CliKey : int32_t {
    None = 0,
    Space,
    Left,
    Right,
    Quit,
};

// Standard input in raw mode (no echo, one key at a time) for as long as the object lives; the
// previous mode also comes back when the program is ended by a signal. Does nothing when standard
// input is not a terminal.
class RawTerminal {
public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // The next key pressed within timeoutMs, or None.
    CliKey ReadKey(uint32_t timeoutMs);

private:
    bool inputEnded_ = false;
};

} // namespace zeplo
