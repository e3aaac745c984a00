#pragma once
// A strict PNG reader for tests and benchmarks, independent of the writer: 8-bit grey, grey with
// alpha, RGB and RGBA, every filter, checksums verified. Anything else, or any damage, is a
// failure; it never reads outside its input.

#include <cstdint>
#include <string>
#include <vector>

namespace Glimtak::Testing {

struct ReadImage {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int colorType = 0;               // as stored: 0 grey, 2 RGB, 4 grey + alpha, 6 RGBA
    double dpiX = 0;                 // from pHYs, 0 when absent
    std::vector<std::uint8_t> bgra;  // top-down, 4 bytes per pixel
};

ReadImage ReadPng(const std::vector<std::uint8_t>& file);

// Inflates a zlib stream (header and Adler-32 checked). False on any damage.
bool InflateZlib(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t expectedSize);

}  // namespace Glimtak::Testing
