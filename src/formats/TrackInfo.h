#pragma once
#include <cstddef>
#include <cstdint>

namespace zeplo {

// The descriptive tags of a track, with one fixed layout in memory and across the plug-in interface.
// Readers only overwrite what their tag holds, so callers start from a zero-filled record.
struct TrackInfo {
    static constexpr int32_t TextCapacity = 255; // characters, the terminating 0 included

    char16_t Title[TextCapacity];
    char16_t Artist[TextCapacity];
    char16_t Album[TextCapacity];
    char16_t Comment[TextCapacity];
    char16_t Genre[TextCapacity];
    uint16_t Padding;
    int32_t Year;
    int32_t TrackNumber;
};

static_assert(sizeof(TrackInfo) == 2560);
static_assert(offsetof(TrackInfo, Title) == 0);
static_assert(offsetof(TrackInfo, Artist) == 510);
static_assert(offsetof(TrackInfo, Album) == 1020);
static_assert(offsetof(TrackInfo, Comment) == 1530);
static_assert(offsetof(TrackInfo, Genre) == 2040);
static_assert(offsetof(TrackInfo, Padding) == 2550);
static_assert(offsetof(TrackInfo, Year) == 2552);
static_assert(offsetof(TrackInfo, TrackNumber) == 2556);

} // namespace zeplo
