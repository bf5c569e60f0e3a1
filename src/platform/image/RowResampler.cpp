/*
 * Scales a picture that arrives row by row, holding only a few rows at a time. Begin plans, for
 * output columns and rows alike, which source pixels count and with what weight. Row filters each
 * source row horizontally into a ring of 16-bit rows, and EmitRow mixes ring rows vertically as
 * soon as an output row has all its sources, then passes the result to output_. Begin must come
 * before Row, and source rows must come in order from the top. A picture already at the target
 * size goes through unchanged.
 */
#include "platform/image/RowResampler.h"

#include <algorithm>
#include <cmath>

namespace zeplo {

// Appends to weights without clearing it, since columns and rows share one vector; each Taps
// stores an offset because a pointer would dangle when the vector grows. Shrinking 5 to 2 gives a
// scale of 2.5: output 0 takes shares 1, 1, 0.5 of sources 0 to 2, and output 1 takes 0.5, 1, 1 of
// sources 2 to 4.
void RowResampler::Plan(int32_t from, int32_t to, std::vector<Taps>& taps, std::vector<int32_t>& weights) {
    taps.clear();
    const double scale = static_cast<double>(from) / to;
    std::vector<double> share;
    for (int32_t o = 0; o < to; ++o) {
        int32_t first = 0;
        share.clear();
        if (scale > 1.0) {
            // Each output pixel is the average of the source area it covers.
            const double start = o * scale;
            // Rounding could put the last end slightly above from, and the loop would then add a
            // tap beyond the source.
            const double end = std::min((o + 1) * scale, static_cast<double>(from));
            first = static_cast<int32_t>(std::floor(start));
            for (int32_t i = first; i < end; ++i) {
                share.push_back(std::min(end, i + 1.0) - std::max(start, static_cast<double>(i)));
            }
        } else {
            // Enlarging interpolates between the two nearest pixel centres. From 2 to 4, the
            // centres are -0.25, 0.25, 0.75 and 1.25; the clamp moves the outer two to 0 and 1, so
            // they copy an edge pixel, while output 1 mixes 0.75 of source 0 with 0.25 of source
            // 1. At an unchanged size each centre falls exactly on its own pixel.
            const double centre = std::clamp((o + 0.5) * scale - 0.5, 0.0, from - 1.0);
            first = static_cast<int32_t>(std::floor(centre));
            const double fraction = centre - first;
            share.push_back(1.0 - fraction);
            if (first + 1 < from && fraction > 0.0) {
                share.push_back(fraction);
            }
        }
        double total = 0;
        for (double s : share) {
            total += s;
        }
        const size_t offset = weights.size();
        int32_t given = 0;
        for (double s : share) {
            weights.push_back(static_cast<int32_t>(std::lround(s / total * kOne)));
            given += weights.back();
        }
        // Rounding leftovers go to the heaviest tap so every output keeps the full weight.
        auto heaviest =
            std::max_element(weights.begin() + static_cast<std::ptrdiff_t>(offset), weights.end());
        *heaviest += kOne - given;
        taps.push_back({first, static_cast<int32_t>(share.size()), offset});
    }
}

bool RowResampler::Begin(int32_t width, int32_t height, int32_t channels) {
    if (width <= 0 || height <= 0 || width_ <= 0 || height_ <= 0 || (channels != 3 && channels != 4)) {
        return false;
    }
    sourceWidth_ = width;
    channels_ = channels;
    passThrough_ = width == width_ && height == height_;
    if (passThrough_) {
        return output_.Begin(width, height, channels);
    }
    weights_.clear();
    Plan(width, width_, columns_, weights_);
    Plan(height, height_, rows_, weights_);
    // The ring is as deep as the largest number of source rows any output row mixes. Source row y
    // sits in slot y % ringRows_, so the consecutive rows of one output never overwrite each
    // other.
    ringRows_ = 0;
    for (const Taps& taps : rows_) {
        ringRows_ = std::max(ringRows_, taps.Count);
    }
    ring_.assign(static_cast<size_t>(ringRows_) * width_ * channels, 0);
    out_.resize(static_cast<size_t>(width_) * channels);
    sums_.resize(out_.size());
    if (channels == 4) {
        premultiplied_.resize(static_cast<size_t>(width) * 4);
    }
    nextSourceRow_ = 0;
    nextOutputRow_ = 0;
    return output_.Begin(width_, height_, channels);
}

namespace {

// Channels as a constant lets the compiler unroll the per-pixel work.
template <int32_t Channels>
void FilterColumns(const uint8_t* pixels, uint16_t* out, int32_t width, const RowResampler::Taps* columns,
                   const int32_t* weights) {
    for (int32_t x = 0; x < width; ++x, out += Channels) {
        const RowResampler::Taps& taps = columns[x];
        const int32_t* weight = weights + taps.Weights;
        const uint8_t* source = pixels + static_cast<ptrdiff_t>(taps.First) * Channels;
        uint32_t sum[Channels] = {};
        for (int32_t k = 0; k < taps.Count; ++k, source += Channels) {
            for (int32_t c = 0; c < Channels; ++c) {
                sum[c] += static_cast<uint32_t>(weight[k]) * source[c];
            }
        }
        // Keep 8 fractional bits for the vertical pass.
        for (int32_t c = 0; c < Channels; ++c) {
            // The shifts fit weights that add up to 1 << 14: a full 255 becomes (255 * 16384 + 32)
            // >> 6 = 65280, which still fits 16 bits. EmitRow then shifts by 22, the 14 weight
            // bits and these 8 fractional bits, so a change to kOne has to change both.
            out[c] = static_cast<uint16_t>((sum[c] + (1u << 5)) >> 6);
        }
    }
}

} // namespace

// Colours are multiplied by alpha before averaging, so that the hidden colour of transparent
// pixels does not bleed into their neighbours. A value of 200 at alpha 128 becomes (25600 + 127) /
// 255 = 100.
void RowResampler::FilterRow(const uint8_t* pixels, uint16_t* out) {
    if (channels_ == 4) {
        for (int32_t x = 0; x < sourceWidth_; ++x) {
            const uint8_t* p = pixels + x * 4;
            uint8_t* q = premultiplied_.data() + x * 4;
            const uint32_t alpha = p[3];
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<uint8_t>((p[c] * alpha + 127) / 255);
            }
            q[3] = p[3];
        }
        FilterColumns<4>(premultiplied_.data(), out, width_, columns_.data(), weights_.data());
    } else {
        FilterColumns<3>(pixels, out, width_, columns_.data(), weights_.data());
    }
}

bool RowResampler::EmitRow(int32_t y) {
    const Taps& taps = rows_[y];
    const int32_t* weight = weights_.data() + taps.Weights;
    const size_t rowValues = static_cast<size_t>(width_) * channels_;
    uint32_t* sum = sums_.data();
    std::fill(sums_.begin(), sums_.end(), 0u);
    for (int32_t k = 0; k < taps.Count; ++k) {
        const uint16_t* source = ring_.data() + static_cast<size_t>((taps.First + k) % ringRows_) * rowValues;
        const auto w = static_cast<uint32_t>(weight[k]);
        for (size_t i = 0; i < rowValues; ++i) {
            sum[i] += w * source[i];
        }
    }
    for (size_t i = 0; i < rowValues; ++i) {
        // Adding half of 1 << 22 first rounds to nearest instead of down.
        out_[i] = static_cast<uint8_t>((sum[i] + (1u << 21)) >> 22);
    }
    if (channels_ == 4) {
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t* p = out_.data() + x * 4;
            const uint32_t alpha = p[3];
            for (int c = 0; c < 3; ++c) {
                // Undoes the multiplication by alpha: 100 at alpha 128 gives (25500 + 64) / 128 =
                // 199, so a step may be lost to rounding. Alpha 0 has no colour to recover and
                // would divide by zero.
                p[c] = alpha == 0
                           ? 0
                           : static_cast<uint8_t>(std::min<uint32_t>(255, (p[c] * 255 + alpha / 2) / alpha));
            }
        }
    }
    return output_.Row(out_.data());
}

bool RowResampler::Row(const uint8_t* pixels) {
    if (passThrough_) {
        return output_.Row(pixels);
    }
    if (nextSourceRow_ >= static_cast<int32_t>(rows_.empty() ? 0 : rows_.back().First + rows_.back().Count)) {
        return true; // rows below the last one any output needs
    }
    const size_t rowValues = static_cast<size_t>(width_) * channels_;
    FilterRow(pixels, ring_.data() + static_cast<size_t>(nextSourceRow_ % ringRows_) * rowValues);
    // One source row can complete several output rows or none. Enlarging 2 rows to 4, source row 0
    // completes output 0 and source row 1 completes outputs 1, 2 and 3. They must go out now,
    // before later rows overwrite their ring slots.
    while (nextOutputRow_ < height_) {
        const Taps& taps = rows_[nextOutputRow_];
        if (taps.First + taps.Count - 1 > nextSourceRow_) {
            break;
        }
        if (!EmitRow(nextOutputRow_++)) {
            return false;
        }
    }
    ++nextSourceRow_;
    return true;
}

} // namespace zeplo
