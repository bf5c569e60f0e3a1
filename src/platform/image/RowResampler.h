#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/ImageDecoder.h"

namespace zeplo {

// A row sink that filters a picture to another size on the fly and hands the rows on: area
// averaging where it shrinks, linear interpolation where it grows. It holds only the few rows one
// output row needs, so a picture is never kept at its decoded size. With transparency, colours are
// averaged weighted by their alpha so transparent pixels do not darken the edges.
class RowResampler final : public ImageRowSink {
public:
    RowResampler(int32_t width, int32_t height, ImageRowSink& output)
        : width_(width), height_(height), output_(output) {}

    bool Begin(int32_t width, int32_t height, int32_t channels) override;
    bool Row(const uint8_t* pixels) override;

    // Source indices [First, First + Count) with their weights, which add up to kOne.
    struct Taps {
        int32_t First;
        int32_t Count;
        size_t Weights;
    };
    static constexpr int32_t kOne = 1 << 14;

private:
    static void Plan(int32_t from, int32_t to, std::vector<Taps>& taps, std::vector<int32_t>& weights);
    void FilterRow(const uint8_t* pixels, uint16_t* out);
    bool EmitRow(int32_t y);

    int32_t width_;
    int32_t height_;
    ImageRowSink& output_;
    int32_t sourceWidth_ = 0;
    int32_t channels_ = 0;
    bool passThrough_ = false;
    std::vector<Taps> columns_;
    std::vector<Taps> rows_;
    std::vector<int32_t> weights_;
    std::vector<uint8_t> premultiplied_;
    std::vector<uint16_t> ring_; // horizontally filtered source rows, 8 fractional bits
    int32_t ringRows_ = 0;
    std::vector<uint32_t> sums_;
    std::vector<uint8_t> out_;
    int32_t nextSourceRow_ = 0;
    int32_t nextOutputRow_ = 0;
};

} // namespace zeplo
