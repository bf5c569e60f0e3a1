/*
 * Condenses the sysfs power supply folders into one charge and one external power state.
 * ReadPowerSupply lists the folders, reads their small text files through ReadAttribute and
 * ParseInteger, and gathers sums and flags. The two result fields are decided only after the loop,
 * because they depend on all supplies together.
 */
#include "platform/power/PowerSupply.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zeplo {

namespace {

// One short line of a sysfs attribute, without its line break; empty when unreadable.
std::string ReadAttribute(const std::filesystem::path& folder, const char* name) {
    std::ifstream file(folder / name);
    std::string line;
    if (!file || !std::getline(file, line)) {
        return {};
    }
    constexpr size_t kLongest = 64;
    if (line.size() > kLongest) {
        return {};
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

bool ParseInteger(const std::string& text, int* value) {
    const char* end = text.data() + text.size();
    // The whole text must be a number: for "85%" from_chars stops at the percent sign, before end,
    // and the value is rejected.
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end && !text.empty();
}

} // namespace

PowerSupplyStatus ReadPowerSupply(const std::string& root) {
    std::error_code error;
    std::vector<std::filesystem::path> supplies;
    // With the error code passed, a root that cannot be opened gives an empty range instead of an
    // exception, so both fields stay unknown.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        supplies.push_back(entry.path());
    }
    std::sort(supplies.begin(), supplies.end());

    int capacitySum = 0;
    int batteries = 0;
    bool anyLineSupply = false;
    bool lineOnline = false;
    uint8_t batteryLine = kPowerUnknown;
    for (const auto& supply : supplies) {
        const std::string type = ReadAttribute(supply, "type");
        if (type == "Battery") {
            if (ReadAttribute(supply, "scope") == "Device") {
                // This skips the status as well, so a charging mouse does not count as external
                // power.
                continue;
            }
            int capacity = 0;
            if (ParseInteger(ReadAttribute(supply, "capacity"), &capacity) && capacity >= 0) {
                capacitySum += std::min(capacity, 100);
                ++batteries;
            }
            const std::string status = ReadAttribute(supply, "status");
            // One charging or full battery settles the matter whatever the order; a discharging
            // one counts only while nothing is known yet.
            if (status == "Charging" || status == "Full") {
                batteryLine = 1;
            } else if (status == "Discharging" && batteryLine == kPowerUnknown) {
                batteryLine = 0;
            }
        } else if (!type.empty()) {
            // Mains, USB, Wireless and the like: whatever feeds the device from outside.
            int online = 0;
            if (ParseInteger(ReadAttribute(supply, "online"), &online)) {
                anyLineSupply = true;
                lineOnline = lineOnline || online != 0;
            }
        }
    }

    PowerSupplyStatus status;
    if (batteries > 0) {
        // Integer division rounds down: charges of 80 and 55 give 135 / 2 = 67.
        status.batteryPercent = static_cast<uint8_t>(capacitySum / batteries);
    }
    // A readable line supply outranks the battery's status: one USB supply with online 0 beside a
    // "Charging" battery gives 0.
    if (anyLineSupply) {
        status.acLine = lineOnline ? 1 : 0;
    } else {
        status.acLine = batteryLine;
    }
    return status;
}

} // namespace zeplo
