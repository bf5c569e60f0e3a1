#pragma once
#include <string>

namespace zeplo::test {

// An ICY metadata block as a server sends it: the length byte in 16-byte units, then the text padded
// with zeros to whole units.
inline std::string MetaBlock(const std::string& text) {
    const size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

} // namespace zeplo::test
