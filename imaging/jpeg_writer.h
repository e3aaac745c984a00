#pragma once
// A baseline JPEG writer of our own: JFIF at 96 DPI, 24-bit colour (Y, Cb, Cr), the standard
// quantisation tables scaled by the familiar 1-100 quality, the standard Huffman tables. Below
// quality 90 the colour planes are halved in both directions (4:2:0) as usual; from 90 on they
// keep every pixel (4:4:4) so that coloured text stays sharp. It streams one row of blocks
// at a time.

#include <cstdint>

#include "imaging/image_stream.h"

namespace Glimtak {

// Writes the whole file; alpha is ignored. quality is clamped to 1..100. False for an image of
// no size, a side over 32768 (65535 is the format's own limit), a short stride, or when the sink
// refuses a piece.
bool WriteJpeg(const BgraView& image, int quality, const ByteSink& sink);

// The quantisation table written for a quality, in natural (row by row) order; luma when
// chroma is false.
void JpegQuantTable(int quality, bool chroma, std::uint16_t table[64]);

}  // namespace Glimtak
