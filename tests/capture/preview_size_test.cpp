/*
 * Checks that ComputePreviewSize shrinks large pictures to fit 1400 by 900 in proportion and
 * leaves smaller ones as they are.
 */
#include "engine/preview_size.h"

#include <gtest/gtest.h>

namespace Glimtak {
namespace {

TEST(PreviewSize, FitsIn1400By900) {
    // The shorter side rounds to nearest but stays at least 1: 3840x2160 gives 2160 * 1400 / 3840
    // = 787.5, so 788; 1x5000 gives width 0.18, so 1.
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {1400, 900, 1400, 900}, {1401, 900, 1400, 899}, {3840, 2160, 1400, 788},
        {1000, 3000, 300, 900}, {1, 5000, 1, 900},      {1, 1, 1, 1},
        {32768, 1, 1400, 1},    {640, 480, 640, 480},   {1920, 1080, 1400, 788},
    };
    for (const auto& c : cases) {
        const PreviewSize size = ComputePreviewSize(c.width, c.height);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace Glimtak
