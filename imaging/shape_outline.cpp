/*
 * Turns annotation commands into filled polygons collected in an Outline. OutlineForCommand picks
 * the builder for the command's kind, and each builder adds polygons that cover the inked area
 * rather than its centre line. Capsules are the common building block: strokes are chains of them,
 * and an ellipse whose pen is too wide for its bends falls back to a stroke. Curves become chords
 * whose number grows with the radius. The builders only append, so the Outline passed in keeps
 * what it already held.
 */
#include "imaging/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Glimtak {
namespace {

// Enough chords for a circle of radius that none strays more than kFlatness from it.
int ChordsFor(double radius) {
    // Also keeps zero out of the division below, and very small radii from pushing the acos
    // argument under -1.
    if (radius <= kFlatness)
        return 8;
    // A chord spanning angle t strays radius * (1 - cos(t / 2)) from the circle; this solves for
    // the t where that equals kFlatness. With kFlatness / radius at 0.01, t is about 0.283 and the
    // full turn needs 23 chords.
    const double angle = 2 * std::acos(1 - kFlatness / radius);
    // The upper limit bounds the point count, so circles that would need more than 4096 chords
    // exceed the flatness.
    return std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi / angle)), 8, 4096);
}

// Points on the arc around centre from angle `from` to `to` (radians, y down), ends included.
void AppendArc(std::vector<OutlinePoint>& points, OutlinePoint centre, double radius, double from,
               double to) {
    // The arc gets its share of the full circle's chords, rounded up: half of a 23-chord circle
    // takes 12 chords, hence 13 points.
    const int chords = std::max(
        1, static_cast<int>(std::ceil(ChordsFor(radius) * std::abs(to - from) /
                                      (2 * std::numbers::pi))));
    for (int i = 0; i <= chords; ++i) {
        const double angle = from + (to - from) * i / chords;
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
}

OutlinePoint ToPoint(PixelPoint point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

}  // namespace

void AddDisc(Outline& outline, OutlinePoint centre, double radius) {
    if (radius <= 0)
        return;
    std::vector<OutlinePoint> points;
    const int chords = ChordsFor(radius);
    // Stops one short of the full turn, so the first point is not repeated at the end.
    for (int i = 0; i < chords; ++i) {
        const double angle = 2 * std::numbers::pi * i / chords;
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    outline.AddPolygon(points);
}

void AddCapsule(Outline& outline, OutlinePoint from, OutlinePoint to, double width) {
    const double radius = width / 2;
    if (radius <= 0)
        return;
    if (from.x == to.x && from.y == to.y) {
        AddDisc(outline, from, radius);
        return;
    }
    const double direction = std::atan2(to.y - from.y, to.x - from.x);
    const double quarter = std::numbers::pi / 2;
    std::vector<OutlinePoint> points;
    // Two half circles in the same sense of rotation; the straight sides are the jumps from the
    // end of one arc to the start of the other. From (0, 0) to (10, 0) with width 4, the first
    // runs (10, -2), (12, 0), (10, 2) and the second (0, 2), (-2, 0), (0, -2).
    AppendArc(points, to, radius, direction - quarter, direction + quarter);
    AppendArc(points, from, radius, direction + quarter, direction + 3 * quarter);
    outline.AddPolygon(points);
}

void AddStroke(Outline& outline, const std::vector<OutlinePoint>& points, double width,
               bool closed) {
    // Consecutive repeats are dropped so that a pen resting in place adds no extra discs; a point
    // revisited later stays.
    std::vector<OutlinePoint> distinct;
    distinct.reserve(points.size());
    for (const OutlinePoint& point : points) {
        if (distinct.empty() || point.x != distinct.back().x || point.y != distinct.back().y)
            distinct.push_back(point);
    }
    if (distinct.empty())
        return;
    // A stroke that never moved still leaves a round dot.
    if (distinct.size() == 1) {
        AddDisc(outline, distinct[0], width / 2);
        return;
    }
    // Capsules meet in discs of the stroke's width: exactly the round joins.
    for (std::size_t i = 0; i + 1 < distinct.size(); ++i)
        AddCapsule(outline, distinct[i], distinct[i + 1], width);
    const OutlinePoint& last = distinct.back();
    // Points that already return to their start need no closing capsule.
    if (closed && (last.x != distinct[0].x || last.y != distinct[0].y))
        AddCapsule(outline, last, distinct[0], width);
}

void AddRectangleBand(Outline& outline, const PixelRect& rect, double width) {
    const double half = width / 2;
    const double left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    outline.AddPolygon({{left - half, top - half},
                        {right + half, top - half},
                        {right + half, bottom + half},
                        {left - half, bottom + half}});
    // The band straddles the rectangle's edges: 10 to 20 with width 4 gives 8 to 22 outside and 12
    // to 18 inside. From width 10 on, no inside remains and the outer polygon alone fills the
    // shape.
    if (left + half < right - half && top + half < bottom - half) {
        outline.AddPolygon({{left + half, top + half},
                            {right - half, top + half},
                            {right - half, bottom - half},
                            {left + half, bottom - half}},
                           Outline::Turn::kNegative);
    }
}

void AddEllipseBand(Outline& outline, const PixelRect& rect, double width) {
    const double a = (rect.right - rect.left) / 2.0;
    const double b = (rect.bottom - rect.top) / 2.0;
    const OutlinePoint centre{rect.left + a, rect.top + b};
    const double half = width / 2;
    // Counted for the largest outer radius, so the outer edge gets enough chords too.
    const int chords = std::max(ChordsFor(std::max(a, b) + half), 16);
    std::vector<OutlinePoint> onCurve;
    onCurve.reserve(static_cast<std::size_t>(chords));
    for (int i = 0; i < chords; ++i) {
        const double angle = 2 * std::numbers::pi * i / chords;
        onCurve.push_back({centre.x + a * std::cos(angle), centre.y + b * std::sin(angle)});
    }
    // Where the pen is no wider than the flattest bend, the band's edges are the curve moved
    // along its normals; otherwise those would fold over, and the band is built as a stroke.
    const double tightestBend = std::min(a * a / std::max(b, 1e-9), b * b / std::max(a, 1e-9));
    if (half >= tightestBend) {
        AddStroke(outline, onCurve, width, true);
        return;
    }
    std::vector<OutlinePoint> outer, inner;
    for (int i = 0; i < chords; ++i) {
        const double angle = 2 * std::numbers::pi * i / chords;
        // The normal of an ellipse is not the direction from its centre; it is proportional to (b
        // cos, a sin). Its length cannot be zero here, because a zero half axis has already gone
        // to the stroke path.
        double nx = b * std::cos(angle), ny = a * std::sin(angle);
        const double length = std::hypot(nx, ny);
        nx /= length;
        ny /= length;
        const OutlinePoint& point = onCurve[static_cast<std::size_t>(i)];
        outer.push_back({point.x + nx * half, point.y + ny * half});
        inner.push_back({point.x - nx * half, point.y - ny * half});
    }
    outline.AddPolygon(outer);
    outline.AddPolygon(inner, Outline::Turn::kNegative);
}

void AddArrow(Outline& outline, OutlinePoint from, OutlinePoint to, double width) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return;
    const double ux = dx / length, uy = dy / length;
    const double head = std::max(kArrowHeadMinLength, kArrowHeadWidths * width);
    // head is the length of the slanted sides; back is its part along the shaft and side is half
    // the width of the head's base.
    const double back = head * std::cos(kArrowHeadHalfAngle);
    const double side = head * std::sin(kArrowHeadHalfAngle);
    const OutlinePoint base{to.x - ux * back, to.y - uy * back};
    outline.AddPolygon({to, {base.x - uy * side, base.y + ux * side},
                        {base.x + uy * side, base.y - ux * side}});
    // The shaft stops at the head's base, since running on to the tip would show its square end
    // beside the point. An arrow no longer than back is all head, which keeps its full size and
    // may reach behind from.
    if (length > back) {
        const double half = width / 2;
        outline.AddPolygon({{from.x - uy * half, from.y + ux * half},
                            {base.x - uy * half, base.y + ux * half},
                            {base.x + uy * half, base.y - ux * half},
                            {from.x + uy * half, from.y - ux * half}});
    }
}

bool OutlineForCommand(const AnnotationCommand& command, double scale, Outline& outline) {
    // scale affects the pen width alone; coordinates are used as they stand in the command.
    const double width = std::max(command.width, 1) * scale;
    switch (command.kind) {
        case kAnnotationRectangle:
            AddRectangleBand(outline, command.rect, width);
            break;
        case kAnnotationEllipse:
            AddEllipseBand(outline, command.rect, width);
            break;
        case kAnnotationArrow:
            AddArrow(outline, ToPoint(command.from), ToPoint(command.to), width);
            break;
        case kAnnotationLine:
            // Rejected here because AddCapsule would turn it into a dot, which a pen stroke of one
            // point does become.
            if (command.from.x == command.to.x && command.from.y == command.to.y)
                return false;
            AddCapsule(outline, ToPoint(command.from), ToPoint(command.to), width);
            break;
        case kAnnotationPen: {
            std::vector<OutlinePoint> points;
            points.reserve(command.points.size());
            for (PixelPoint point : command.points)
                points.push_back(ToPoint(point));
            AddStroke(outline, points, width, false);
            break;
        }
        default:
            return false;
    }
    // With an outline that came in empty, false means nothing was drawn, as for an arrow without
    // length or a pen without points.
    return !outline.Empty();
}

}  // namespace Glimtak
