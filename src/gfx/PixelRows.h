#pragma once
#include <cstddef>
#include <cstdint>

namespace zeplo {

// Blending over contiguous rows of pixels, the inner loops of the blits, fills and fades. Each gives
// exactly what BlendRgb565 or ScaleRgb565 gives pixel by pixel. Weight, opacity and level arguments
// above 32 count as 32; alpha values are 0..32.

// dst = Blend(dst, src, (alpha * opacity) >> 5)
void BlendRowAlpha(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count, uint32_t opacity);
// dst = Blend(dst, src, weight)
void BlendRowOpacity(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t weight);
// dst = Blend(dst, src, weight) where src differs from key; dst kept where it equals key.
void BlendRowColorKey(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t weight, uint16_t key);
// dst = Blend(dst, color, weight)
void BlendRowColor(uint16_t* dst, int32_t count, uint16_t color, uint32_t weight);
// dst = Scale(src, level); dst and src may be the same row.
void ScaleRow(uint16_t* dst, const uint16_t* src, size_t count, uint32_t level);

} // namespace zeplo
