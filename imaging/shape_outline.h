#pragma once
// The outlines of the vector annotations, built from the same geometry the page draws with, so
// that the saved picture and the page's canvas differ only along anti-aliased edges. Portable.

#include <vector>

#include "imaging/annotation_payload.h"
#include "imaging/coverage_raster.h"

namespace Glimtak {

// Arrow heads: side length max(10, 4 × width), half-angle 0.4 rad.
inline constexpr double kArrowHeadMinLength = 10;
inline constexpr double kArrowHeadWidths = 4;
inline constexpr double kArrowHeadHalfAngle = 0.4;

// A circle (or polygon ring) is flattened so that no chord strays more than this from the arc.
inline constexpr double kFlatness = 0.05;

// The disc of radius around centre.
void AddDisc(Outline& outline, OutlinePoint centre, double radius);
// A band of width around the segment with round ends (a dot when from == to).
void AddCapsule(Outline& outline, OutlinePoint from, OutlinePoint to, double width);
// A polyline of width with round joins and caps; a closed one joins its last point to its first.
void AddStroke(Outline& outline, const std::vector<OutlinePoint>& points, double width,
               bool closed);
// The band of width centred on the rectangle's edges, with mitre corners.
void AddRectangleBand(Outline& outline, const PixelRect& rect, double width);
// The band of width centred on the ellipse inscribed in rect.
void AddEllipseBand(Outline& outline, const PixelRect& rect, double width);
// A width-wide shaft with butt ends from `from` to the base of a filled head whose tip is `to`.
// Nothing for a zero-length arrow.
void AddArrow(Outline& outline, OutlinePoint from, OutlinePoint to, double width);

// The outline of a rectangle, ellipse, line, pen or arrow command, with lengths (widths, heads)
// multiplied by scale. False for other kinds and for commands that draw nothing.
bool OutlineForCommand(const AnnotationCommand& command, double scale, Outline& outline);

}  // namespace Glimtak
