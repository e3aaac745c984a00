#pragma once
// A PNG writer of our own: 8-bit RGB when every pixel is opaque, else 8-bit RGBA, 96 DPI, one
// filter per row picked by a quick estimate, and the screenshot-tuned deflate of zlib_writer.
// It streams row by row: besides the output chunk it keeps two rows.

#include "imaging/image_stream.h"

namespace Glimtak {

// Writes the whole file to sink. False for an image of no size, a side over 32768, a stride
// shorter than a row, or when the sink refuses a piece.
bool WritePng(const BgraView& image, const ByteSink& sink);

// CRC-32 as PNG chunks carry it, continued from crc (start with 0).
std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace Glimtak
