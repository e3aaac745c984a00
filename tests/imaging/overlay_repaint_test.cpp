// Which parts of the overlay a change repaints.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/overlay_repaint.h"

namespace Glimtak {
namespace {

// Checks the rectangle arithmetic that decides what a new overlay frame must redraw, from cutting
// one rectangle out of another to comparing the areas of two whole frames. Results are mostly
// judged by summed area and by whether single pixels are covered, so the order and shape of the
// pieces may change freely. The sum counts overlapping pieces twice; a correct sum together with
// correct coverage therefore also shows that the pieces do not overlap. The frame tests build a
// before and an after state and look at the difference.
long long Area(const std::vector<PixelRect>& rects) {
    long long total = 0;
    for (const PixelRect& r : rects)
        total += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return total;
}

// Right and bottom are excluded, so two pieces that share an edge do not both claim its pixels.
bool Covers(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    }
    return false;
}

TEST(OverlayRepaint, SubtractTable) {
    // The hole row expects 100 - 9 = 91. In the right-half row b sticks out of a on three sides,
    // and just the 5 x 10 overlap is removed.
    const struct {
        const char* name;
        PixelRect a, b;
        long long area;
    } cases[] = {
        {"disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, 100},
        {"inside", {0, 0, 10, 10}, {-5, -5, 20, 20}, 0},
        {"hole", {0, 0, 10, 10}, {3, 3, 6, 6}, 91},
        {"right half", {0, 0, 10, 10}, {5, -1, 11, 11}, 50},
        {"empty b", {0, 0, 4, 4}, {}, 16},
        {"empty a", {}, {0, 0, 4, 4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelRect> pieces = Subtract(c.a, c.b);
        // The sum alone could hide an overlap balanced by a gap; the pixel loop below rules that
        // out.
        EXPECT_EQ(Area(pieces), c.area);
        for (int y = c.a.top; y < c.a.bottom; ++y) {
            for (int x = c.a.left; x < c.a.right; ++x) {
                const bool inB = x >= c.b.left && x < c.b.right && y >= c.b.top && y < c.b.bottom;
                EXPECT_EQ(Covers(pieces, x, y), !inB) << x << "," << y;
            }
        }
    }
}

TEST(OverlayRepaint, OutlineBandsCoverTheRing) {
    PixelRect bands[4];
    // 2 is the depth inside the edge and 3 the depth outside: the ring runs from 10 - 3 = 7 to 50
    // + 3 = 53 across, around a hole from 12 to 48.
    OutlineBands({10, 10, 50, 30}, 2, 3, bands);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inRing =
                x >= 7 && x < 53 && y >= 7 && y < 33 && !(x >= 12 && x < 48 && y >= 12 && y < 28);
            // The pointer pair builds a vector from the four array elements.
            EXPECT_EQ(Covers({bands, bands + 4}, x, y), inRing) << x << "," << y;
        }
    }
    EXPECT_EQ(Area({bands, bands + 4}), 46LL * 26 - 36LL * 16) << "the bands do not overlap";
    // An empty rectangle must give empty bands; widening it by 3 would otherwise leave a small
    // ring at the origin.
    OutlineBands({}, 2, 3, bands);
    EXPECT_EQ(Area({bands, bands + 4}), 0);
}

// Both boxes hang at fixed offsets from the pointer, 164 x 124 and 272 x 32, so moving the pointer
// moves both by the same amount.
OverlayFrameAreas Pointer(int x, int y) {
    OverlayFrameAreas areas;
    areas.magnifier = {x + 100, y + 20, x + 264, y + 144};
    areas.readout = {x + 28, y + 28, x + 300, y + 60};
    return areas;
}

// The areas arrive by value, so the caller's frame is left as it was. The outline bands are
// derived from the same rectangle and cannot disagree with it.
OverlayFrameAreas WithUndimmed(OverlayFrameAreas areas, PixelRect rect) {
    areas.hasUndimmed = true;
    areas.undimmed = rect;
    OutlineBands(rect, 2, 4, areas.frame);
    return areas;
}

TEST(OverlayRepaint, APointerMoveTouchesOnlyTheOldAndNewMagnifierAndReadout) {
    const PixelRect window = {100, 100, 1900, 1000};
    const std::vector<PixelRect> areas = ChangedAreas(WithUndimmed(Pointer(500, 500), window),
                                                      WithUndimmed(Pointer(503, 501), window));
    EXPECT_EQ(areas.size(), 4u) << "the highlight stayed: its outline is not repainted";
    // Two boxes of each kind add up to 58,080 pixels, well below the bound; repainting the
    // window's inside would add 1,620,000.
    EXPECT_LT(Area(areas), 4LL * 164 * 124 + 4 * 272 * 32 + 1);
}

TEST(OverlayRepaint, AGrowingSelectionRepaintsTheNewStripsNotItsInside) {
    OverlayFrameAreas before = WithUndimmed(Pointer(400, 300), {100, 100, 400, 300});
    OverlayFrameAreas after = WithUndimmed(Pointer(410, 305), {100, 100, 410, 305});
    before.label = {104, 306, 180, 330};
    after.label = {104, 311, 180, 335};
    const std::vector<PixelRect> areas = ChangedAreas(before, after);
    EXPECT_FALSE(Covers(areas, 250, 200)) << "the unchanged inside stays";
    EXPECT_TRUE(Covers(areas, 405, 200)) << "the newly selected strip";
    EXPECT_TRUE(Covers(areas, 401, 200)) << "the old right edge";
    EXPECT_TRUE(Covers(areas, 120, 320)) << "the label";
    // The top edge keeps its y, but its band grows to the right with the selection, so the whole
    // band is redrawn, far from the moved corner too.
    EXPECT_TRUE(Covers(areas, 120, 98)) << "the top edge moved with its ends";
}

TEST(OverlayRepaint, HighlightAppearingAndDisappearing) {
    const PixelRect window = {50, 60, 250, 160};
    const OverlayFrameAreas bare = Pointer(10, 10);
    const OverlayFrameAreas lit = WithUndimmed(Pointer(10, 10), window);
    // Both directions are run because the undimmed area exists in just one of the two frames.
    for (const auto& [from, to] : {std::pair{bare, lit}, std::pair{lit, bare}}) {
        const std::vector<PixelRect> areas = ChangedAreas(from, to);
        EXPECT_TRUE(Covers(areas, 150, 110)) << "its inside changes brightness";
        EXPECT_TRUE(Covers(areas, 47, 110)) << "its outline";
    }
    // Even identical frames report four areas: the old and new magnifier and read-out are listed
    // without being compared.
    EXPECT_EQ(ChangedAreas(bare, bare).size(), 4u) << "only the pointer's own elements";
}

// The bar and the hint stay put while the pointer moves over an adjusted selection: they are
// repainted only when their place or their text changes.
TEST(OverlayRepaint, BarAndHintOnlyWhenTheyChange) {
    const PixelRect selection = {100, 100, 400, 300};
    OverlayFrameAreas before = WithUndimmed(Pointer(900, 600), selection);
    before.bar = {200, 306, 400, 334};
    // The text is compared through a number, so a new size shown in an unchanged rectangle still
    // counts as a change.
    before.barText = 1;
    before.hint = {600, 12, 1300, 42};
    OverlayFrameAreas after = WithUndimmed(Pointer(903, 602), selection);
    after.bar = before.bar;
    after.barText = 1;
    after.hint = before.hint;
    EXPECT_FALSE(Covers(ChangedAreas(before, after), 300, 320)) << "the bar stays";
    EXPECT_FALSE(Covers(ChangedAreas(before, after), 900, 20)) << "the hint stays";

    after.barText = 2;  // same place, another size
    EXPECT_TRUE(Covers(ChangedAreas(before, after), 300, 320));
    // Put back to the old value so that the hint alone differs in the next check.
    after.barText = 1;
    after.hintText = 7;  // the colour confirmation in the same place
    EXPECT_TRUE(Covers(ChangedAreas(before, after), 900, 20));
    after.hintText = 0;
    after.hint = {600, 1040, 1300, 1070};  // moved out of the pointer's way
    const std::vector<PixelRect> moved = ChangedAreas(before, after);
    EXPECT_TRUE(Covers(moved, 900, 20)) << "where it was";
    EXPECT_TRUE(Covers(moved, 900, 1050)) << "where it is";
}

}  // namespace
}  // namespace Glimtak
