#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

// Bytes of memory available to programs without swapping (MemAvailable of /proc/meminfo); 0 when unknown.
uint64_t AvailablePhysicalMemory();

// The device's model name: the device tree's model, else the DMI product name, trimmed; empty if neither.
std::u16string OemInfoText();

// This process's id, to name files that belong to this run.
int32_t CurrentProcessId();

} // namespace zeplo
