// Editing a dragged selection before it is taken: grabbing, moving and resizing it by pointer and
// keys, the selection bar and the hint line, and the magnifier's read-out beside its box.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "imaging/overlay_layout.h"
#include "imaging/region_edit.h"

namespace Glimtak {
namespace {

// Rectangles in these tests are half-open: right and bottom lie one past the last pixel. A whole
// screen is {0, 0, 1920, 1080}, and a rectangle that ends at 42 does not overlap one that starts
// there.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::string Show(const PixelRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Corners win over edges, and edges over the inside. With a reach of 6, (306, 206) still grabs the
// bottom-right corner and (307, 206) grabs nothing; inwards, (107, 107) is 7 from both edges and
// so moves the selection instead.
TEST(SelectionEdit, WhatAPressGrabs) {
    const PixelRect s = {100, 100, 300, 200};
    const int reach = HandleReach(96);
    const struct {
        PixelPoint at;
        SelectionPart part;
    } cases[] = {
        {{100, 100}, SelectionPart::TopLeft},
        {{95, 95}, SelectionPart::TopLeft},
        {{305, 94}, SelectionPart::TopRight},
        {{100, 200}, SelectionPart::BottomLeft},
        {{306, 206}, SelectionPart::BottomRight},
        {{307, 206}, SelectionPart::None},  // just beyond the reach
        {{96, 150}, SelectionPart::Left},
        {{200, 104}, SelectionPart::Top},
        {{303, 150}, SelectionPart::Right},
        {{200, 196}, SelectionPart::Bottom},
        {{200, 150}, SelectionPart::Inside},
        {{107, 107}, SelectionPart::Inside},
        {{50, 150}, SelectionPart::None},
        {{200, 250}, SelectionPart::None},
        {{200, 40}, SelectionPart::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitSelectionPart(s, c.at, reach), c.part) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(reach, 6);
    EXPECT_EQ(HandleReach(192), 12);
    // The 6 pixels of 96 DPI would shrink to 1.5 at 24 DPI, so the floor of 4 applies.
    EXPECT_EQ(HandleReach(24), 4) << "never below 4";
    // The point is within reach of all four corners of this 3 by 2 selection, and the top left one
    // wins.
    EXPECT_EQ(HitSelectionPart({10, 10, 13, 12}, {11, 11}, reach), SelectionPart::TopLeft)
        << "a tiny selection is still resizable";
    EXPECT_EQ(HitSelectionPart({}, {0, 0}, reach), SelectionPart::None);

    PixelPoint centers[kHandleCount];
    SelectionHandleCenters(s, centers);
    // The four corners come first, then the middles of the left, top, right and bottom edges. The
    // centres lie on the right and bottom values themselves, 300 and 200, not on the last pixel
    // inside.
    const PixelPoint expected[kHandleCount] = {{100, 100}, {300, 100}, {100, 200}, {300, 200},
                                               {100, 150}, {200, 100}, {300, 150}, {200, 200}};
    for (int i = 0; i < kHandleCount; ++i) {
        EXPECT_EQ(centers[i].x, expected[i].x) << i;
        EXPECT_EQ(centers[i].y, expected[i].y) << i;
        // Ties the handle positions to the grabbing: a press on the centre of a handle must take
        // hold of a handle, not move the selection or miss it.
        EXPECT_NE(HitSelectionPart(s, centers[i], reach), SelectionPart::Inside) << i;
        EXPECT_NE(HitSelectionPart(s, centers[i], reach), SelectionPart::None) << i;
    }
}

// Each case drags the starting rectangle by a total offset. Inside moves it and keeps its size; an
// edge or corner moves just the sides it names, so the left edge ignores its dy of 99.
TEST(SelectionEdit, MovingAndResizingByPointer) {
    const PixelRect s = {100, 100, 300, 200};
    const PixelRect window = {400, 300, 900, 700};
    // A move by 97 puts the right edge at 397, 3 short of the window's left edge at 400, so the
    // whole selection shifts on to 200..400 and keeps its width. A resize snaps the dragged edge
    // alone: -93 takes the left edge to 7, which jumps to 0 while the right one stays at 300.
    const struct {
        const char* name;
        SelectionPart part;
        int dx;
        int dy;
        // A rectangle whose edges attract in addition to those of the screen; null when there is
        // none.
        const PixelRect* window;
        // How near an edge must come before it jumps, in pixels: with 8, an edge 7 away jumps and
        // one 9 away stays. -1 turns snapping off.
        int snap;
        PixelRect expected;
    } cases[] = {
        {"move", SelectionPart::Inside, 37, 21, nullptr, -1, {137, 121, 337, 221}},
        {"move stops at the left and top",
         SelectionPart::Inside,
         -500,
         -500,
         nullptr,
         -1,
         {0, 0, 200, 100}},
        {"move stops at the right and bottom",
         SelectionPart::Inside,
         5000,
         5000,
         nullptr,
         -1,
         {kWidth - 200, kHeight - 100, kWidth, kHeight}},
        {"hostile move",
         SelectionPart::Inside,
         INT_MAX,
         INT_MIN,
         nullptr,
         -1,
         {kWidth - 200, 0, kWidth, 100}},
        {"move snaps whole to the screen edge",
         SelectionPart::Inside,
         -95,
         0,
         nullptr,
         8,
         {0, 100, 200, 200}},
        {"move snaps to the nearer window edge",
         SelectionPart::Inside,
         97,
         0,
         &window,
         8,
         {200, 100, 400, 200}},
        {"Alt: no snapping", SelectionPart::Inside, -95, 0, nullptr, -1, {5, 100, 205, 200}},
        {"left edge", SelectionPart::Left, -30, 99, nullptr, -1, {70, 100, 300, 200}},
        {"top edge", SelectionPart::Top, 99, 40, nullptr, -1, {100, 140, 300, 200}},
        {"right edge", SelectionPart::Right, 25, -99, nullptr, -1, {100, 100, 325, 200}},
        {"bottom edge", SelectionPart::Bottom, 5, 33, nullptr, -1, {100, 100, 300, 233}},
        {"top-left corner", SelectionPart::TopLeft, -10, -20, nullptr, -1, {90, 80, 300, 200}},
        {"top-right corner", SelectionPart::TopRight, 10, -20, nullptr, -1, {100, 80, 310, 200}},
        {"bottom-left corner",
         SelectionPart::BottomLeft,
         -10,
         20,
         nullptr,
         -1,
         {90, 100, 300, 220}},
        {"bottom-right corner",
         SelectionPart::BottomRight,
         10,
         20,
         nullptr,
         -1,
         {100, 100, 310, 220}},
        {"left edge past the right one turns over",
         SelectionPart::Left,
         250,
         0,
         nullptr,
         -1,
         {300, 100, 350, 200}},
        {"corner past both opposite edges",
         SelectionPart::BottomRight,
         -250,
         -150,
         nullptr,
         -1,
         {50, 50, 100, 100}},
        {"onto the opposite edge keeps 1 pixel",
         SelectionPart::Right,
         -200,
         0,
         nullptr,
         -1,
         {100, 100, 101, 200}},
        {"resize is clamped to the screen",
         SelectionPart::TopLeft,
         -1000,
         -1000,
         nullptr,
         -1,
         {0, 0, 300, 200}},
        {"hostile resize",
         SelectionPart::BottomRight,
         INT_MAX,
         INT_MAX,
         nullptr,
         -1,
         {100, 100, kWidth, kHeight}},
        {"resized edge snaps to the screen",
         SelectionPart::Left,
         -93,
         0,
         nullptr,
         8,
         {0, 100, 300, 200}},
        {"resized edge snaps to the window",
         SelectionPart::BottomRight,
         105,
         93,
         &window,
         8,
         {100, 100, 400, 300}},
        {"resized edge 9 away stays",
         SelectionPart::Right,
         91,
         0,
         &window,
         8,
         {100, 100, 391, 200}},
        {"Alt: resized edge does not snap",
         SelectionPart::BottomRight,
         105,
         93,
         &window,
         -1,
         {100, 100, 405, 293}},
        {"nothing grabbed", SelectionPart::None, 10, 10, nullptr, 8, s},
    };
    // The left edge dragged by 250 lands at 350, past the right one at 300, and the sides swap to
    // 300..350. An edge dropped exactly on its opposite keeps one pixel, so the selection does not
    // become empty. The INT_MAX cases need the offset limited or widened before it is added,
    // because 100 + INT_MAX does not fit in an int.
    for (const auto& c : cases) {
        const PixelRect got =
            DragSelectionPart(s, c.part, c.dx, c.dy, kWidth, kHeight, c.window, c.snap);
        EXPECT_EQ(got, c.expected) << c.name << ": " << Show(got);
    }
    // The left edge, 1919 + 5, is held at 1920 and meets the right one. Opening the pixel to the
    // right would end at 1921, off the screen, so the left edge goes back to 1919.
    EXPECT_EQ(DragSelectionPart({kWidth - 1, 0, kWidth, 10}, SelectionPart::Left, 5, 0, kWidth,
                                kHeight, nullptr, -1),
              (PixelRect{kWidth - 1, 0, kWidth, 10}))
        << "at the screen's edge the 1 pixel opens inwards";
}

// Without Ctrl a key moves the selection; with Ctrl it moves the right or bottom edge while left
// and top stay fixed. The step is 1, or 10 with Shift.
TEST(SelectionEdit, ArrowKeys) {
    const PixelRect s = {100, 100, 300, 200};
    const struct {
        const char* name;
        ArrowKey key;
        bool shift;
        bool ctrl;
        PixelRect from;
        PixelRect expected;
    } cases[] = {
        {"left", ArrowKey::Left, false, false, s, {99, 100, 299, 200}},
        {"right", ArrowKey::Right, false, false, s, {101, 100, 301, 200}},
        {"up", ArrowKey::Up, false, false, s, {100, 99, 300, 199}},
        {"down", ArrowKey::Down, false, false, s, {100, 101, 300, 201}},
        {"shift moves 10", ArrowKey::Left, true, false, s, {90, 100, 290, 200}},
        {"shift down", ArrowKey::Down, true, false, s, {100, 110, 300, 210}},
        {"ctrl right widens", ArrowKey::Right, false, true, s, {100, 100, 301, 200}},
        {"ctrl left narrows", ArrowKey::Left, false, true, s, {100, 100, 299, 200}},
        {"ctrl down heightens", ArrowKey::Down, false, true, s, {100, 100, 300, 201}},
        {"ctrl up lowers", ArrowKey::Up, false, true, s, {100, 100, 300, 199}},
        {"ctrl shift by 10", ArrowKey::Right, true, true, s, {100, 100, 310, 200}},
        {"stops at the left edge", ArrowKey::Left, true, false, {4, 0, 50, 50}, {0, 0, 46, 50}},
        {"stops at the bottom edge",
         ArrowKey::Down,
         true,
         false,
         {0, kHeight - 3, 50, kHeight - 1},
         {0, kHeight - 2, 50, kHeight}},
        {"never narrower than 1", ArrowKey::Left, true, true, {10, 10, 15, 20}, {10, 10, 11, 20}},
        {"never wider than the screen",
         ArrowKey::Right,
         true,
         true,
         {10, 10, kWidth - 4, 20},
         {10, 10, kWidth, 20}},
        {"never lower than 1", ArrowKey::Up, true, true, {10, 10, 15, 13}, {10, 10, 15, 11}},
    };
    for (const auto& c : cases) {
        // A move at the screen's edge is shortened, not squeezed: from left 4, a step of 10 moves
        // by 4 and the width stays 46. A resize stops at 1 pixel or at the screen: a width of 5
        // less 10 gives 1, and a right edge at 1916 plus 10 gives 1920.
        const PixelRect got = NudgeSelection(c.from, c.key, c.shift, c.ctrl, kWidth, kHeight);
        EXPECT_EQ(got, c.expected) << c.name << ": " << Show(got);
    }
}

// The bar goes below the selection, else above it, else inside at its bottom, and is then kept
// within the area sideways. For a selection that ends at 1060, a bar below would end at 1060 + 6 +
// 28 = 1094, past 1080, so it goes above, at 266..294.
TEST(SelectionEdit, BarBesideTheSelection) {
    const PixelRect screen = {0, 0, kWidth, kHeight};
    // At 96 DPI: 6 padding and 6 gap; the size text 80 + 12 wide, buttons 28 + 20 wide, 16 high.
    const int barWidth = 92 + 3 * 48;
    const int barHeight = 28;
    const struct {
        const char* name;
        PixelRect selection;
        // The monitor that must hold the bar. Its edges can be negative, so 0 is not a limit by
        // itself: right-aligned at -1100, the 236-wide bar would start at -1336 and is moved to
        // -1280.
        PixelRect area;
        PixelRect expectedBar;
    } cases[] = {
        {"below, right-aligned",
         {400, 300, 900, 600},
         screen,
         {900 - barWidth, 606, 900, 606 + barHeight}},
        {"above near the bottom",
         {400, 300, 900, kHeight - 20},
         screen,
         {900 - barWidth, 300 - 6 - barHeight, 900, 294}},
        {"inside when the selection fills the height",
         {400, 0, 900, kHeight},
         screen,
         {900 - barWidth, kHeight - 6 - barHeight, 900, kHeight - 6}},
        {"kept on screen at the left",
         {0, 300, 100, 400},
         screen,
         {0, 406, barWidth, 406 + barHeight}},
        {"kept on screen at the right",
         {1000, 300, kWidth + 50, 400},
         screen,
         {kWidth - barWidth, 406, kWidth, 406 + barHeight}},
        {"on a monitor left of the primary",
         {-1200, 100, -1100, 200},
         {-1280, 0, 0, 1024},
         {-1280, 206, -1280 + barWidth, 206 + barHeight}},
        {"on a monitor above, with negative coordinates: no room below",
         {300, -800, 500, -10},
         {0, -900, 1600, 0},
         {500 - barWidth, -800 - 6 - barHeight, 500, -806}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionBarLayout layout = PlaceSelectionBar(c.selection, 80, 28, 16, 96, c.area);
        EXPECT_EQ(layout.bar, c.expectedBar) << Show(layout.bar);
        EXPECT_GE(layout.bar.left, c.area.left);
        EXPECT_LE(layout.bar.right, c.area.right);
        EXPECT_GE(layout.bar.top, c.area.top);
        EXPECT_LE(layout.bar.bottom, c.area.bottom);
        // The buttons fill the bar's right part side by side, each found by BarButtonAt.
        EXPECT_EQ(layout.buttons[kBarButtonCount - 1].right, layout.bar.right);
        for (int i = 0; i < kBarButtonCount; ++i) {
            const PixelRect& b = layout.buttons[i];
            EXPECT_EQ(b.right - b.left, 48);
            if (i > 0) {
                // As the last button ends at the bar's right edge, this chain leaves no gap
                // between buttons where a press would hit nothing.
                EXPECT_EQ(b.left, layout.buttons[i - 1].right);
            }
            // The index is cast to the enum, so the order of the buttons in the layout has to
            // follow the values of BarButton.
            EXPECT_EQ(BarButtonAt(layout, {b.left, b.top}), static_cast<BarButton>(i));
            EXPECT_EQ(BarButtonAt(layout, {b.right - 1, b.bottom - 1}), static_cast<BarButton>(i));
        }
        EXPECT_EQ(BarButtonAt(layout, {layout.sizeText.left, layout.sizeText.top}),
                  BarButton::None);
        // The bar's right and bottom values are already outside it, while right - 1 and bottom - 1
        // above still hit a button.
        EXPECT_EQ(BarButtonAt(layout, {layout.bar.right, layout.bar.top}), BarButton::None);
        EXPECT_EQ(BarButtonAt(layout, {layout.bar.left, layout.bar.bottom}), BarButton::None);
    }
    const SelectionBarLayout scaled =
        PlaceSelectionBar({400, 300, 900, 600}, 160, 56, 32, 192, screen);
    // Text sizes are passed in already scaled; padding and gap double to 12 at 192 DPI. That gives
    // a height of 32 + 2 * 12, and a top of 600 + 12 = 612.
    EXPECT_EQ(scaled.bar.bottom - scaled.bar.top, 32 + 24) << "padding follows the scale";
    EXPECT_EQ(scaled.bar.top, 612);
}

// The hint takes a place that overlaps none of the given rectangles: top centre first, bottom
// centre next, then the corners. It keeps 12 pixels from the screen's edges at 96 DPI, and
// centring gives (1920 - 600) / 2 = 660.
TEST(SelectionEdit, HintKeepsClear) {
    const PixelRect screen = {0, 0, kWidth, kHeight};
    const int w = 600;
    const int h = 30;
    const PixelRect top = {660, 12, 1260, 42};
    const PixelRect bottom = {660, kHeight - 42, 1260, kHeight - 12};
    const struct {
        const char* name;
        // Areas the hint must not cover, such as the selection and the pointer. In the
        // bottom-right case the second one ends at 1300 and the hint starts at 1920 - 12 - 600 =
        // 1308, so it is clear by 8 pixels.
        std::vector<PixelRect> avoid;
        PixelRect expected;
    } cases[] = {
        {"nothing in the way: top centre", {}, top},
        {"selection under the top: bottom centre", {{500, 0, 1500, 300}}, bottom},
        {"pointer at the top, selection at the bottom: top left corner",
         {{900, 0, 960, 60}, {700, 900, 1000, kHeight}},
         {12, 12, 612, 42}},
        {"only the bottom right is clear",
         {{0, 0, kWidth, 500}, {0, 500, 1300, kHeight}},
         {kWidth - 12 - w, kHeight - 42, kWidth - 12, kHeight - 12}},
        {"a whole-screen selection hides it", {{0, 0, kWidth, kHeight}}, {}},
        {"touching is not covering", {{0, 42, kWidth, kHeight - 42}}, top},
    };
    for (const auto& c : cases) {
        const PixelRect got = PlaceHint(w, h, screen, c.avoid.data(), c.avoid.size(), 96);
        EXPECT_EQ(got, c.expected) << c.name << ": " << Show(got);
        for (const PixelRect& a : c.avoid)
            EXPECT_FALSE(RectsOverlap(got, a)) << c.name;
    }
    const PixelRect monitor = {-1280, -100, 0, 924};
    // Centring is relative to the monitor: (1280 - 600) / 2 = 340 from its left edge, and 12 below
    // its top at -100.
    EXPECT_EQ(PlaceHint(w, h, monitor, nullptr, 0, 96),
              (PixelRect{-1280 + 340, -88, -1280 + 940, -58}))
        << "on the monitor given, with negative coordinates";
    EXPECT_TRUE(IsEmptyRect(PlaceHint(2000, h, screen, nullptr, 0, 96)))
        << "wider than the monitor: left out, not cut";
}

TEST(SelectionEdit, Texts) {
    char text[32];
    // Red sits in the lowest byte: 0x000080FF holds FF, 80 and 00 from low to high, and they print
    // in that order. The result counts the characters without the terminator.
    EXPECT_EQ(FormatHexColor(text, sizeof(text), 0x000080FF), 7);
    EXPECT_STREQ(text, "#FF8000");
    FormatHexColor(text, sizeof(text), 0x00123456);
    EXPECT_STREQ(text, "#563412");
    // The high byte is ignored, so -1 prints as white with six digits, not eight.
    FormatHexColor(text, sizeof(text), -1);
    EXPECT_STREQ(text, "#FFFFFF");
    // One byte short: the seven characters need an eighth for the terminator.
    char small[7];
    EXPECT_EQ(FormatHexColor(small, sizeof(small), 0), -1) << "a cut colour is refused";
    // Width is right minus left, so a negative left adds to it: 1820 - (-100) = 1920. The sign
    // between the numbers is the UTF-8 multiplication sign, not the letter x.
    FormatSelectionSize(text, sizeof(text), {-100, 5, 1820, 1085});
    EXPECT_STREQ(text, "1920 \xC3\x97 1080");
}

// The read-out beside the magnifier box: never over it, level with one of its sides, on the
// screen, and never over the pointer, for the pointer near every edge and corner, at every scale
// and for read-outs of several sizes.
TEST(MagnifierReadout, BesideTheBoxEverywhere) {
    const struct {
        int width;
        int height;
        std::vector<int> dpis;
    } screens[] = {{1920, 1080, {96, 120, 144, 192}},
                   {3200, 1980, {96, 144, 192}},
                   {3840, 2160, {192}},
                   {1280, 1024, {96, 120, 144}},
                   {1024, 768, {96, 120}}};
    // Read-outs as wide as short and long coordinates and colours make them, at 96 DPI.
    const struct {
        int width;
        int height;
    } readouts[] = {{250, 28}, {320, 30}, {420, 44}};
    // Thirteen pairs of screen and scale, three read-out sizes and 100 pointer places make 3,900
    // layouts. ASSERT ends the test at the first bad one, and its message names the combination,
    // instead of printing thousands of failures.
    for (const auto& screen : screens) {
        const int W = screen.width;
        const int H = screen.height;
        // The values crowd towards both ends, where the group has no room on one side of the
        // pointer and must change sides.
        const int xs[] = {0, 1, 3, 30, 150, W / 2, W - 200, W - 30, W - 2, W - 1};
        const int ys[] = {0, 1, 3, 30, 150, H / 2, H - 200, H - 30, H - 2, H - 1};
        for (const int dpi : screen.dpis) {
            for (const auto& size : readouts) {
                // PlaceMagnifier takes the read-out in real pixels, so the sizes given for 96 DPI
                // are scaled first: 250 becomes 375 at 144 DPI.
                const struct {
                    int width;
                    int height;
                } readout = {MulDivRounded(size.width, dpi, 96),
                             MulDivRounded(size.height, dpi, 96)};
                for (const int x : xs) {
                    for (const int y : ys) {
                        const MagnifierLayout m =
                            PlaceMagnifier({x, y}, W, H, dpi, readout.width, readout.height);
                        const std::string where = std::to_string(W) + "x" + std::to_string(H) +
                                                  " dpi " + std::to_string(dpi) + " read-out " +
                                                  std::to_string(readout.width) + " at " +
                                                  std::to_string(x) + "," + std::to_string(y);
                        const PixelRect& box = m.box;
                        const PixelRect& r = m.readout;
                        ASSERT_EQ(r.right - r.left, readout.width) << where;
                        ASSERT_EQ(r.bottom - r.top, readout.height) << where;
                        ASSERT_FALSE(RectsOverlap(box, r))
                            << where << " box " << Show(box) << " read-out " << Show(r);
                        // The gap grows with the scale, from 4 at 96 DPI to 8 at 192, and has a
                        // floor of 2.
                        const int gap = std::max(MulDivRounded(4, dpi, 96), 2);
                        const bool below = r.top == box.bottom + gap;
                        const bool above = r.bottom == box.top - gap;
                        // The right height alone would also accept a read-out far off to one side.
                        // Sharing at least one column with the box makes it truly above or below.
                        const bool sharesColumns = r.left < box.right && box.left < r.right;
                        ASSERT_TRUE((below || above) && sharesColumns)
                            << where << " box " << Show(box) << " read-out " << Show(r);
                        // Both parts must keep 4 pixels from each screen edge, and this margin is
                        // the same at each scale.
                        for (const PixelRect& part : {box, r}) {
                            ASSERT_GE(part.left, 4) << where << " " << Show(part);
                            ASSERT_GE(part.top, 4) << where << " " << Show(part);
                            ASSERT_LE(part.right, W - 4) << where << " " << Show(part);
                            ASSERT_LE(part.bottom, H - 4) << where << " " << Show(part);
                            ASSERT_FALSE(x >= part.left && x < part.right && y >= part.top &&
                                         y < part.bottom)
                                << where << " covers the pointer: " << Show(part);
                        }
                    }
                }
            }
        }
    }
}

TEST(MagnifierReadout, ScreenTooShortForTheGroup) {
    // A 160 x 120 box and a 30-high read-out fit neither above nor below the pointer on a
    // 200-pixel screen: the group goes beside the pointer, the read-out still under the box.
    const struct {
        const char* name;
        PixelPoint mouse;
        int width;
        PixelRect box;
        PixelRect readout;
    } cases[] = {
        {"right of the pointer", {100, 100}, 900, {124, 23, 284, 143}, {124, 147, 424, 177}},
        {"left of the pointer near the right edge",
         {800, 100},
         900,
         {616, 23, 776, 143},
         {476, 147, 776, 177}},
        {"no room on either side: level with the box",
         {200, 100},
         420,
         {16, 23, 176, 143},
         {180, 23, 480, 53}},
    };
    for (const auto& c : cases) {
        // The group is 120 + 4 + 30 = 154 high, and a top of 23 centres it on 200 pixels. At x =
        // 100 the box starts 24 to the right, at 124. At x = 800 a read-out 300 wide from 824
        // would pass 900, so both parts end at 776, 24 left of the pointer. With a width of 420
        // neither side has room for the read-out under the box, so it starts 4 after the box's
        // right edge, level with its top.
        const MagnifierLayout m = PlaceMagnifier(c.mouse, c.width, 200, 96, 300, 30);
        EXPECT_EQ(m.box, c.box) << c.name << ": " << Show(m.box);
        EXPECT_EQ(m.readout, c.readout) << c.name << ": " << Show(m.readout);
        // Checked apart from the expected values, so a mistake made when editing the table cannot
        // let the two parts overlap.
        EXPECT_FALSE(RectsOverlap(m.box, m.readout)) << c.name;
    }
}

}  // namespace
}  // namespace Glimtak
