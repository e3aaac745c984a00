// Our JPEG writer, read back by a reader of our own and judged by an outside one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/jpeg_writer.h"
#include "tests/support/jpeg_reader.h"

namespace Glimtak {
namespace {

using Testing::ReadJpeg;
using Testing::ReadJpegImage;

// Paints synthetic pictures, writes them as JPEG into memory, reads them back and compares header
// fields, quantiser tables and mean colour error. The pixels are packed BGRA owned by the vector,
// and the view borrows them, so a picture must outlive the view passed to the writer. Except on
// Windows, a last test writes files to disk and asks ImageMagick for the quality it sees in them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
    BgraView View() const { return {bgra.data(), width, height, width * 4}; }
};

// A photograph-like part (smooth light with grain) beside a screen-like part (flat panels with
// dark marks), so that both kinds of block are in every file.
Picture Paint(int width, int height) {
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    std::uint32_t seed = 5;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture.bgra[(std::size_t(y) * width + x) * 4];
            // The seed is fixed and unsigned arithmetic wraps, so every run paints the same
            // picture and limits on size and error stay repeatable.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, which become a grain of -8 to 7.
            const int grain = int(seed >> 28) - 8;
            // At width 1 the half is 0, so such a picture consists of the panel part alone.
            if (x < width / 2) {
                p[0] = std::uint8_t(std::clamp(120 + int(80 * std::sin(x * 0.05)) + grain, 0, 255));
                p[1] = std::uint8_t(std::clamp(100 + int(60 * std::cos(y * 0.07)) + grain, 0, 255));
                p[2] = std::uint8_t(std::clamp(90 + (x + y) % 100 + grain, 0, 255));
            } else {
                const bool mark = (y % 12) < 7 && ((x * 3 + y) % 9) < 3;
                p[0] = mark ? 40 : 250;
                p[1] = mark ? 40 : 246;
                p[2] = mark ? 200 : 240;
            }
            p[3] = 255;
        }
    }
    return picture;
}

std::vector<std::uint8_t> Encode(const Picture& picture, int quality) {
    std::vector<std::uint8_t> file;
    // A failure is recorded without stopping, and the caller gets whatever bytes were written.
    EXPECT_TRUE(WriteJpeg(picture.View(), quality, VectorSink(&file)));
    return file;
}

double MeanError(const Picture& picture, const ReadJpegImage& read) {
    double total = 0;
    for (std::size_t i = 0; i < picture.bgra.size(); ++i) {
        // Alpha is not stored in the file, so every fourth byte is skipped, and the divisor counts
        // three bytes per pixel: 8 bytes give 6.
        if (i % 4 != 3)
            total += std::abs(int(picture.bgra[i]) - int(read.bgra[i]));
    }
    return total / double(picture.bgra.size() / 4 * 3);
}

TEST(JpegWriter, QualityTable) {
    const Picture picture = Paint(160, 96);
    const struct {
        int quality;
        int sampling;   // 2: 4:2:0, 1: 4:4:4
        int lumaFirst;  // the DC quantiser of the luma table
        double maxMeanError;
    } cases[] = {
        {1, 2, 255, 60}, {10, 2, 80, 30}, {25, 2, 32, 25}, {50, 2, 16, 20},
        {75, 2, 8, 16},  {89, 2, 4, 14},  {90, 1, 3, 8},   {100, 1, 1, 1},
    };
    std::size_t previousSize = 0;
    double previousError = 1e9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const std::vector<std::uint8_t> file = Encode(picture, c.quality);
        const ReadJpegImage read = ReadJpeg(file);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.width, 160);
        EXPECT_EQ(read.height, 96);
        EXPECT_EQ(read.densityUnits, 1);
        EXPECT_EQ(read.densityX, 96);
        EXPECT_EQ(read.densityY, 96);
        EXPECT_EQ(read.lumaSampling, c.sampling);
        // The expected values follow the usual libjpeg scaling of a base entry of 16: quality 50
        // keeps 16, 75 halves it to 8, and 10 multiplies it by five to 80. Quality 1 would give
        // 800 and is capped at 255, while 100 is raised from 0 to 1.
        EXPECT_EQ(read.quant[0][0], c.lumaFirst);
        std::uint16_t luma[64];
        std::uint16_t chroma[64];
        JpegQuantTable(c.quality, false, luma);
        JpegQuantTable(c.quality, true, chroma);
        // The tables in the file must be the ones JpegQuantTable computes, entry by entry.
        EXPECT_TRUE(std::equal(luma, luma + 64, read.quant[0]));
        EXPECT_TRUE(std::equal(chroma, chroma + 64, read.quant[1]));
        // Files grow and errors shrink as the quality rises.
        EXPECT_GT(file.size(), previousSize);
        const double error = MeanError(picture, read);
        EXPECT_LT(error, previousError);
        EXPECT_LT(error, c.maxMeanError);
        previousSize = file.size();
        previousError = error;
    }
    // Out-of-range settings are the nearest valid ones.
    EXPECT_EQ(Encode(picture, 0), Encode(picture, 1));
    EXPECT_EQ(Encode(picture, 250), Encode(picture, 100));
}

TEST(JpegWriter, EdgesAndPartialBlocksRoundTrip) {
    // Few of these sizes fill whole blocks: 17x9 runs one pixel past a block each way, and 8x16
    // fills 8x8 blocks but half of the 16x16 unit used with halved colour planes.
    const int sizes[][2] = {{1, 1}, {17, 9}, {33, 31}, {8, 16}, {1000, 3}};
    for (const auto& size : sizes) {
        for (const int quality : {60, 100}) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " q" +
                         std::to_string(quality));
            const Picture picture = Paint(size[0], size[1]);
            const ReadJpegImage read = ReadJpeg(Encode(picture, quality));
            ASSERT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.width, size[0]);
            EXPECT_EQ(read.height, size[1]);
            EXPECT_LT(MeanError(picture, read), quality == 100 ? 2.0 : 25.0);
        }
    }
}

TEST(JpegWriter, RefusesBadImagesAndStopsWhenTheSinkFails) {
    const Picture picture = Paint(300, 200);
    std::vector<std::uint8_t> file;
    EXPECT_FALSE(WriteJpeg({nullptr, 4, 4, 16}, 90, VectorSink(&file)));
    EXPECT_FALSE(WriteJpeg({picture.bgra.data(), 300, 0, 1200}, 90, VectorSink(&file)));
    // A row of 300 pixels needs 1200 bytes, so a stride of 1199 is one too short.
    EXPECT_FALSE(WriteJpeg({picture.bgra.data(), 300, 200, 1199}, 90, VectorSink(&file)));
    // Refusal comes before the first byte is written.
    EXPECT_TRUE(file.empty());
    // The sink ignores its context, so null will do; it rejects the very first write.
    const ByteSink refusing{nullptr, [](void*, const std::uint8_t*, std::size_t) { return false; }};
    EXPECT_FALSE(WriteJpeg(picture.View(), 90, refusing));
}

#ifndef _WIN32
// ImageMagick estimates the quality from the quantisation tables; it must read back the
// setting, which is what users check files with.
TEST(JpegWriter, OutsideReaderEstimatesTheSetQuality) {
    const Picture picture = Paint(64, 64);
    const std::string path = ::testing::TempDir() + "glimtak_quality.jpg";
    for (const int quality : {1, 20, 50, 76, 90, 100}) {
        SCOPED_TRACE(quality);
        const std::vector<std::uint8_t> file = Encode(picture, quality);
        // The temporary stream is closed at the end of the statement, so identify finds a complete
        // file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        FILE* pipe =
            popen(("identify -format '%Q %x %[jpeg:sampling-factor]' '" + path + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char answer[128] = {};
        // Reading one byte less than the buffer holds keeps the zero at its end.
        const std::size_t got = std::fread(answer, 1, sizeof(answer) - 1, pipe);
        // The exit status is nonzero when the shell cannot find the program.
        ASSERT_EQ(pclose(pipe), 0) << "identify (ImageMagick) must be installed";
        const std::string expected =
            std::to_string(quality) + " 96 " + (quality >= 90 ? "1x1,1x1,1x1" : "2x2,1x1,1x1");
        EXPECT_EQ(std::string(answer, got), expected);
    }
    std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace Glimtak
