/*
 * Turns polygons into edges and fills them row by row with anti-aliasing. AddPolygon stores each
 * edge pointing down, with its former direction kept as a winding number, and widens the bounds.
 * FillOutline samples 16 lines in each pixel row, finds the spans with nonzero winding, gathers
 * their coverage in two row buffers and blends the color once per pixel. Both buffers must be all
 * zero again before the next row starts.
 */
#include "imaging/coverage_raster.h"

#include <algorithm>
#include <cmath>

namespace Glimtak {

void Outline::AddPolygon(const std::vector<OutlinePoint>& points, Turn turn) {
    if (points.size() < 3)
        return;
    // Twice the signed area by the shoelace sum. The square (0,0), (2,0), (2,2), (0,2) gives 8, so
    // with y pointing down a positive sum means clockwise on screen.
    double twiceArea = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    const bool reverse = (turn == Turn::kPositive && twiceArea < 0) ||
                         (turn == Turn::kNegative && twiceArea > 0);
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        OutlinePoint a = points[i];
        OutlinePoint b = points[(i + 1) % count];
        if (reverse)
            std::swap(a, b);
        // The first point starts the bounds; otherwise the initial zeros would stretch them to the
        // origin.
        if (edges_.empty() && i == 0) {
            left_ = right_ = a.x;
            top_ = bottom_ = a.y;
        }
        left_ = std::min({left_, a.x, b.x});
        right_ = std::max({right_, a.x, b.x});
        top_ = std::min({top_, a.y, b.y});
        bottom_ = std::max({bottom_, a.y, b.y});
        if (a.y == b.y)
            continue;  // crosses no sub-row
        if (a.y < b.y)
            edges_.push_back({a.x, a.y, b.x, b.y, 1});
        else
            edges_.push_back({b.x, b.y, a.x, a.y, -1});
    }
}

void FillOutline(BgraPixels image, const Outline& outline, std::uint32_t color) {
    if (image.bits == nullptr || outline.Empty())
        return;
    // Clamped while still floating: outlines may reach far beyond any int.
    const auto within = [](double value, int limit) {
        return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    const int firstRow = within(std::floor(outline.Top()), image.height);
    const int endRow = within(std::ceil(outline.Bottom()), image.height);
    const int firstColumn = within(std::floor(outline.Left()), image.width);
    const int endColumn = within(std::ceil(outline.Right()), image.width);
    // An outline wholly outside the image clamps to an empty range and ends here.
    if (firstRow >= endRow || firstColumn >= endColumn)
        return;
    const double spanLeft = firstColumn;
    const double spanRight = endColumn;

    // A copy, so that sorting leaves the caller's outline as it is; active later points into it,
    // so it must not change after the sort.
    std::vector<Outline::Edge> edges = outline.Edges();
    std::sort(edges.begin(), edges.end(),
              [](const Outline::Edge& a, const Outline::Edge& b) { return a.y0 < b.y0; });
    // cover: partial pixels; steps: running totals for whole pixels (a difference array).
    const int columns = endColumn - firstColumn;
    // The extra entry takes the end of a span that reaches the right border, where last equals
    // columns.
    std::vector<float> cover(static_cast<std::size_t>(columns) + 1);
    std::vector<float> steps(static_cast<std::size_t>(columns) + 1);
    std::vector<const Outline::Edge*> active;
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    const float weight = 1.0f / kCoverageSubRows;
    // A span from 2.25 to 5.5 adds 0.75 to cover[2] and 0.5 to cover[5], while steps goes up at 3
    // and down at 5, so pixels 3 and 4 count as whole. All of it is scaled by weight, and the cost
    // does not grow with the span's length.
    const auto addSpan = [&](double from, double to) {
        from = std::max(from, spanLeft) - firstColumn;
        to = std::min(to, spanRight) - firstColumn;
        if (from >= to)
            return;
        const int first = static_cast<int>(from);
        const int last = static_cast<int>(to);
        if (first == last) {
            cover[static_cast<std::size_t>(first)] += static_cast<float>(to - from) * weight;
            return;
        }
        cover[static_cast<std::size_t>(first)] += static_cast<float>(first + 1 - from) * weight;
        steps[static_cast<std::size_t>(first) + 1] += weight;
        steps[static_cast<std::size_t>(last)] -= weight;
        cover[static_cast<std::size_t>(last)] += static_cast<float>(to - last) * weight;
    };
    // Blue first, to match the byte order of the pixels.
    const unsigned overlay[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};

    std::size_t nextEdge = 0;
    for (int row = firstRow; row < endRow; ++row) {
        // Edges are sorted by their top, so each joins once, in the first row it reaches, and is
        // dropped once it ends at or above the row.
        while (nextEdge < edges.size() && edges[nextEdge].y0 < row + 1)
            active.push_back(&edges[nextEdge++]);
        std::erase_if(active, [row](const Outline::Edge* edge) { return edge->y1 <= row; });
        if (active.empty())
            continue;
        for (int sub = 0; sub < kCoverageSubRows; ++sub) {
            // Samples the middle of the sub-row: row 10, sub-row 0 is y = 10.03125.
            const double y = row + (sub + 0.5) / kCoverageSubRows;
            crossings.clear();
            for (const Outline::Edge* edge : active) {
                // The lower end is excluded, so a vertex shared by two edges that run on downwards
                // is counted once.
                if (edge->y0 <= y && y < edge->y1) {
                    const double x =
                        edge->x0 + (y - edge->y0) * (edge->x1 - edge->x0) / (edge->y1 - edge->y0);
                    crossings.push_back({x, edge->winding});
                }
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            // A span opens when the winding leaves 0 and closes when it returns, so overlapping
            // polygons of one direction give one span.
            int winding = 0;
            double start = 0;
            for (const Crossing& crossing : crossings) {
                const int before = winding;
                winding += crossing.winding;
                if (before == 0 && winding != 0)
                    start = crossing.x;
                else if (before != 0 && winding == 0)
                    addSpan(start, crossing.x);
            }
        }
        std::uint8_t* pixel = image.bits + static_cast<std::ptrdiff_t>(row) * image.stride +
                              static_cast<std::ptrdiff_t>(firstColumn) * 4;
        float whole = 0;
        for (int column = 0; column < columns; ++column, pixel += 4) {
            // The running sum turns the steps back into whole-pixel coverage. Both entries are
            // cleared right after use for the next row.
            whole += steps[static_cast<std::size_t>(column)];
            const float coverage = whole + cover[static_cast<std::size_t>(column)];
            steps[static_cast<std::size_t>(column)] = 0;
            cover[static_cast<std::size_t>(column)] = 0;
            // Full coverage gives 255; the clamp absorbs small float errors.
            const int alpha = std::clamp(static_cast<int>(coverage * 255.0f + 0.5f), 0, 255);
            if (alpha == 0)
                continue;
            for (int channel = 0; channel < 3; ++channel) {
                // Adding 127 rounds to nearest: 100 under 200 with alpha 128 gives 38427 / 255 =
                // 150.
                pixel[channel] = static_cast<std::uint8_t>(
                    (pixel[channel] * (255u - alpha) + overlay[channel] * alpha + 127u) / 255u);
            }
            pixel[3] = 255;
        }
        // The column loop stops short of the extra entry, so it is cleared here.
        steps[static_cast<std::size_t>(columns)] = 0;
        cover[static_cast<std::size_t>(columns)] = 0;
    }
}

}  // namespace Glimtak
