#pragma once
// Writing a PixelImage as PNG (format 0 and unknown numbers, 32-bit with alpha), JPEG (1, 24-bit)
// or BMP (2, 24-bit) at 96 DPI through the Windows Imaging Component.

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// path is UTF-8; quality 1..100 is used for JPEG only. A file that exists is overwritten.
bool EncodeImageFile(const PixelImage& image, const char* path, int format, int quality,
                     ErrorText error);

}  // namespace Glimtak
