#pragma once
// The program's one image type: a 32-bit top-down pixel buffer (bytes blue, green, red, alpha;
// stride = width x 4) that is also a DIB section selected into its own memory device context, so
// the same memory is read byte by byte and drawn on with GDI.

#include <windows.h>

#include <cstdint>

namespace Glimtak {

constexpr int kMaxImageSide = 32768;

struct PixelImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::uint8_t* bits = nullptr;  // top row first; owned by bitmap
    HDC dc = nullptr;              // memory DC with bitmap selected
    HBITMAP bitmap = nullptr;

    PixelImage() = default;
    ~PixelImage() { Release(); }
    // One owner per bitmap: copies are made explicitly with CopyFrom.
    PixelImage(const PixelImage&) = delete;
    PixelImage& operator=(const PixelImage&) = delete;
    PixelImage(PixelImage&& other) noexcept;
    PixelImage& operator=(PixelImage&& other) noexcept;

    // Replaces the contents with a width x height image of zero bytes; false (and empty) for a
    // side outside 1..32768 or when GDI cannot make the bitmap.
    bool Create(int newWidth, int newHeight);
    // Deletes the DC first, then the bitmap, and zeroes every field.
    void Release();
    bool IsValid() const;
    bool CopyFrom(const PixelImage& source);
    // Source pixel (x, y) becomes the top-left of a width x height crop; parts outside the source
    // are opaque black.
    bool CropFrom(const PixelImage& source, int x, int y, int cropWidth, int cropHeight);
    // Becomes a scaledWidth x scaledHeight opaque image of the whole source, smoothed (halftone).
    bool ScaleFrom(const PixelImage& source, int scaledWidth, int scaledHeight);
    void MakeOpaque();
    std::uint8_t* PixelAddress(int x, int y) const;
    // 0x00BBGGRR, or -1 outside the image or for an invalid image.
    std::int32_t ColorAt(int x, int y) const;
};

}  // namespace Glimtak
