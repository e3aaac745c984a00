/*
 * Compares two overlay frames and lists the rectangles to repaint, working only on the values
 * passed in. The bright region is compared by set difference, so just the strips that change
 * brightness are listed. Other elements contribute their old place, to be restored, and their new
 * place, to be drawn. Empty rectangles are filtered out on the way, which lets absent elements
 * pass through without special cases.
 */
#include "imaging/overlay_repaint.h"

#include <algorithm>

namespace Glimtak {
namespace {

void AddIfShown(std::vector<PixelRect>& areas, const PixelRect& rect) {
    if (!IsEmptyRect(rect))
        areas.push_back(rect);
}

}  // namespace

PixelRect Inflate(const PixelRect& rect, int amount) {
    return {rect.left - amount, rect.top - amount, rect.right + amount, rect.bottom + amount};
}

// For a rect of (10, 10, 110, 60), 2 inside and 1 outside, the top band is (9, 9, 111, 12) and the
// left one (9, 12, 12, 58). The side bands run only between the top and bottom ones, so corners
// are not covered twice.
void OutlineBands(const PixelRect& rect, int inside, int outside, PixelRect bands[4]) {
    for (int i = 0; i < 4; ++i)
        bands[i] = {};
    if (IsEmptyRect(rect))
        return;
    const PixelRect outer = Inflate(rect, outside);
    // Both limits are held for rects thinner than two outlines. At height 3 with 2 inside, the top
    // and bottom bands meet at one row and the side bands come out empty.
    const int innerTop = std::min(rect.top + inside, rect.bottom);
    const int innerBottom = std::max(rect.bottom - inside, innerTop);
    bands[0] = {outer.left, outer.top, outer.right, innerTop};
    bands[1] = {outer.left, innerBottom, outer.right, outer.bottom};
    bands[2] = {outer.left, innerTop, std::min(rect.left + inside, outer.right), innerBottom};
    bands[3] = {std::max(rect.right - inside, outer.left), innerTop, outer.right, innerBottom};
}

std::vector<PixelRect> Subtract(const PixelRect& a, const PixelRect& b) {
    std::vector<PixelRect> pieces;
    if (IsEmptyRect(a))
        return pieces;
    const PixelRect overlap = {std::max(a.left, b.left), std::max(a.top, b.top),
                               std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(b) || IsEmptyRect(overlap)) {
        pieces.push_back(a);
        return pieces;
    }
    // The strips above and below take a's full width, those left and right only the overlap's
    // height, so the pieces never overlap. Taking (50, 50, 150, 150) from (0, 0, 100, 100) leaves
    // (0, 0, 100, 50) and (0, 50, 50, 100).
    AddIfShown(pieces, {a.left, a.top, a.right, overlap.top});
    AddIfShown(pieces, {a.left, overlap.bottom, a.right, a.bottom});
    AddIfShown(pieces, {a.left, overlap.top, overlap.left, overlap.bottom});
    AddIfShown(pieces, {overlap.right, overlap.top, a.right, overlap.bottom});
    return pieces;
}

std::vector<PixelRect> ChangedAreas(const OverlayFrameAreas& before,
                                    const OverlayFrameAreas& after) {
    std::vector<PixelRect> areas;
    // A frame without a bright region counts as an empty rectangle, so when one appears or
    // vanishes all of it is listed.
    const PixelRect oldBright = before.hasUndimmed ? before.undimmed : PixelRect{};
    const PixelRect newBright = after.hasUndimmed ? after.undimmed : PixelRect{};
    if (!(oldBright == newBright)) {
        // The first pass finds what must be dimmed again, the second what becomes bright; pixels
        // bright in both frames are left alone.
        for (const PixelRect& piece : Subtract(oldBright, newBright))
            areas.push_back(piece);
        for (const PixelRect& piece : Subtract(newBright, oldBright))
            areas.push_back(piece);
    }
    // Bands are compared one by one, so dragging one edge leaves the opposite band out when it has
    // not changed.
    for (int i = 0; i < 4; ++i) {
        if (!(before.frame[i] == after.frame[i])) {
            AddIfShown(areas, before.frame[i]);
            AddIfShown(areas, after.frame[i]);
        }
    }
    if (!(before.corner == after.corner)) {
        AddIfShown(areas, before.corner);
        AddIfShown(areas, after.corner);
    }
    for (const auto member :
         {&OverlayFrameAreas::label, &OverlayFrameAreas::magnifier, &OverlayFrameAreas::readout}) {
        AddIfShown(areas, before.*member);
        AddIfShown(areas, after.*member);
    }
    // The text values are compared as well, since new text in an unmoved bar still needs
    // repainting.
    if (!(before.bar == after.bar) || before.barText != after.barText) {
        AddIfShown(areas, before.bar);
        AddIfShown(areas, after.bar);
    }
    if (!(before.hint == after.hint) || before.hintText != after.hintText) {
        AddIfShown(areas, before.hint);
        AddIfShown(areas, after.hint);
    }
    return areas;
}

}  // namespace Glimtak
