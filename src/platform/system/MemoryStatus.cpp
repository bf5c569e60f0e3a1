/*
 * Scans /proc/meminfo for its MemAvailable line and returns the amount in bytes, or 0 if the file
 * cannot be opened or has no such line.
 */
#include <cstdio>
#include <cstring>

#include "platform/system/SystemInfo.h"

namespace zeplo {

uint64_t AvailablePhysicalMemory() {
    FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (meminfo == nullptr) {
        return 0;
    }
    uint64_t kibibytes = 0;
    char line[128];
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            kibibytes = value;
            break;
        }
    }
    std::fclose(meminfo);
    return kibibytes * 1024;
}

} // namespace zeplo
