// Spare full-size buffers: reused at the same size, released on a size change and on clear.

#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/pixel_image_pool.h"

namespace Glimtak {
namespace {

// Drives a pool through Take and Give and judges it by what shows outside: the spare count, the
// pixel pointer and marker bytes written into buffers. Take fills the caller's image and Give
// empties it, so a marker that survives or vanishes tells a reused buffer from a new one. Each
// test builds its own pool, so no spares carry over.
TEST(PixelImagePool, SameSizeHandsBackTheSameBuffer) {
    PixelImagePool pool;
    PixelImage image;
    ASSERT_TRUE(pool.Take(64, 48, image));
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.bits[0], 0) << "a new buffer starts zeroed";
    image.bits[0] = 77;
    // Copied before Give, which empties the image and would leave no pointer to compare with.
    const std::uint8_t* first = image.bits;
    pool.Give(image);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(pool.SpareCount(), 1);

    PixelImage again;
    ASSERT_TRUE(pool.Take(64, 48, again));
    EXPECT_EQ(again.bits, first);
    EXPECT_EQ(again.bits[0], 77) << "a spare is handed over as it is";
    EXPECT_NE(again.dc, nullptr);
    EXPECT_EQ(pool.SpareCount(), 0);
    pool.Give(again);
}

TEST(PixelImagePool, KeepsAtMostThreeSpares) {
    PixelImagePool pool;
    PixelImage images[5];
    for (PixelImage& image : images)
        ASSERT_TRUE(pool.Take(32, 32, image));
    for (PixelImage& image : images)
        pool.Give(image);
    EXPECT_EQ(pool.SpareCount(), PixelImagePool::kMaxSpares);
    for (const PixelImage& image : images)
        EXPECT_FALSE(image.IsValid()) << "given images are emptied, kept or not";
}

TEST(PixelImagePool, SizeChangeReleasesTheSpares) {
    PixelImagePool pool;
    PixelImage small;
    PixelImage other;
    ASSERT_TRUE(pool.Take(64, 48, small));
    ASSERT_TRUE(pool.Take(64, 48, other));
    pool.Give(small);
    pool.Give(other);
    ASSERT_EQ(pool.SpareCount(), 2);

    PixelImage large;
    // The new size itself empties the pool: the count falls from 2 to 0 inside this Take, without
    // a Clear.
    ASSERT_TRUE(pool.Take(80, 60, large));
    EXPECT_EQ(pool.SpareCount(), 0) << "the old size's spares are released";
    EXPECT_EQ(large.width, 80);
    EXPECT_EQ(large.bits[0], 0);

    // An image of the old size that comes back late is released, not kept.
    PixelImage late;
    // Built without the pool, so Give has to decide by size, 64x48 against the 80x60 last taken.
    ASSERT_TRUE(late.Create(64, 48));
    pool.Give(late);
    EXPECT_EQ(pool.SpareCount(), 0);
    pool.Give(large);
    EXPECT_EQ(pool.SpareCount(), 1);
}

TEST(PixelImagePool, ClearReleasesEverySpare) {
    PixelImagePool pool;
    PixelImage image;
    ASSERT_TRUE(pool.Take(40, 30, image));
    image.bits[5] = 9;
    pool.Give(image);
    ASSERT_EQ(pool.SpareCount(), 1);
    pool.Clear();
    EXPECT_EQ(pool.SpareCount(), 0);
    ASSERT_TRUE(pool.Take(40, 30, image));
    EXPECT_EQ(image.bits[5], 0) << "after clear a fresh buffer is made";
}

TEST(PixelImagePool, BadSizesAndInvalidImages) {
    PixelImagePool pool;
    PixelImage image;
    EXPECT_FALSE(pool.Take(0, 10, image));
    // A height of 1 keeps the buffer near 131 KB, so the refusal comes from the width and not from
    // a lack of memory.
    EXPECT_FALSE(pool.Take(32769, 1, image));
    EXPECT_FALSE(image.IsValid());
    pool.Give(image);
    EXPECT_EQ(pool.SpareCount(), 0);
}

}  // namespace
}  // namespace Glimtak
