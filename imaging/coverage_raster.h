#pragma once
// Filling polygons with anti-aliased coverage over top-down BGRA memory: how annotations are drawn
// without GDI, so that they come out the same on every machine. Portable: no platform headers.

#include <cstdint>
#include <vector>

#include "imaging/annotation_pixels.h"

namespace Glimtak {

struct OutlinePoint {
    double x = 0;
    double y = 0;
};

// Closed polygons in pixel coordinates (pixel (i, j) covers [i, i+1) × [j, j+1)), filled together
// with the nonzero rule: a point is inside when the polygons wind around it a net nonzero number
// of times. Polygons of one orientation therefore add up to their union, and a polygon of the
// other orientation inside them cuts a hole.
class Outline {
public:
    enum class Turn { kAsGiven, kPositive, kNegative };
    // Closes the polygon. With kPositive or kNegative it is reversed when its signed area has the
    // other sign, so that the caller need not know which way it was built.
    void AddPolygon(const std::vector<OutlinePoint>& points, Turn turn = Turn::kPositive);

    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1
        int winding;            // +1 for edges that ran downwards, -1 upwards
    };
    const std::vector<Edge>& Edges() const { return edges_; }
    bool Empty() const { return edges_.empty(); }
    double Left() const { return left_; }
    double Right() const { return right_; }
    double Top() const { return top_; }
    double Bottom() const { return bottom_; }

private:
    std::vector<Edge> edges_;
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

// Sub-rows per pixel row; horizontally the coverage of each sub-row is exact.
inline constexpr int kCoverageSubRows = 16;

// Lays color (0xRRGGBB) over the image where the outline covers it, each pixel by the covered
// share of its area, and makes the touched pixels opaque. Parts outside the image are skipped.
void FillOutline(BgraPixels image, const Outline& outline, std::uint32_t color);

}  // namespace Glimtak
