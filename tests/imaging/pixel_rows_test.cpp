// Crop clipping and row copies on plain buffers.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "imaging/pixel_rows.h"

namespace Glimtak {
namespace {

// Checks the arithmetic that fits a crop rectangle to a picture, and the row copies that follow
// it. ClipCropArea yields a CropSpan saying where to read, where to write and how much, and
// CopyPixelRows obeys it. The buffers hold known bytes, so a wrong offset or stride shows up as a
// particular wrong value.
TEST(PixelRows, ClipTable) {
    const struct {
        const char* name;
        int x, y, width, height;
        CropSpan expected;
    } cases[] = {
        {"inside", 2, 3, 4, 5, {2, 3, 0, 0, 4, 5}},
        {"left edge", -3, 0, 5, 2, {0, 0, 3, 0, 2, 2}},
        {"bottom right", 8, 8, 5, 5, {8, 8, 0, 0, 2, 2}},
        {"covering", -1, -1, 12, 12, {0, 0, 1, 1, 10, 10}},
        {"outside right", 10, 0, 3, 3, {0, 0, 0, 0, 0, 0}},
        {"outside above", 0, -3, 3, 3, {0, 0, 0, 0, 0, 0}},
        {"huge offsets", INT_MAX, INT_MIN, INT_MAX, INT_MAX, {0, 0, 0, 0, 0, 0}},
        {"huge size", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, 0, 0, 0, 0}},
        {"empty", 0, 0, 0, 4, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is 10 by 10. In "left edge", x -3 and width 5 cover columns -3 to 1, so 2
        // columns remain, read from 0 and written from 3.
        const CropSpan span = ClipCropArea(10, 10, c.x, c.y, c.width, c.height);
        EXPECT_EQ(span.columns, c.expected.columns);
        EXPECT_EQ(span.rows, c.expected.rows);
        // With nothing left to copy the offsets have no effect, so only the zero counts are
        // compared.
        if (c.expected.columns > 0) {
            EXPECT_EQ(span.sourceLeft, c.expected.sourceLeft);
            EXPECT_EQ(span.sourceTop, c.expected.sourceTop);
            EXPECT_EQ(span.targetLeft, c.expected.targetLeft);
            EXPECT_EQ(span.targetTop, c.expected.targetTop);
        }
    }
}

TEST(PixelRows, CopyAndReverseRows) {
    std::vector<std::uint8_t> source(3 * 2 * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> target(4 * 3 * 4, 0xEE);
    // A 4x3 crop at x -1 of a 3x2 picture leaves 3 columns and 2 rows, written from target column
    // 1.
    const CropSpan span = ClipCropArea(3, 2, -1, 0, 4, 3);
    CopyPixelRows(source.data(), 12, target.data(), 16, span);
    EXPECT_EQ(target[0], 0xEE) << "column 0 lies left of the source";
    EXPECT_EQ(target[4], 0);
    EXPECT_EQ(target[16 + 4], 12) << "second row";
    EXPECT_EQ(target[32 + 4], 0xEE) << "third row lies below the source";

    std::vector<std::uint8_t> reversed(source.size());
    CopyRowsBottomUp(source.data(), 3, 2, 12, reversed.data());
    EXPECT_EQ(reversed[0], 12);
    EXPECT_EQ(reversed[12], 0);

    FillOpaqueAlpha(target.data(), 2);
    EXPECT_EQ(target[3], 255);
    EXPECT_EQ(target[7], 255);
    // Target pixel 2 holds source pixel 1, bytes 4 to 7, so its alpha is still the copied 7.
    EXPECT_EQ(target[11], 7) << "only two pixels";

    const std::uint8_t pixel[4] = {0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(PixelToColorValue(pixel), 0x00102030);
}

}  // namespace
}  // namespace Glimtak
