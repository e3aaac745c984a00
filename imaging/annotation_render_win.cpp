/*
 * Draws a list of annotation commands onto a copy of a picture. RenderAnnotatedCopy runs the full
 * path: the payload is parsed into shapes, turned into commands, mapped from the preview's grid
 * for the first version, rendered, and cropped if the payload asks for it. RenderAnnotations does
 * the drawing for a ready list. GDI text and direct pixel writes share the output's memory, so
 * their order matters.
 */
#include "imaging/annotation_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "common/scoped_win.h"
#include "imaging/annotation_pixels.h"
#include "imaging/annotation_text_win.h"
#include "imaging/coverage_raster.h"
#include "imaging/shape_outline.h"

namespace Glimtak {
namespace {

// GDI keeps red in the low byte, so 0xFF8000 becomes the COLORREF 0x000080FF.
COLORREF ToColorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The view borrows the image's memory, so take it only after the image has its final size.
BgraPixels PixelsOf(const PixelImage& image) {
    return {image.bits, image.width, image.height, image.stride};
}

// Outlines are filled by the coverage rasterizer at the picture's own resolution; lengths of the
// first payload version scale with the preview's grid.
void DrawVectorCommand(BgraPixels image, const AnnotationCommand& command, int dpi) {
    Outline outline;
    // At 96 dpi the scale is 1, at 144 it is 1.5; 0 counts as 96.
    const double scale = (dpi == 0 ? 96 : dpi) / 96.0;
    if (OutlineForCommand(command, scale, outline))
        FillOutline(image, outline, command.color);
}

// The first payload version's text: 20 px at its top-left point, scaled with the grid.
void DrawTextCommand(HDC dc, const AnnotationCommand& command, int dpi) {
    // Negated below, the height asks CreateFontW for an em size rather than a cell height.
    const int height = std::max(ScaleForDpi(20, dpi), 10);
    const ScopedFont font(CreateFontW(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L""));
    const std::wstring text = ToWide(Utf8ToUtf16(command.text));
    {
        const ScopedSelection fontSelection(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ToColorRef(command.color));
        TextOutW(dc, command.from.x, command.from.y, text.c_str(), static_cast<int>(text.size()));
    }
    // GDI may batch the text, while later commands access the bitmap's bytes directly and could
    // otherwise run ahead of it.
    GdiFlush();
}

}  // namespace

bool RenderAnnotations(const AnnotationCommandList& list, const PixelImage& source, PixelImage* out,
                       int dpi) {
    if (out == nullptr || !source.IsValid())
        return false;
    // An image of the right size is reused if it has a DC, which the first version's text needs.
    if (!out->IsValid() || out->dc == nullptr || out->width != source.width ||
        out->height != source.height) {
        if (!out->Create(source.width, source.height))
            return false;
    }
    // Whole rows are copied with the source's stride, so both images must share one row layout.
    std::memcpy(out->bits, source.bits, static_cast<std::size_t>(source.stride) * source.height);
    const BgraPixels pixels = PixelsOf(*out);
    // List order is stacking order: a blur or mosaic is handed the picture with the earlier
    // commands already drawn.
    for (const AnnotationCommand& command : list) {
        switch (command.kind) {
            case kAnnotationRectangle:
            case kAnnotationArrow:
            case kAnnotationEllipse:
            case kAnnotationLine:
            case kAnnotationPen:
                DrawVectorCommand(pixels, command, dpi);
                break;
            case kAnnotationText:
                // Size 0 marks the first version's text, placed by its top-left point; sized text
                // is placed by its baseline.
                if (command.size == 0) {
                    DrawTextCommand(out->dc, command, dpi);
                } else {
                    DrawAnnotationText(pixels, command);
                }
                break;
            case kAnnotationStep:
                DrawStepMarker(pixels, command);
                break;
            case kAnnotationBlur:
                ApplyBlur(pixels, command.rect, command.width);
                break;
            case kAnnotationMosaic: {
                const int cell =
                    (dpi == 96 || dpi == 0) ? command.width : ScaleForDpi(command.width, dpi);
                ApplyMosaic(pixels, command.rect, cell);
                break;
            }
            case kAnnotationHighlight:
                ApplyHighlight(pixels, command.rect, command.color);
                break;
            default:
                break;
        }
    }
    // GDI leaves the alpha bytes of the text it drew undefined.
    out->MakeOpaque();
    return true;
}

bool RenderAnnotatedCopy(std::string_view payload, const PixelImage& source, PixelImage* out,
                         ErrorText error, int legacyGridWidth, int legacyGridHeight) {
    std::vector<AnnotationShape> shapes;
    const char* problem = nullptr;
    int version = kLegacyPayload;
    if (!ParseShapes(payload, shapes, &problem, &version)) {
        ReportError(error, problem);
        return false;
    }
    AnnotationCommandList list;
    BuildCommands(shapes, list, version);
    // Only the first version was drawn on the preview's grid; later ones are in picture pixels.
    const int dpi = version == kLegacyPayload ? MapCommandsToImage(list, legacyGridWidth, legacyGridHeight,
                                                                   source.width, source.height)
                                              : 96;
    if (!RenderAnnotations(list, source, out, dpi)) {
        ReportError(error, "标注渲染失败");
        return false;
    }
    PixelRect crop;
    // Cropping comes last, so annotations reaching over the border are cut there. A crop equal to
    // the whole picture is skipped because it would change nothing. The right and bottom edges are
    // exclusive: left 10 and right 110 keep 100 columns.
    if (version == kPicturePayload && FindCrop(shapes, source.width, source.height, crop) &&
        (crop.left != 0 || crop.top != 0 || crop.right != source.width ||
         crop.bottom != source.height)) {
        // CropFrom reads from out, so the result is built apart and moved in on success; after a
        // failure out still holds the uncropped render.
        PixelImage cropped;
        if (!cropped.CropFrom(*out, crop.left, crop.top, crop.right - crop.left,
                              crop.bottom - crop.top)) {
            ReportError(error, "标注渲染失败");
            return false;
        }
        *out = std::move(cropped);
    }
    ReportSuccess(error);
    return true;
}

}  // namespace Glimtak
