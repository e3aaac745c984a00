/*
 * Owns a GDI bitmap together with the memory DC it is selected into, and fills it by copying,
 * cropping or scaling another image. Create is the one place that makes the pair and Release the
 * one that frees it; the filling methods go through them, so an image is either complete or empty.
 * Pixels are reached both through GDI calls on the DC and directly through bits, which requires
 * flushing GDI's queued drawing before touching the bytes.
 */
#include "imaging/pixel_image.h"

#include <cstring>
#include <utility>

#include "imaging/pixel_rows.h"

namespace Glimtak {

// Taking the handles and zeroing the source leaves its destructor nothing to delete, so each
// bitmap is freed once.
PixelImage::PixelImage(PixelImage&& other) noexcept
    : width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)),
      stride(std::exchange(other.stride, 0)),
      bits(std::exchange(other.bits, nullptr)),
      dc(std::exchange(other.dc, nullptr)),
      bitmap(std::exchange(other.bitmap, nullptr)) {}

PixelImage& PixelImage::operator=(PixelImage&& other) noexcept {
    // Without this check a self-move would release the very bitmap it is about to take.
    if (this != &other) {
        Release();
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        stride = std::exchange(other.stride, 0);
        bits = std::exchange(other.bits, nullptr);
        dc = std::exchange(other.dc, nullptr);
        bitmap = std::exchange(other.bitmap, nullptr);
    }
    return *this;
}

bool PixelImage::Create(int newWidth, int newHeight) {
    // The old image goes before the size is checked, so a refused size also leaves the object
    // empty.
    Release();
    if (newWidth <= 0 || newHeight <= 0 || newWidth > kMaxImageSide || newHeight > kMaxImageSide)
        return false;
    HDC memoryDc = CreateCompatibleDC(nullptr);
    if (memoryDc == nullptr)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = newWidth;
    info.bmiHeader.biHeight = -newHeight;  // negative: top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(newWidth) * static_cast<DWORD>(newHeight) * 4;
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // The fields are still empty at this point, so whatever was made must be deleted here; Release
    // would not know of it.
    if (section == nullptr || pixels == nullptr) {
        if (section != nullptr)
            DeleteObject(section);
        DeleteDC(memoryDc);
        return false;
    }
    SelectObject(memoryDc, section);
    width = newWidth;
    height = newHeight;
    stride = newWidth * 4;
    bits = static_cast<std::uint8_t*>(pixels);
    dc = memoryDc;
    bitmap = section;
    // A fresh DIB section is zeroed by the system; say so explicitly for every platform.
    std::memset(bits, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    return true;
}

// Zeroing the fields makes a second call harmless, as when the destructor follows an explicit
// Release.
void PixelImage::Release() {
    // The DC goes first so that the bitmap is no longer selected anywhere when it is deleted.
    if (dc != nullptr)
        DeleteDC(dc);
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    width = 0;
    height = 0;
    stride = 0;
    bits = nullptr;
    dc = nullptr;
    bitmap = nullptr;
}

bool PixelImage::IsValid() const {
    return width > 0 && height > 0 && bits != nullptr && dc != nullptr;
}

bool PixelImage::CopyFrom(const PixelImage& source) {
    if (&source == this)
        return IsValid();
    // An unusable source leaves the present contents as they were.
    if (source.width <= 0 || source.height <= 0 || source.bits == nullptr || source.dc == nullptr)
        return false;
    // A bitmap of the right size is reused, which keeps its DC and handle and saves making a new
    // one.
    if (!IsValid() || width != source.width || height != source.height) {
        if (!Create(source.width, source.height))
            return false;
    }
    // One block is enough because equal widths mean equal strides, with no padding between rows at
    // 4 bytes a pixel.
    std::memcpy(bits, source.bits,
                static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    return true;
}

bool PixelImage::CropFrom(const PixelImage& source, int x, int y, int cropWidth, int cropHeight) {
    // The source cannot be this image, because Create would free its pixels before they were
    // copied.
    if (&source == this || !source.IsValid() || cropWidth <= 0 || cropHeight <= 0)
        return false;
    if (!Create(cropWidth, cropHeight))
        return false;
    // Create left zero bytes, so this turns the whole crop opaque black; the copied rows then
    // cover the part that lies on the source. A crop at x = -10 keeps its first 10 columns black.
    MakeOpaque();
    const CropSpan span = ClipCropArea(source.width, source.height, x, y, cropWidth, cropHeight);
    CopyPixelRows(source.bits, source.stride, bits, stride, span);
    return true;
}

bool PixelImage::ScaleFrom(const PixelImage& source, int scaledWidth, int scaledHeight) {
    // Create is tested last, so a bad source is refused while the old image still exists.
    if (&source == this || !source.IsValid() || !Create(scaledWidth, scaledHeight))
        return false;
    SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after choosing HALFTONE, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, scaledWidth, scaledHeight, source.dc, 0, 0, source.width, source.height,
               SRCCOPY);
    // GDI may queue the stretch; it must be finished before MakeOpaque writes to the same memory
    // directly.
    GdiFlush();
    // The stretch does not promise alpha bytes; a see-through copy would show nothing.
    MakeOpaque();
    return true;
}

void PixelImage::MakeOpaque() {
    if (!IsValid())
        return;
    FillOpaqueAlpha(bits, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

std::uint8_t* PixelImage::PixelAddress(int x, int y) const {
    if (!IsValid() || x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    // The offset is computed in pointer width, since at 32768 x 32768 it approaches 4 GB, beyond a
    // 32-bit int.
    return bits + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
}

// Leaves the range and validity checks to PixelAddress, whose null becomes -1.
std::int32_t PixelImage::ColorAt(int x, int y) const {
    const std::uint8_t* pixel = PixelAddress(x, y);
    return pixel != nullptr ? PixelToColorValue(pixel) : -1;
}

}  // namespace Glimtak
