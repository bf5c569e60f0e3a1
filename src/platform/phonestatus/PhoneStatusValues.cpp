/*
 * Compares, copies and decodes the values of the status record. Comparison and copying use the
 * same grouping of members into bits, so a new member must be added to both under the same bit;
 * otherwise a source's change would go unreported or never reach its reader.
 */
#include "platform/phonestatus/PhoneStatusSource.h"

namespace zeplo {

uint32_t ChangedStatusFields(const PhoneStatusValues& a, const PhoneStatusValues& b) {
    uint32_t changed = 0;
    if (a.hasModem != b.hasModem || a.radioOff != b.radioOff) {
        changed |= kStatusRadio;
    }
    if (a.hasOperator != b.hasOperator || a.operatorName != b.operatorName) {
        changed |= kStatusOperator;
    }
    if (a.signalQuality != b.signalQuality) {
        changed |= kStatusSignal;
    }
    if (a.bluetoothOn != b.bluetoothOn) {
        changed |= kStatusBluetooth;
    }
    if (a.wifiOn != b.wifiOn) {
        changed |= kStatusWifi;
    }
    if (a.bluetoothAudio != b.bluetoothAudio) {
        changed |= kStatusBluetoothAudio;
    }
    if (a.connectionCount != b.connectionCount) {
        changed |= kStatusConnections;
    }
    if (a.soundProfile != b.soundProfile) {
        changed |= kStatusProfile;
    }
    return changed;
}

// Members outside the given bits are left alone, which lets several sources fill one record in
// turn.
void CopyStatusFields(const PhoneStatusValues& from, PhoneStatusValues& to, uint32_t fields) {
    if (fields & kStatusRadio) {
        to.hasModem = from.hasModem;
        to.radioOff = from.radioOff;
    }
    if (fields & kStatusOperator) {
        to.hasOperator = from.hasOperator;
        to.operatorName = from.operatorName;
    }
    if (fields & kStatusSignal) {
        to.signalQuality = from.signalQuality;
    }
    if (fields & kStatusBluetooth) {
        to.bluetoothOn = from.bluetoothOn;
    }
    if (fields & kStatusWifi) {
        to.wifiOn = from.wifiOn;
    }
    if (fields & kStatusBluetoothAudio) {
        to.bluetoothAudio = from.bluetoothAudio;
    }
    if (fields & kStatusConnections) {
        to.connectionCount = from.connectionCount;
    }
    if (fields & kStatusProfile) {
        to.soundProfile = from.soundProfile;
    }
}

std::u16string DecodeOperatorName(std::string_view utf8) {
    std::u16string name;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[at]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a character,
        // such as a stray continuation byte.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // Checking the length against the remaining bytes first keeps the loop from reading past
        // the end of a cut-off sequence.
        bool valid = length != 0 && at + static_cast<size_t>(length) <= utf8.size();
        for (int i = 1; valid && i < length; ++i) {
            const auto next = static_cast<uint8_t>(utf8[at + static_cast<size_t>(i)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 =
            // 233, which is U+00E9.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are refused like any broken sequence.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            code = U'\uFFFD';
            // Only one byte is skipped, so a good character right after a broken lead byte is
            // still found. C0 80 gives two U+FFFD, one for each byte.
            at += 1;
        } else {
            at += static_cast<size_t>(length);
        }
        if (code < 0x20 || code == 0x7F) {
            code = U' ';
        }
        const size_t units = code > 0xFFFF ? 2 : 1;
        // A pair is never split: with 128 units held, a character needing two would make 130, so
        // the name ends at 128.
        if (name.size() + units > kOperatorNameMaxUnits) {
            break;
        }
        if (units == 2) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and its lower ten 0xDE00.
            name += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            name += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            name += static_cast<char16_t>(code);
        }
    }
    return name;
}

} // namespace zeplo
