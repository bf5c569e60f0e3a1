/*
 * Walks the picture once from left to right: a run of picture letters outside quotes becomes one
 * number or marker, and other characters are copied. The length is checked after each step, so a
 * result that is too long is dropped early.
 */
#include "platform/time/TimePicture.h"

namespace zeplo {
namespace {

// Writes at most the last two digits: 7 becomes "7", or "07" with twoDigits.
void AppendNumber(std::u16string& out, int32_t value, bool twoDigits) {
    if (twoDigits || value >= 10) {
        out.push_back(static_cast<char16_t>(u'0' + value / 10 % 10));
    }
    out.push_back(static_cast<char16_t>(u'0' + value % 10));
}

bool IsPictureLetter(char16_t c) {
    return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
}

void AppendElement(std::u16string& out, char16_t letter, bool twoLetters, const TimeOfDay& time) {
    switch (letter) {
    case u'h': {
        const int32_t hour = time.Hour % 12;
        // Hours 0 and 12 both show as 12, while 13 shows as 1.
        AppendNumber(out, hour == 0 ? 12 : hour, twoLetters);
        break;
    }
    case u'H':
        AppendNumber(out, time.Hour, twoLetters);
        break;
    case u'm':
        AppendNumber(out, time.Minute, twoLetters);
        break;
    case u's':
        AppendNumber(out, time.Second, twoLetters);
        break;
    default: // t
        out.push_back(time.Hour < 12 ? u'A' : u'P');
        if (twoLetters) {
            out.push_back(u'M');
        }
        break;
    }
}

} // namespace

bool FormatTimePicture(std::u16string_view picture, const TimeOfDay& time, size_t capacity,
                       std::u16string& out) {
    out.clear();
    bool quoted = false;
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // The doubled quote is tested before the toggle, so 'o''clock' gives o'clock and stays
            // quoted throughout.
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                out.push_back(u'\'');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else if (!quoted && IsPictureLetter(c)) {
            size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c) {
                ++run;
            }
            AppendElement(out, c, run >= 2, time);
            i += run;
        } else {
            out.push_back(c);
            ++i;
        }
        // The extra one reserves room for the terminator, which is not written here: "12:30" fits
        // a capacity of 6 but not 5.
        if (out.size() + 1 > capacity) {
            out.clear();
            return false;
        }
    }
    return true;
}

} // namespace zeplo
