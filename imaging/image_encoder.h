#pragma once
// Writing a PixelImage as PNG (format 0 and unknown numbers, alpha kept), JPEG (1, 24-bit) or BMP
// (2, 24-bit) at 96 DPI. PNG and JPEG go through our own portable writers where they win; BMP,
// and PNG where measured so, through the Windows Imaging Component.

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

#include <cstdint>

namespace Glimtak {

constexpr char kDiskFull[] = "磁盘空间不足";

// True for the result codes by which the system and its storage streams say that the disk is
// full.
bool IsDiskFullResult(std::uint32_t result);

// path is UTF-8; quality 1..100 is used for JPEG only. A file that exists is overwritten. A full
// disk fails with kDiskFull.
bool EncodeImageFile(const PixelImage& image, const char* path, int format, int quality,
                     ErrorText error);

// The preview: always our own PNG writer, the fastest way to a file the page can show.
bool EncodePreviewPng(const PixelImage& image, const char* path, ErrorText error);

// Which writer handles a format: the routing above, or one side forced (benchmarks, tests).
enum class ImageWriter { Routed, Own, Wic };
bool EncodeImageFileWith(ImageWriter writer, const PixelImage& image, const char* path, int format,
                         int quality, ErrorText error);

}  // namespace Glimtak
