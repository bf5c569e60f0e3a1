/*
 * Decodes an image file completely into memory so that tests can look at single pixels: DecodeFile
 * drives an ImageDecoder, which hands its rows to a CollectedImage.
 */
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/ImageDecoder.h"

namespace zeplo::test {

// Keeps every decoded row.
struct CollectedImage final : ImageRowSink {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    std::vector<uint8_t> Bytes;

    bool Begin(int32_t width, int32_t height, int32_t channels) override {
        Width = width;
        Height = height;
        Channels = channels;
        // Dropping the old rows lets one object take several pictures in turn.
        Bytes.clear();
        return true;
    }
    bool Row(const uint8_t* pixels) override {
        // Copies Width * Channels bytes without padding, so Begin has to come first.
        Bytes.insert(Bytes.end(), pixels, pixels + static_cast<size_t>(Width) * Channels);
        return true;
    }
    const uint8_t* At(int32_t x, int32_t y) const {
        // In a picture 2 wide with 4 channels, (1, 1) starts at byte (1 * 2 + 1) * 4 = 12.
        return Bytes.data() + (static_cast<size_t>(y) * Width + x) * Channels;
    }
};

inline std::string FixturePath(const std::string& name) {
    return std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/images/" + name;
}

// Header and rows of a file; false when any step fails.
inline bool DecodeFile(const std::string& path, CollectedImage& image, ImageHeader& header,
                       int32_t minWidth = 0, int32_t minHeight = 0) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = false;
    if (auto decoder = ImageDecoder::Open(file)) {
        ok = decoder->ReadHeader(header) && decoder->Decode(minWidth, minHeight, image);
    }
    // The decoder's scope has ended here, so it is gone before its file is closed.
    std::fclose(file);
    return ok;
}

} // namespace zeplo::test
