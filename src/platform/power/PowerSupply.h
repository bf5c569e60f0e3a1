#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

constexpr uint8_t kPowerUnknown = 255;

// What the system's power status call gave: the battery's charge and whether external power is on.
struct PowerSupplyStatus {
    uint8_t batteryPercent = kPowerUnknown; // 0..100, or kPowerUnknown
    uint8_t acLine = kPowerUnknown;         // 0 battery, 1 external power, or kPowerUnknown
};

constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// Reads the supplies under root (one folder per supply with its "type", "online", "capacity", "status",
// "scope" files). The charge is the mean of the system's batteries (a mouse's battery has scope
// "Device" and is left out); external power is on when any mains or USB supply is online, and
// without such a supply the battery's own "Charging"/"Full"/"Discharging" decides. Unreadable or
// malformed files count as unknown.
PowerSupplyStatus ReadPowerSupply(const std::string& root = kPowerSupplyRoot);

} // namespace zeplo
