#pragma once
#include <cstdint>

#include "input/StreamReader.h"

namespace zeplo {

// One buffer of the pool: the receiving thread fills Data up to Length, Read takes it from ReadPos.
struct StreamReader::Block {
    uint8_t Data[kStreamBlockBytes];
    uint32_t Length = 0;
    uint32_t ReadPos = 0;
    Block* Next = nullptr;
};

} // namespace zeplo
