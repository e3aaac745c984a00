/*
 * Checks the pixel operations on 32-bit BGRA buffers in memory: mosaic, highlight and blur, plus
 * the helpers that turn a DPI or a blur strength into a size. A test of an operation fills a
 * TestImage, passes its View, which writes straight into the image's own bytes, and compares the
 * result with worked values or with a copy taken beforehand. Areas are left, top, right, bottom,
 * with right and bottom excluded. Where alpha starts at 0, a 255 afterwards shows that the pixel
 * was written.
 */
#include "imaging/annotation_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Glimtak {
namespace {

// A small image whose pixel (x, y) starts with distinct blue, green and red values.
struct TestImage {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;

    // The buffer is sized before the body runs, as Set writes through it. The casts keep the low
    // byte, so blue wraps: x = 37 gives 259, stored as 3.
    TestImage(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                    static_cast<std::uint8_t>(x + y), 0);
    }
    // Points into bytes without owning them, so the image must outlive the view. Rows are packed,
    // hence a stride of width * 4.
    BgraPixels View() { return {bytes.data(), width, height, width * 4}; }
    std::uint8_t* At(int x, int y) { return &bytes[(static_cast<std::size_t>(y) * width + x) * 4]; }
    void Set(int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
        std::uint8_t* p = At(x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = a;
    }
};

TEST(AnnotationPixels, ScaleForDpiRoundsToNearest) {
    // The result is value * dpi / 96 with halves rounded away from zero: 1 at 48 gives 0.5, so 1,
    // and -3 at 48 gives -1.5, so -2. A DPI of 0 leaves the value unchanged.
    const struct {
        int value, dpi, expected;
    } cases[] = {{14, 96, 14}, {14, 0, 14},  {20, 144, 30}, {1, 48, 1}, {1, 47, 0},
                 {3, 32, 1},   {-3, 48, -2}, {14, 192, 28}, {5, 115, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.expected) << c.value << "@" << c.dpi;
}

TEST(AnnotationPixels, MosaicCellsAreCutAtTheAreaEdges) {
    TestImage image(40, 40);
    // Copying duplicates the vector, so this keeps the pixels from before the mosaic, which works
    // in place.
    TestImage original = image;
    ApplyMosaic(image.View(), {5, 5, 30, 30}, 10);
    // Cells: x 5..15, 15..25, 25..30 and the same in y.
    const int edges[] = {5, 15, 25, 30};
    for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 3; ++cx) {
            unsigned sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = edges[cy]; y < edges[cy + 1]; ++y)
                for (int x = edges[cx]; x < edges[cx + 1]; ++x, ++count)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += original.At(x, y)[c];
            for (int y = edges[cy]; y < edges[cy + 1]; ++y) {
                for (int x = edges[cx]; x < edges[cx + 1]; ++x) {
                    // The average is cut down to a whole number, not rounded, and takes in colour
                    // channels only; alpha is set to 255 separately.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(image.At(x, y)[c], sum[c] / count) << x << "," << y;
                    ASSERT_EQ(image.At(x, y)[3], 255);
                }
            }
        }
    }
    // Outside the area nothing changed.
    EXPECT_EQ(0, memcmp(image.At(0, 0), original.At(0, 0), 4 * 5));
    // Starts at the excluded right edge and covers the last 10 pixels of row 29, the bottom row of
    // the area.
    EXPECT_EQ(0, memcmp(image.At(30, 29), original.At(30, 29), 4 * 10));
    EXPECT_EQ(0, memcmp(image.At(0, 30), original.At(0, 30), 4 * 40 * 10));
}

TEST(AnnotationPixels, HighlightBlendsAndClips) {
    TestImage image(8, 8);
    image.Set(0, 0, 255, 255, 255, 0);
    const TestImage original = image;
    // The colour is 0xRRGGBB and counts for a quarter: on white, green is (3 * 255 + 220) / 4 =
    // 246 and blue (3 * 255 + 0) / 4 = 191. Clipping leaves columns 0 to 2 over the full height.
    ApplyHighlight(image.View(), {-5, -5, 3, 100}, 0xFFDC00);
    EXPECT_EQ(image.At(0, 0)[2], 255);  // red
    EXPECT_EQ(image.At(0, 0)[1], 246);  // green
    EXPECT_EQ(image.At(0, 0)[0], 191);  // blue
    EXPECT_EQ(image.At(0, 0)[3], 255);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(image.At(2, y)[3], 255);
        EXPECT_EQ(image.At(3, y)[3], 0) << "column 3 lies outside the area";
    }
    // Areas that miss the image leave it alone.
    TestImage untouched = original;
    // Both areas only touch the image: one starts at the excluded column 8, the other ends at the
    // excluded 0.
    ApplyHighlight(untouched.View(), {8, 0, 20, 8}, 0xFFFFFF);
    ApplyMosaic(untouched.View(), {-10, -10, 0, 0}, 4);
    EXPECT_EQ(untouched.bytes, original.bytes);
}

TEST(AnnotationPixels, BlurCellGrowsWithStrength) {
    const struct {
        int strength, cell;
    } cases[] = {{-5, 4}, {0, 4}, {1, 4}, {2, 6}, {10, 22}, {20, 42}, {99, 42}};
    // The cell is 2 * strength + 2 with strength held to 1..20, so 10 gives 22 and 99 gives the
    // same 42 as 20.
    for (const auto& c : cases)
        EXPECT_EQ(BlurCellSize(c.strength), c.cell) << c.strength;
}

// Worked by hand from the steps in the header: the bytes the page's port must give too.
TEST(AnnotationPixels, BlurStepsGiveTheseExactBytes) {
    TestImage image(10, 2);
    for (int x = 0; x < 10; ++x) {
        const auto value = static_cast<std::uint8_t>(x < 6 ? 0 : 200);
        image.Set(x, 0, value, value, value, 0);
        image.Set(x, 1, 9, 9, 9, 0);
    }
    // Area x 1..9 of row 0, cell 4: cells [0,0,0,0] and [0,200,200,200] average 0 and 150;
    // the 1-2-1 pass gives 38 and 113, the bilinear taps then run between them.
    ApplyBlur(image.View(), {1, 0, 9, 1}, 1);
    // Cell centres lie 2 and 6 pixels into the area, and pixels beyond them keep the end value. At
    // x = 3, half a pixel past the first centre, the result is 38 + 75 * 0.5 / 4 = 47.
    const std::uint8_t expected[10] = {0, 38, 38, 47, 66, 85, 104, 113, 113, 200};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(image.At(x, 0)[0], expected[x]) << x;
        EXPECT_EQ(image.At(x, 0)[2], expected[x]) << x;
        EXPECT_EQ(image.At(x, 0)[3], (x >= 1 && x < 9) ? 255 : 0) << x;
        EXPECT_EQ(image.At(x, 1)[0], 9) << "row 1 lies outside the area";
    }
}

TEST(AnnotationPixels, BlurKeepsFlatAreasAndClipsToTheImage) {
    TestImage image(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image.Set(x, y, 10, 120, 250, 0);
    // This odd pixel lies just outside the area; if the blur sampled past its edges, the flat
    // colour nearby would change.
    image.Set(29, 19, 1, 2, 3, 4);
    TestImage original = image;
    ApplyBlur(image.View(), {-50, -50, 29, 19}, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (x == 29 || y == 19) {
                ASSERT_EQ(0, memcmp(image.At(x, y), original.At(x, y), 4)) << x << "," << y;
                continue;
            }
            ASSERT_EQ(image.At(x, y)[0], 10);
            ASSERT_EQ(image.At(x, y)[1], 120);
            ASSERT_EQ(image.At(x, y)[2], 250);
            ASSERT_EQ(image.At(x, y)[3], 255);
        }
    }
    TestImage untouched = original;
    ApplyBlur(untouched.View(), {30, 0, 60, 20}, 5);
    // Left equals right, so this area is empty although it lies inside the image.
    ApplyBlur(untouched.View(), {5, 5, 5, 15}, 5);
    EXPECT_EQ(untouched.bytes, original.bytes);
}

// Stripes one pixel apart are detail no blur strength may keep: after the blur neighbouring
// pixels differ by a few levels at most, where they differed by 255.
TEST(AnnotationPixels, BlurLeavesNoFineDetail) {
    for (int strength : {1, 7, 20}) {
        TestImage image(128, 96);
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 128; ++x) {
                // Gives a checkerboard of blocks 2 wide and 3 high, in black and white.
                const auto value = static_cast<std::uint8_t>(((x / 2 + y / 3) % 2) * 255);
                image.Set(x, y, value, value, value, 255);
            }
        }
        ApplyBlur(image.View(), {0, 0, 128, 96}, strength);
        // Tracks the largest green difference between horizontal neighbours; vertical steps are
        // not measured.
        int largestStep = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 1; x < 128; ++x)
                largestStep = std::max(largestStep, std::abs(image.At(x, y)[1] - image.At(x - 1, y)[1]));
        }
        EXPECT_LE(largestStep, 8) << "strength " << strength;
    }
}

}  // namespace
}  // namespace Glimtak
