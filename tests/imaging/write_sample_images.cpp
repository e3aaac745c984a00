// Writes the files a browser must decode: an opaque and a see-through PNG and JPEGs at two
// qualities from our writers, each beside the raw BGRA pixels it was made from.
//
//   write_sample_images FOLDER

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/jpeg_writer.h"
#include "imaging/png_writer.h"

namespace {

// Paints one pattern twice, opaque and with varying alpha, and saves the raw pixels beside their
// encodings under a shared name stem. main wraps the pixels in a view and reuses one vector as the
// target of each encoder, then passes it to Save. The size is printed at the end because the raw
// files carry no header to tell it.
void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_images FOLDER\n");
        // Differs from the 1 returned when an encoder fails, so a calling script can tell misuse
        // from failure.
        return 64;
    }
    const std::string folder = argv[1];
    const int width = 333;
    const int height = 211;
    for (const bool alpha : {false, true}) {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        std::uint32_t seed = 3;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                seed = seed * 1664525u + 1013904223u;
                const bool mark = (y % 11) < 6 && ((x * 5 + y) % 13) < 4;
                p[0] = mark ? 30 : std::uint8_t(x);
                // Rows 0 to 69 hold noise; below them the value climbs from 180 to 219 and starts
                // again every 40 rows.
                p[1] = y < height / 3 ? std::uint8_t(seed >> 24) : std::uint8_t(180 + y % 40);
                p[2] = mark ? 220 : std::uint8_t(255 - x / 2);
                // Ranges from 40 to 255, so no pixel is fully clear.
                p[3] = alpha ? std::uint8_t(40 + (x + 2 * y) % 216) : 255;
            }
        }
        const std::string stem = folder + (alpha ? "/alpha" : "/opaque");
        Save(stem + ".bgra", pixels);
        const Glimtak::BgraView view{pixels.data(), width, height, width * 4};
        std::vector<std::uint8_t> file;
        if (!Glimtak::WritePng(view, Glimtak::VectorSink(&file)))
            return 1;
        Save(stem + ".png", file);
        // JPEG has no alpha channel, so only the opaque picture goes on to it.
        if (alpha)
            continue;
        for (const int quality : {50, 95}) {
            // The vector still holds the previous encoding, which must not end up in front of this
            // one.
            file.clear();
            if (!Glimtak::WriteJpeg(view, quality, Glimtak::VectorSink(&file)))
                return 1;
            Save(stem + "_q" + std::to_string(quality) + ".jpg", file);
        }
    }
    std::printf("%d %d\n", width, height);
    return 0;
}
