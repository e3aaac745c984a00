#pragma once
// Byte-level rules of 32-bit top-down pixel buffers (blue, green, red, alpha per pixel): crop
// clipping, whole-row copies, alpha filling and colour reads. Portable; the GDI-backed image
// builds on these.

#include <cstddef>
#include <cstdint>

namespace Glimtak {

// The part of a crop request that overlaps its source. columns or rows is 0 when nothing does.
struct CropSpan {
    int sourceLeft = 0;
    int sourceTop = 0;
    int targetLeft = 0;
    int targetTop = 0;
    int columns = 0;
    int rows = 0;
};

// Clips the area (x, y, width, height) of a sourceWidth x sourceHeight image to the image; the
// target offsets are where the overlap lands in a crop whose top-left is source pixel (x, y).
// Safe for any int values, including areas far outside the source.
CropSpan ClipCropArea(int sourceWidth, int sourceHeight, int x, int y, int width, int height);

// Copies span.rows rows of span.columns pixels, each row as one block.
void CopyPixelRows(const std::uint8_t* source, int sourceStride, std::uint8_t* target,
                   int targetStride, const CropSpan& span);

// Sets the alpha byte of pixelCount pixels to 255.
void FillOpaqueAlpha(std::uint8_t* bits, std::size_t pixelCount);

// A stored pixel as a Windows colour value 0x00BBGGRR.
std::int32_t PixelToColorValue(const std::uint8_t* pixel);

// Writes the rows of a top-down image in bottom-up order (the bottom row first), each row
// width x 4 bytes, into target, which holds width x height x 4 bytes.
void CopyRowsBottomUp(const std::uint8_t* bits, int width, int height, int stride,
                      std::uint8_t* target);

}  // namespace Glimtak
