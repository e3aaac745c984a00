#pragma once
// Placing a PixelImage on the clipboard as one 32-bit device-independent bitmap.

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// Replaces the clipboard's contents with a bottom-up 32-bit CF_DIB of image (alpha bytes as they
// are). Waits about 200 ms for a clipboard that another program holds open.
bool CopyImageToClipboard(const PixelImage& image, ErrorText error);

}  // namespace Glimtak
