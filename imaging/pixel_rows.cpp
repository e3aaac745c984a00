/*
 * Works out which part of a requested crop exists in its source, and moves 32-bit pixels a row at
 * a time. The CropSpan from ClipCropArea is what CopyPixelRows relies on to stay inside both
 * buffers, so clipping has to come first: the copy checks no bounds itself. The remaining
 * functions work on their own and keep no state.
 */
#include "imaging/pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace Glimtak {

CropSpan ClipCropArea(int sourceWidth, int sourceHeight, int x, int y, int width, int height) {
    CropSpan span;
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return span;
    // 64-bit sums: x + width may pass the int range for hostile requests.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t right = std::min<std::int64_t>(sourceWidth, std::int64_t{x} + width);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t bottom = std::min<std::int64_t>(sourceHeight, std::int64_t{y} + height);
    // With a source 100 wide, x = 120 and width = 10 give left 120 and right 100. The span then
    // stays all zero, which CopyPixelRows takes as nothing to do.
    if (right <= left || bottom <= top)
        return span;
    span.sourceLeft = static_cast<int>(left);
    span.sourceTop = static_cast<int>(top);
    // Above 0 only when the request starts left of the source: x = -5 and width = 20 give
    // targetLeft 5 and columns 15. The cast fits, since an overlap needs x + width > 0 and so -x <
    // width.
    span.targetLeft = static_cast<int>(left - x);
    span.targetTop = static_cast<int>(top - y);
    span.columns = static_cast<int>(right - left);
    span.rows = static_cast<int>(bottom - top);
    return span;
}

void CopyPixelRows(const std::uint8_t* source, int sourceStride, std::uint8_t* target,
                   int targetStride, const CropSpan& span) {
    if (span.columns <= 0 || span.rows <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(span.columns) * 4;
    // Widened before multiplying, because row times stride can exceed an int in a large image.
    const std::uint8_t* from = source + static_cast<std::ptrdiff_t>(span.sourceTop) * sourceStride +
                               static_cast<std::ptrdiff_t>(span.sourceLeft) * 4;
    std::uint8_t* to = target + static_cast<std::ptrdiff_t>(span.targetTop) * targetStride +
                       static_cast<std::ptrdiff_t>(span.targetLeft) * 4;
    for (int row = 0; row < span.rows; ++row) {
        std::memcpy(to, from, rowBytes);
        from += sourceStride;
        to += targetStride;
    }
}

void FillOpaqueAlpha(std::uint8_t* bits, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i)
        bits[i * 4 + 3] = 255;
}

// Alpha is left out, so the result is never negative. Bytes 10, 20, 30 give 0x0A141E.
std::int32_t PixelToColorValue(const std::uint8_t* pixel) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixel[2]) |
                                     (static_cast<std::uint32_t>(pixel[1]) << 8) |
                                     (static_cast<std::uint32_t>(pixel[0]) << 16));
}

void CopyRowsBottomUp(const std::uint8_t* bits, int width, int height, int stride,
                      std::uint8_t* target) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        // Source rows are stride bytes apart, while target rows are packed with no padding.
        const std::uint8_t* from = bits + static_cast<std::ptrdiff_t>(height - 1 - row) * stride;
        std::memcpy(target + rowBytes * static_cast<std::size_t>(row), from, rowBytes);
    }
}

}  // namespace Glimtak
