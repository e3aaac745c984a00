// Blackening what no monitor shows, on layouts with monitors left of and above the primary.

#include "imaging/monitor_cover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Glimtak {
namespace {

// Primary 1920x1080 at the origin, 1280x1024 on its left, 1600x900 above it: the virtual screen
// is (-1280,-900)-(1920,1080) with gaps above the left monitor, beside the upper one and below
// the left one.
const std::vector<MonitorBox> kThreeMonitors = {
    {0, 0, 1920, 1080}, {-1280, 0, 0, 1024}, {320, -900, 1920, 0}};

bool Covered(int x, int y, const std::vector<MonitorBox>& monitors) {
    for (const MonitorBox& m : monitors) {
        if (x >= m.left && x < m.right && y >= m.top && y < m.bottom)
            return true;
    }
    return false;
}

// An image of the rectangle whose every pixel holds a colour of its own, blackened, then
// checked pixel by pixel: black where no monitor is, untouched elsewhere.
std::string CheckBlackening(int left, int top, int width, int height,
                            const std::vector<MonitorBox>& monitors) {
    const int stride = width * 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * height);
    auto painted = [](int x, int y, int channel) {
        return static_cast<std::uint8_t>(1 + ((x * 7 + y * 13 + channel * 29) % 250));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c)
                bits[static_cast<std::size_t>(y) * stride + x * 4 + c] = painted(x, y, c);
        }
    }
    BlackenUncoveredPixels(bits.data(), width, height, stride, left, top, monitors);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = &bits[static_cast<std::size_t>(y) * stride + x * 4];
            const bool covered = Covered(left + x, top + y, monitors);
            for (int c = 0; c < 4; ++c) {
                const int want = covered ? painted(x, y, c) : (c == 3 ? 255 : 0);
                if (pixel[c] != want) {
                    return "screen pixel " + std::to_string(left + x) + "," +
                           std::to_string(top + y) + (covered ? " (covered)" : " (uncovered)") +
                           " channel " + std::to_string(c) + " is " + std::to_string(pixel[c]) +
                           ", want " + std::to_string(want);
                }
            }
        }
    }
    return "";
}

TEST(MonitorCover, BlackensExactlyWhatNoMonitorShows) {
    // The image's screen rectangle: its top-left corner and its size.
    struct Area {
        int left, top, width, height;
    };
    const std::vector<MonitorBox> threeMonitors = {
        {0, 0, 192, 108}, {-128, 0, 0, 102}, {32, -90, 192, 0}};
    const struct {
        const char* name;
        Area area;
        std::vector<MonitorBox> monitors;
    } cases[] = {
        // The three-monitor layout scaled down by ten: the same shape, fewer pixels to check.
        {"three monitors, whole virtual screen", {-128, -90, 320, 198}, threeMonitors},
        {"a region across the gap above the left monitor", {-20, -10, 60, 30}, threeMonitors},
        {"a region inside one monitor stays as it is", {5, 5, 40, 30}, {{0, 0, 192, 108}}},
        {"touching monitors leave no seam", {0, 0, 40, 10}, {{0, 0, 20, 10}, {20, 0, 40, 10}}},
        {"overlapping (mirrored) monitors", {0, 0, 30, 12}, {{0, 0, 20, 10}, {5, 2, 25, 12}}},
        {"a region entirely off every monitor", {300, 300, 16, 8}, {{0, 0, 192, 108}}},
        {"no monitors: nothing is shown", {0, 0, 8, 8}, {}},
        {"one-pixel monitors and gaps",
         {0, 0, 7, 3},
         {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 1, 5, 2}, {6, 2, 7, 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckBlackening(c.area.left, c.area.top, c.area.width, c.area.height, c.monitors),
                  "")
            << c.name;
    }
}

TEST(MonitorCover, TellsWhetherARectangleIsShownWhole) {
    const struct {
        const char* name;
        int left, top, right, bottom;
        bool covered;
    } cases[] = {
        {"the primary", 0, 0, 1920, 1080, true},
        {"across the left boundary", -100, 100, 100, 200, true},
        {"into the gap above the left monitor", -100, -1, 100, 200, false},
        {"below the left monitor's bottom", -100, 1000, -50, 1030, false},
        {"the whole virtual screen", -1280, -900, 1920, 1080, false},
        {"the upper monitor down into the primary", 400, -500, 1900, 500, true},
        {"one pixel right of everything", 1920, 0, 1921, 1, false},
        {"an empty rectangle", 5000, 5000, 5000, 5000, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MonitorsCoverRect(c.left, c.top, c.right, c.bottom, kThreeMonitors), c.covered)
            << c.name;
    }
    EXPECT_FALSE(MonitorsCoverRect(0, 0, 10, 10, {}));
    // Far-apart int values do not overflow the span arithmetic.
    EXPECT_FALSE(MonitorsCoverRect(-2147483647, 0, 2147483647, 1, kThreeMonitors));
    EXPECT_TRUE(
        MonitorsCoverRect(0, 0, 10, 10, {{-2147483647, -2147483647, 2147483647, 2147483647}}));
}

}  // namespace
}  // namespace Glimtak
