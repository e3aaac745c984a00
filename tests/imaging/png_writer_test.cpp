// Our PNG writer and its deflate, read back by a reader of our own that shares no code with them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/png_writer.h"
#include "imaging/zlib_writer.h"
#include "tests/support/png_reader.h"

namespace Glimtak {
namespace {

using Testing::ReadImage;
using Testing::ReadPng;

// Paints repeatable pictures, encodes them, decodes the result with the separate reader and
// compares the pixels byte for byte. Paint makes the input, Encode runs WritePng into a vector
// through a sink, and ReadPng gives back pixels and header fields. The ZlibWriter tests leave PNG
// out and feed bytes straight to the compressor in pieces of a chosen size. Size limits are tested
// too, because a valid file that is hardly compressed would still pass a round trip. A Picture
// owns its pixels and its view only points into them, so the picture must outlive the view.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
    BgraView View() const { return {bgra.data(), width, height, width * 4}; }
};

// Only Alpha gives alpha bytes other than 255, so it is the one content the round trip expects as
// PNG colour type 6 (with alpha) instead of 2.
enum class Content { Flat, Noise, Screen, Alpha, RepeatedRows };

// A linear congruential step that wraps at 32 bits, so a given seed yields the same bytes on each
// run. The low 8 bits are dropped because in such generators they repeat after short periods.
std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Pictures with the traits the encoder treats differently: runs, noise, text-like repeats,
// rows that copy the row above, and alpha that is not all opaque.
Picture Paint(int width, int height, Content content, std::uint32_t seed = 7) {
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture.bgra[(std::size_t(y) * width + x) * 4];
            const std::uint32_t r = Next(seed);
            switch (content) {
                case Content::Flat:
                    p[0] = 200, p[1] = 120, p[2] = 40;
                    break;
                case Content::Noise:
                    p[0] = std::uint8_t(r), p[1] = std::uint8_t(r >> 8),
                    p[2] = std::uint8_t(r >> 16);
                    break;
                case Content::Screen: {
                    // Ink covers 9 of every 14 lines and, on those, 4 of every 11 columns, shifted
                    // from line to line. At y 0, x 0 gives 0 and is ink, while x 1 gives 7 and is
                    // background.
                    const bool glyph = (y % 14) < 9 && ((x * 7 + (y % 14) * 3) % 11) < 4;
                    // A checkerboard of 160x90 tiles: even tiles are a flat light colour, odd ones
                    // carry a gradient in the first two channels.
                    const bool panel = (x / 160 + y / 90) % 2 == 0;
                    p[0] = glyph ? 30 : panel ? 245 : std::uint8_t(x);
                    p[1] = glyph ? 30 : panel ? 245 : std::uint8_t(y);
                    p[2] = glyph ? 30 : 250;
                    break;
                }
                case Content::Alpha:
                    p[0] = std::uint8_t(x * 5), p[1] = std::uint8_t(y * 3), p[2] = std::uint8_t(r);
                    break;
                case Content::RepeatedRows:
                    // The row enters only as y / 8, so rows 0 to 7 are identical and the first
                    // channel steps by one at row 8.
                    p[0] = std::uint8_t(x * 13 + (y / 8)), p[1] = std::uint8_t(x >> 1), p[2] = 9;
                    break;
            }
            // At the table's 123x77 the alpha runs from 0 to 198, so colours under fully clear
            // pixels must come back unchanged as well.
            p[3] = content == Content::Alpha ? std::uint8_t((x + y) % 256) : 255;
        }
    }
    return picture;
}

// Uses EXPECT because ASSERT needs a function returning void. After a failed write the caller gets
// whatever bytes had arrived.
std::vector<std::uint8_t> Encode(const Picture& picture) {
    std::vector<std::uint8_t> file;
    EXPECT_TRUE(WritePng(picture.View(), VectorSink(&file)));
    return file;
}

TEST(PngWriter, RoundTripTable) {
    const struct {
        const char* name;
        int width, height;
        Content content;
        int colorType;
    } cases[] = {
        {"one pixel", 1, 1, Content::Flat, 2},
        {"one column", 1, 300, Content::Noise, 2},
        {"one row", 2000, 1, Content::Screen, 2},
        {"odd flat", 17, 5, Content::Flat, 2},
        {"noise", 300, 200, Content::Noise, 2},
        {"screen", 640, 360, Content::Screen, 2},
        {"alpha", 123, 77, Content::Alpha, 6},
        // Over 192 KB of rows: the window slides and many blocks are written.
        {"repeated rows, large", 1500, 400, Content::RepeatedRows, 2},
        {"noise, large", 1024, 300, Content::Noise, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = Paint(c.width, c.height, c.content);
        const ReadImage read = ReadPng(Encode(picture));
        // Without a decoded picture the comparisons below mean nothing, so a failure here ends the
        // whole table.
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        EXPECT_EQ(read.colorType, c.colorType);
        // PNG stores whole pixels per metre: 96 dpi is 3779.53, and rounded to 3780 it reads back
        // as 96.012, hence the tolerance.
        EXPECT_NEAR(read.dpiX, 96.0, 0.05);
        EXPECT_TRUE(read.bgra == picture.bgra);
    }
}

TEST(PngWriter, StrideLongerThanARowIsHonoured) {
    const Picture picture = Paint(33, 20, Content::Screen);
    const int stride = 33 * 4 + 12;
    // Rows are 132 bytes of pixels in a stride of 144. A writer stepping by 132 would take the
    // 0xEE padding for pixels and fail the comparison.
    std::vector<std::uint8_t> padded(std::size_t(stride) * 20, 0xEE);
    for (int y = 0; y < 20; ++y)
        std::memcpy(&padded[std::size_t(y) * stride], &picture.bgra[std::size_t(y) * 33 * 4],
                    33 * 4);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WritePng({padded.data(), 33, 20, stride}, VectorSink(&file)));
    const ReadImage read = ReadPng(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.bgra == picture.bgra);
}

TEST(PngWriter, FlatScreensCompressFarAndNoiseDoesNotGrow) {
    const Picture flat = Paint(1920, 1080, Content::Flat);
    // The limit works out at 41472 bytes for about 6.2 MB of colour data.
    EXPECT_LT(Encode(flat).size(), 1920u * 1080 * 3 / 150) << "a flat screen is a few runs";
    const Picture noise = Paint(256, 256, Content::Noise);
    // Stored pixels plus one filter byte per row, with a small allowance for code tables.
    EXPECT_LT(Encode(noise).size(), 256u * 256 * 3 + 256 + 256u * 256 * 3 / 50);
}

TEST(PngWriter, RefusesBadImagesAndStopsWhenTheSinkFails) {
    const Picture picture = Paint(40, 30, Content::Noise);
    std::vector<std::uint8_t> file;
    EXPECT_FALSE(WritePng({nullptr, 4, 4, 16}, VectorSink(&file)));
    EXPECT_FALSE(WritePng({picture.bgra.data(), 0, 30, 160}, VectorSink(&file)));
    // One byte short of the 160 that 40 pixels need, so neighbouring rows would overlap.
    EXPECT_FALSE(WritePng({picture.bgra.data(), 40, 30, 159}, VectorSink(&file)));
    // The view claims far more than the 4800 bytes behind it, so the refusal has to come before
    // any pixel is read.
    EXPECT_FALSE(WritePng({picture.bgra.data(), 32769, 1, 32769 * 4}, VectorSink(&file)));
    // Covers all four refusals at once: none of them may have sent even the file signature to the
    // sink.
    EXPECT_TRUE(file.empty());

    // A sink that takes three pieces and then refuses, like a disk that fills up.
    struct Limited {
        int left = 3;
    } limited;
    const ByteSink refusing{&limited, [](void* context, const std::uint8_t*, std::size_t) {
                                // Yields true for 3, 2 and 1, then false on the fourth call and on
                                // those after it.
                                return static_cast<Limited*>(context)->left-- > 0;
                            }};
    EXPECT_FALSE(WritePng(picture.View(), refusing));
}

TEST(PngWriter, DamageIsCaughtByTheReader) {
    // The reader is the judge in every other test: make sure it can say no.
    std::vector<std::uint8_t> file = Encode(Paint(50, 50, Content::Screen));
    ASSERT_TRUE(ReadPng(file).ok);
    // One flipped bit halfway in. PNG protects each chunk with a CRC, so a reader that checks it
    // has to refuse the file.
    file[file.size() / 2] ^= 0x10;
    EXPECT_FALSE(ReadPng(file).ok);
}

// Splitting the input makes the writer carry its state from one call to the next. For empty data
// the loop never runs, so Finish alone must produce a valid stream. A pieceSize of 0 with data
// present would loop forever.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data, std::size_t pieceSize) {
    std::vector<std::uint8_t> out;
    ZlibWriter writer(&out);
    for (std::size_t at = 0; at < data.size(); at += pieceSize)
        writer.Write(data.data() + at, std::min(pieceSize, data.size() - at));
    writer.Finish();
    return out;
}

TEST(ZlibWriter, RoundTripTable) {
    std::uint32_t seed = 99;
    std::vector<std::uint8_t> random(300000);
    for (auto& byte : random)
        byte = std::uint8_t(Next(seed));
    // A block that comes back exactly 32768 bytes later: the longest distance deflate allows.
    std::vector<std::uint8_t> farRepeat(100000);
    for (std::size_t i = 0; i < farRepeat.size(); ++i)
        farRepeat[i] = i < 32768 ? std::uint8_t(Next(seed)) : farRepeat[i - 32768];
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        std::size_t piece;
    } cases[] = {
        {"empty", {}, 1},
        {"one byte", {42}, 1},
        {"long run", std::vector<std::uint8_t>(1 << 20, 0), 4096},
        {"random, byte by byte", std::vector<std::uint8_t>(random.begin(), random.begin() + 5000),
         1},
        {"random", random, 65536},
        {"random, one call", random, random.size()},
        {"far repeat", farRepeat, 777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> compressed = Deflate(c.data, c.piece);
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(
            Testing::InflateZlib(compressed.data(), compressed.size(), back, c.data.size()));
        EXPECT_TRUE(back == c.data);
    }
    // The first 32768 bytes are random and cannot shrink, so staying below 40000 means the other
    // 67232 were coded as copies.
    EXPECT_LT(Deflate(farRepeat, 4096).size(), 40000u) << "the far copy must be found";
}

TEST(ZlibWriter, CodeLengthsStayWithinTheLimitAndComplete) {
    // Fibonacci frequencies make the deepest possible Huffman tree.
    std::uint32_t frequency[30];
    // Unlimited, 30 such symbols would reach a depth of 29, so limits of 7 and 15 both force codes
    // to be shortened and the rest rebalanced.
    frequency[0] = frequency[1] = 1;
    for (int i = 2; i < 30; ++i)
        frequency[i] = frequency[i - 1] + frequency[i - 2];
    for (const int limit : {7, 15}) {
        std::uint8_t lengths[30];
        BuildCodeLengths(frequency, 30, limit, lengths);
        double kraft = 0;
        for (const std::uint8_t length : lengths) {
            EXPECT_GE(length, 1);
            EXPECT_LE(length, limit);
            kraft += 1.0 / double(1u << length);
        }
        // A prefix code is complete when the sum of 2^-length is exactly 1: more cannot be
        // decoded, less leaves codes unused. The terms are powers of two, so the double sum has no
        // rounding error.
        EXPECT_DOUBLE_EQ(kraft, 1.0);
        EXPECT_LE(lengths[29], lengths[0]) << "the most frequent symbol gets the shortest code";
    }
}

}  // namespace
}  // namespace Glimtak
