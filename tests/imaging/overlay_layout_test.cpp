// Overlay geometry: gestures, snapping, and placement of the magnifier, read-out and label.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imaging/overlay_layout.h"

namespace Glimtak {
namespace {

// Feeds fixed numbers to the overlay's layout functions and compares the results exactly, so that
// a change in rounding, thresholds or flip rules shows without a window. Rectangles are half-open:
// right and bottom name the first column and row outside. The tests share nothing but a 1920 x
// 1080 screen size, so they can run in any order. Most expectations hold for 96 DPI, and several
// are repeated at 144, where sizes grow by half.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

TEST(OverlayLayout, MulDivRoundsLikeThePlatform) {
    EXPECT_EQ(MulDivRounded(8, 96, 96), 8);
    EXPECT_EQ(MulDivRounded(8, 144, 96), 12);
    EXPECT_EQ(MulDivRounded(8, 120, 96), 10);
    EXPECT_EQ(MulDivRounded(3, 1, 2), 2) << "halves round away from zero";
    EXPECT_EQ(MulDivRounded(-3, 1, 2), -2);
    // A zero divisor is answered with -1 rather than a division fault.
    EXPECT_EQ(MulDivRounded(5, 5, 0), -1);
    // INT_MAX x 2 does not fit in an int, so the product has to be formed in a wider type before
    // it is divided.
    EXPECT_EQ(MulDivRounded(INT_MAX, 2, 2), INT_MAX);
}

TEST(OverlayLayout, ClicksAndDrags) {
    // Two pixels on both axes still make a click; three on either axis, in either direction, make
    // a drag.
    EXPECT_TRUE(IsClickGesture({10, 10}, {12, 12}));
    EXPECT_TRUE(IsClickGesture({10, 10}, {8, 8}));
    EXPECT_FALSE(IsClickGesture({10, 10}, {13, 10})) << "3 x 0 is a drag";
    EXPECT_FALSE(IsClickGesture({10, 10}, {10, 7}));
    // The distance between these two points overflows an int, yet the gesture has to come out as a
    // drag.
    EXPECT_FALSE(IsClickGesture({INT_MIN, 0}, {INT_MAX, 0}));
    // A 3 x 0 gesture is a drag that encloses nothing, so passing the click test does not spare
    // the caller the empty check.
    EXPECT_TRUE(IsEmptyRect(SpanRect({10, 10}, {13, 10})));
    // The corners come in any order: x 50 and 5 are swapped, y 9 and 90 stay.
    EXPECT_EQ(SpanRect({50, 9}, {5, 90}), (PixelRect{5, 9, 50, 90}));
}

TEST(OverlayLayout, SnapDistanceFollowsDpi) {
    // 8 pixels scaled by dpi / 96. At 24 DPI that would be 2, which the floor lifts to 4.
    EXPECT_EQ(SnapDistance(96), 8);
    EXPECT_EQ(SnapDistance(144), 12);
    EXPECT_EQ(SnapDistance(24), 4) << "never below 4";
    EXPECT_EQ(SnapDistance(0), 4);
}

TEST(OverlayLayout, SnappingTable) {
    const PixelRect window = {300, 200, 700, 500};
    // The distance is inclusive: right edge 692 is exactly 8 from 700 and snaps, while 691 is 9
    // away and stays. In the 144 DPI row 12 snaps to 0 but 13 does not.
    const struct {
        const char* name;
        PixelRect selection;
        bool withWindow;
        int distance;
        PixelRect expected;
    } cases[] = {
        {"within 8 of every window edge", {307, 193, 692, 508}, true, 8, window},
        {"9 away stays", {309, 191, 691, 509}, true, 8, {309, 191, 691, 509}},
        {"no press window", {307, 193, 692, 508}, false, 8, {307, 193, 692, 508}},
        {"screen edges", {8, 6, 1912, 1075}, false, 8, {0, 0, kWidth, kHeight}},
        {"screen edges at 144 DPI", {12, 13, 1908, 1068}, false, 12, {0, 13, kWidth, kHeight}},
        {"clamped into the screen", {-50, -60, 2500, 3000}, false, 8, {0, 0, kWidth, kHeight}},
        {"window edge then screen edge", {3, 3, 100, 100}, true, 8, {0, 0, 100, 100}},
        {"hostile", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true, 8, {0, 0, kWidth, kHeight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect snapped = SnapSelection(c.selection, c.withWindow ? &window : nullptr,
                                                kWidth, kHeight, c.distance);
        EXPECT_EQ(snapped, c.expected)
            << snapped.left << "," << snapped.top << "," << snapped.right << "," << snapped.bottom;
    }
}

TEST(OverlayLayout, MagnifierPlacement) {
    // Room on the right and below.
    MagnifierLayout layout = PlaceMagnifier({500, 400}, kWidth, kHeight, 96);
    // The box starts half its width plus 24 right of the pointer, 500 + 80 + 24, and 24 below it,
    // 400 + 24.
    EXPECT_EQ(layout.box, (PixelRect{604, 424, 764, 544}));
    EXPECT_EQ(layout.source, (PixelRect{490, 393, 510, 408})) << "20 x 15, pointer at the centre";
    EXPECT_EQ(layout.zoomed, layout.box) << "160 x 120 shows 20 x 15 at 8 times";
    EXPECT_EQ(layout.crossCenter.x, 684);
    EXPECT_EQ(layout.crossCenter.y, 484);

    // Near the right edge it flips left; near the bottom it flips above.
    layout = PlaceMagnifier({1850, 1050}, kWidth, kHeight, 96);
    // On the right the box would end at 1850 + 104 + 160 = 2114, past 1920. Flipped, its right
    // edge lies 24 left of the pointer, without the half-width shift.
    EXPECT_EQ(layout.box.left, 1850 - 160 - 24);
    EXPECT_EQ(layout.box.top, 1050 - 120 - 24);

    // Near the top-left corner nothing comes closer than 4 pixels; the source is clipped and the
    // part off the screen stays black.
    layout = PlaceMagnifier({2, 1}, 200, 150, 96);
    EXPECT_GE(layout.box.left, 4);
    EXPECT_GE(layout.box.top, 4);
    // The unclipped source is {-8, -6, 12, 9}. Clipping removes 8 columns and 6 rows, so the
    // zoomed part starts 64 and 48 pixels into the box.
    EXPECT_EQ(layout.clippedSource, (PixelRect{0, 0, 12, 9}));
    EXPECT_EQ(layout.zoomed.left, layout.box.left + 8 * 8);
    EXPECT_EQ(layout.zoomed.top, layout.box.top + 6 * 8);
    EXPECT_EQ(layout.zoomed.right - layout.zoomed.left, 12 * 8);

    // At 144 DPI the box is 240 x 180 and shows 30 x 22 pixels.
    layout = PlaceMagnifier({500, 400}, kWidth, kHeight, 144);
    EXPECT_EQ(layout.box.right - layout.box.left, 240);
    EXPECT_EQ(layout.box.bottom - layout.box.top, 180);
    EXPECT_EQ(layout.source.right - layout.source.left, 30);
    // 180 / 8 is 22.5, cut down to whole source pixels.
    EXPECT_EQ(layout.source.bottom - layout.source.top, 22);

    layout = PlaceMagnifier({-500, -500}, kWidth, kHeight, 96);
    EXPECT_FALSE(layout.hasSource);
}

TEST(OverlayLayout, ReadoutText) {
    char text[256];
    // The low byte is red: 0x000080FF holds red 0xFF, green 0x80, blue 0.
    EXPECT_GT(FormatReadout(text, sizeof(text), {1280, -20}, ReadoutColorOf(0x000080FF)), 0);
    EXPECT_STREQ(text, "X:1280  Y:-20  RGB(255,128,0)  #FF8000");
    FormatReadout(text, sizeof(text), {0, 0}, ReadoutColorOf(-1));
    EXPECT_STREQ(text, "X:0  Y:0  RGB(255,255,255)  #FFFFFF") << "no pixel reads as white";
    char small[8];
    // Text that does not fit returns -1 but leaves a terminated prefix: seven characters and the
    // null fill the 8 bytes.
    EXPECT_EQ(FormatReadout(small, sizeof(small), {1, 2}, ReadoutColorOf(0)), -1);
    EXPECT_STREQ(small, "X:1  Y:");
}

TEST(OverlayLayout, SizeLabel) {
    char text[64];
    FormatSizeLabel(text, sizeof(text), {10, 20, 310, 220});
    EXPECT_STREQ(text, "300 x 200");
    SizeLabelPlacement below = PlaceSizeLabel({10, 20, 310, 220}, kHeight);
    EXPECT_EQ(below.x, 14);
    EXPECT_EQ(below.textY, 226);
    EXPECT_EQ(below.shadowY, 227);
    // Only 1080 - 1051 = 29 rows remain below, one short of 30, so the text goes 26 above the top
    // edge; x is held at 4 although the selection starts off the screen.
    SizeLabelPlacement above = PlaceSizeLabel({-20, 500, 310, 1051}, kHeight);
    EXPECT_EQ(above.x, 4);
    EXPECT_EQ(above.textY, 474);
    EXPECT_EQ(above.shadowY, 475);
    EXPECT_EQ(PlaceSizeLabel({0, 500, 10, 1050}, kHeight).textY, 1056) << "exactly 30 fits";
    EXPECT_EQ(LabelFontHeight(96), -12);
    EXPECT_EQ(LabelFontHeight(144), -18);
    EXPECT_EQ(LabelFontHeight(0), -12);
}

}  // namespace
}  // namespace Glimtak
