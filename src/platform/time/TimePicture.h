#pragma once
#include "platform/time/LocalTime.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zeplo {

// Formats a time of day by a picture string of the system's time formatter:
//   h hh   hour on the 12-hour clock, without / with a leading zero
//   H HH   hour on the 24-hour clock, likewise
//   m mm   minutes;  s ss  seconds
//   t tt   the time marker: "A" or "P", "AM" or "PM"
//   'text' copied as it stands ('' inside or outside quotes is one quote)
// A run of more than two equal letters counts as two; every other character is copied. False, with
// out empty, when the result with its terminator would not fit capacity characters, as the system's
// formatter refuses a buffer that is too small.
bool FormatTimePicture(std::u16string_view picture, const TimeOfDay& time, size_t capacity,
                       std::u16string& out);

} // namespace zeplo
