#pragma once
// Reading a picture file back into a PixelImage through the platform's decoders, for captures
// that the program kept on disk itself.

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// path is UTF-8. On success out holds the first frame as 32-bit BGRA with its alpha as stored.
// The calling thread needs COM.
bool DecodeImageFile(const char* path, PixelImage& out, ErrorText error);

}  // namespace Glimtak
