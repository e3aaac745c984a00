#pragma once
// A baseline JPEG reader for tests, independent of the writer: three components (luma sampled
// 1x1 or 2x2 against chroma) or one, the Huffman and quantisation tables from the file, a plain
// floating-point inverse DCT. Anything else, or any damage, is a failure.

#include <cstdint>
#include <string>
#include <vector>

namespace Glimtak::Testing {

struct ReadJpegImage {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int densityUnits = -1;  // JFIF: 1 dots per inch
    int densityX = 0;
    int densityY = 0;
    int lumaSampling = 0;             // 1 (4:4:4) or 2 (4:2:0)
    std::uint16_t quant[2][64] = {};  // tables 0 and 1 in natural order
    std::vector<std::uint8_t> bgra;   // top-down, alpha 255
    // The decoded samples before conversion to BGRA, top-down, unclamped: luma (0..255 range)
    // per pixel; chroma (centred on 0) per pixel too, but only where it was kept whole (4:4:4).
    std::vector<float> luma;
    std::vector<float> blueChroma;
    std::vector<float> redChroma;
};

ReadJpegImage ReadJpeg(const std::vector<std::uint8_t>& file);

}  // namespace Glimtak::Testing
