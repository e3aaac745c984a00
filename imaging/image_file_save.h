#pragma once
// Saving an image as a new file: the file appears under its name whole or not at all, and never
// takes the place of a file that is already there.

#include <string>

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// Encodes image (format and quality as for EncodeImageFile) into a temporary file in folder and
// moves it to the first free name that BuildOutputPath gives for nameTemplate, without ever
// replacing a file: when another writer takes that name first, the next free name is taken. On
// success path holds the file's full path (UTF-8). On failure nothing is left behind, neither
// the file nor the temporary one, and error holds BuildOutputPath's or the encoder's message,
// kNameTooLong when the file system refuses the name's length, or "保存图片失败" with the code.
bool SaveNewImageFile(const PixelImage& image, const char* folder, const char* nameTemplate,
                      int format, int quality, std::string& path, ErrorText error);

}  // namespace Glimtak
