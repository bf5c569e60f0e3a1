/*
 * Builds a Surface from another by nearest-neighbour resampling, mirroring or drawing into a
 * trapezoid, and computes aspect-fitted sizes. The three builders refuse an empty source or
 * themselves, clear HasAlpha, size the buffers, fill them and set HasAlpha last. If sizing fails
 * they set the size to 0, so no half-built picture can be drawn. Where they resample, source
 * positions advance in fixed-point steps and are shifted down to a row or column.
 */
#include "gfx/Surface.h"
#include <algorithm>
#include <climits>
#include <cstring>

namespace zeplo {
namespace {

// Sampling steps carry 8 fractional bits.
constexpr int32_t kStepShift = 8;
constexpr int64_t kStepOne = 1 << kStepShift;

int64_t Step(int64_t sourceSize, int64_t destinationSize) {
    // Truncating keeps the last sample inside the source. From 3 pixels to 7 the step is 768 / 7 =
    // 109, and the positions shifted down are 0, 0, 0, 1, 1, 2, 2. The destination size must not
    // be 0.
    return sourceSize * kStepOne / destinationSize;
}

// The reflection's fading alpha: about two thirds opacity at the top, about one eighth at the bottom.
uint8_t RampAlpha(int32_t k, int32_t rows) {
    // Needs rows above 0. For 30 rows, k = 0 gives 22 of 32 and k = 15 gives 13; any fraction is
    // dropped.
    return static_cast<uint8_t>(22.0 - k * 18.0 / rows);
}

// An emptied Surface keeps its buffer for reuse, so a size of 0 means no picture as much as no buffer.
bool HasPicture(const Surface& s) {
    return s.Pixels != nullptr && s.Width > 0 && s.Height > 0;
}

} // namespace

int32_t Surface::Resize(const Surface& source, int32_t width, int32_t height) {
    if (!HasPicture(source) || &source == this) {
        return 0;
    }
    width = width == 0 ? source.Width : width;
    height = height == 0 ? source.Height : height;
    const bool withAlpha = source.HasAlpha != 0 && source.Alpha != nullptr;
    HasAlpha = 0;
    // Negative sizes are caught first because SizePixels would turn them into an empty Surface and
    // report success.
    if (width <= 0 || height <= 0 || !SizePixels(width, height) || (withAlpha && !SizeAlpha())) {
        Width = 0;
        Height = 0;
        return 0;
    }
    const int64_t xStep = Step(source.Width, width);
    const int64_t yStep = Step(source.Height, height);
    int64_t sourceY = 0;
    for (int32_t i = 0; i < height; ++i, sourceY += yStep) {
        const size_t sourceRow = static_cast<size_t>(sourceY >> kStepShift) * source.Width;
        uint16_t* pixelRow = Pixels + static_cast<size_t>(i) * width;
        int64_t sourceX = 0;
        for (int32_t j = 0; j < width; ++j, sourceX += xStep) {
            pixelRow[j] = source.Pixels[sourceRow + static_cast<size_t>(sourceX >> kStepShift)];
        }
        if (withAlpha) {
            uint8_t* alphaRow = Alpha + static_cast<size_t>(i) * width;
            sourceX = 0;
            for (int32_t j = 0; j < width; ++j, sourceX += xStep) {
                alphaRow[j] = source.Alpha[sourceRow + static_cast<size_t>(sourceX >> kStepShift)];
            }
        }
    }
    HasAlpha = withAlpha ? 1 : 0;
    return 1;
}

int32_t Surface::MakeReflection(const Surface& source, int32_t rows) {
    if (!HasPicture(source) || &source == this) {
        return 0;
    }
    rows = rows == 0 ? source.Height / 3 : rows;
    HasAlpha = 0;
    if (rows < 0 || !SizePixels(source.Width, rows) || !SizeAlpha()) {
        Width = 0;
        Height = 0;
        return 0;
    }
    const size_t width = static_cast<size_t>(Width);
    for (int32_t k = 0; k < rows; ++k) {
        uint16_t* pixelRow = Pixels + k * width;
        uint8_t* alphaRow = Alpha + k * width;
        // Source rows are read from the bottom up. For a source 90 high and rows 0, 30 rows are
        // made: k = 0 copies row 89 and k = 15 copies row 74. The source's alpha is not used.
        const int32_t sourceRow = source.Height - 1 - k;
        // The last row, and rows a reflection taller than its source would read from above it, are
        // transparent.
        if (k == rows - 1 || sourceRow < 0) {
            std::memset(pixelRow, 0, width * sizeof(uint16_t));
            std::memset(alphaRow, 0, width);
            continue;
        }
        std::memcpy(pixelRow, source.Pixels + sourceRow * width, width * sizeof(uint16_t));
        std::memset(alphaRow, RampAlpha(k, rows), width);
    }
    HasAlpha = 1;
    return 1;
}

int32_t Surface::MakeTrapezoid(const Surface& source, PixelPoint p1, PixelPoint p2, PixelPoint p3,
                               PixelPoint p4, uint8_t fill, bool reflection) {
    if (!HasPicture(source) || &source == this || p1.X != p3.X || p2.X != p4.X) {
        return 0;
    }
    const int32_t n = std::max({p1.X, p2.X, p3.X, p4.X});
    const int32_t m = std::max({p1.Y, p2.Y, p3.Y, p4.Y});
    HasAlpha = 0;
    if (n <= 0 || m < 0 || source.Width <= 0 || source.Height <= 0) {
        // Edge-on: nothing to show.
        Width = 0;
        Height = 0;
        return 1;
    }
    const int32_t r = reflection ? static_cast<int32_t>((int64_t{m} + 1) >> 2) : 0;
    // Row m can be drawn into, so the buffer needs m + 1 rows plus the reflection's r. With m = 99
    // and a reflection, r is 25 and the buffer has 125 rows.
    const int64_t rows = int64_t{m} + 1 + r;
    const int32_t bufferRows = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
    if (rows > INT32_MAX || !SizePixels(n, bufferRows) || (reflection && !SizeAlpha())) {
        Width = 0;
        Height = 0;
        return 0;
    }
    const size_t width = static_cast<size_t>(n);
    if (reflection) {
        std::memset(Pixels, 0, width * bufferRows * sizeof(uint16_t));
        std::memset(Alpha, 0, width * bufferRows);
    } else {
        // memset puts fill in both bytes of each pixel, so 0x80 gives 0x8080.
        std::memset(Pixels, fill, width * bufferRows * sizeof(uint16_t));
    }

    // Steps truncate toward zero; positions shift arithmetically, so a rising edge rounds down.
    const int64_t topStep = (static_cast<int64_t>(p2.Y) - p1.Y) * kStepOne / n;
    const int64_t bottomStep = (static_cast<int64_t>(p4.Y) - p3.Y) * kStepOne / n;
    const int64_t columnStep = Step(source.Width, n);
    for (int32_t c = 0; c < n; ++c) {
        // With p1.Y = 0, p2.Y = 20 and n = 100, topStep is 51 and column 50 starts at row 2550 >>
        // 8 = 9. The row at bottom still belongs to the picture.
        const int64_t top = p1.Y + ((c * topStep) >> kStepShift);
        const int64_t bottom = p3.Y + ((c * bottomStep) >> kStepShift);
        const int32_t sourceColumn = static_cast<int32_t>((c * columnStep) >> kStepShift);
        // Edges that cross give a column no height; skipping it also keeps the divisor passed to
        // Step above 0.
        if (bottom >= top) {
            const int64_t rowStep = Step(source.Height, bottom - top + 1);
            // Rows above the picture are skipped at once, not walked.
            const int64_t first = std::max<int64_t>(top, 0);
            int64_t sourceY = (first - top) * rowStep;
            for (int64_t row = first; row <= bottom; ++row, sourceY += rowStep) {
                const size_t at = static_cast<size_t>(row) * width + c;
                Pixels[at] =
                    source.Pixels[static_cast<size_t>(sourceY >> kStepShift) * source.Width + sourceColumn];
                if (reflection) {
                    Alpha[at] = OpaqueWeight;
                }
            }
        }
        for (int32_t k = 0; k < r; ++k) {
            // Reads pixels this column has just been given, so it must run after the loop above:
            // with bottom = 89, k = 0 copies row 89 to 90 and k = 1 copies row 88 to 91.
            const int64_t from = bottom - k;
            const int64_t to = bottom + 1 + k;
            if (from < 0 || to < 0 || to >= bufferRows) {
                continue;
            }
            const size_t at = static_cast<size_t>(to) * width + c;
            Pixels[at] = Pixels[static_cast<size_t>(from) * width + c];
            Alpha[at] = RampAlpha(k, r);
        }
    }
    Width = n;
    Height = m + r;
    HasAlpha = reflection ? 1 : 0;
    return 1;
}

void FitSize(int32_t boxWidth, int32_t boxHeight, int32_t& width, int32_t& height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // a * b / c with a 64-bit intermediate, rounded to the nearest integer.
    const auto mulDiv = [](int64_t a, int64_t b, int64_t c) { return (2 * a * b + c) / (2 * c); };
    // Full box height is tried first. In a 200 x 200 box, 300 x 400 gives a width of 150 and fits;
    // 400 x 300 gives 267, too wide, so it becomes 200 x 150.
    const int64_t fittedWidth = mulDiv(width, boxHeight, height);
    if (fittedWidth >= 0 && fittedWidth <= boxWidth) {
        width = static_cast<int32_t>(fittedWidth);
        height = boxHeight;
        return;
    }
    // The height is worked out first, while width still holds the old value.
    height = static_cast<int32_t>(mulDiv(height, boxWidth, width));
    width = boxWidth;
}

} // namespace zeplo
