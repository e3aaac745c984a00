// decode(encode(x)) == x for arbitrary images: the first bytes choose the size and whether the
// alpha is kept; the rest are the pixels (repeated to fill the image, so runs and copies occur).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/png_writer.h"
#include "tests/support/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const int width = 1 + (data[0] | (data[1] & 0x03) << 8);  // 1..1024
    const int height = 1 + data[2] % 64;
    const bool opaque = (data[3] & 1) != 0;
    data += 4;
    size -= 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = size > 0 ? data[i % size] : 0;
        if (opaque && i % 4 == 3)
            pixels[i] = 255;
    }
    std::vector<std::uint8_t> file;
    if (!Glimtak::WritePng({pixels.data(), width, height, width * 4}, Glimtak::VectorSink(&file)))
        std::abort();
    const Glimtak::Testing::ReadImage read = Glimtak::Testing::ReadPng(file);
    if (!read.ok || read.width != width || read.height != height || read.bgra != pixels)
        std::abort();
    return 0;
}
