#pragma once
// Text and step markers of the later payload: glyph outlines taken from GDI and filled by the
// coverage rasterizer, so that they are anti-aliased and sized like the page's canvas text.

#include <string>

#include "imaging/annotation_payload.h"
#include "imaging/annotation_pixels.h"

namespace Glimtak {

// The faces text is drawn in, in order of preference; the page lists the same.
inline constexpr const wchar_t* kAnnotationFaces[] = {
    L"Microsoft YaHei UI", L"Microsoft YaHei", L"Noto Sans CJK SC", L"WenQuanYi Micro Hei"};

// The first face of kAnnotationFaces that is installed, or empty when none is (then GDI picks
// its default face).
std::wstring AnnotationTextFace();

// Black (0) on light colours, white (0xFFFFFF) on dark ones.
std::uint32_t ContrastColor(std::uint32_t color);

// The text's advance at emSize px in the annotation face, in pixels.
double MeasureAnnotationText(const std::string& utf8, int emSize);

// A text command of the later payload (command.size > 0): plain, outlined or on its label.
void DrawAnnotationText(BgraPixels image, const AnnotationCommand& command);

// A step marker: the filled circle and its number.
void DrawStepMarker(BgraPixels image, const AnnotationCommand& command);

}  // namespace Glimtak
