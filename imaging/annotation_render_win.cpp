#include "imaging/annotation_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/annotation_pixels.h"
#include "common/scoped_win.h"

namespace Glimtak {
namespace {

COLORREF ToColorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

BgraPixels PixelsOf(const PixelImage& image) {
    return {image.bits, image.width, image.height, image.stride};
}

void DrawOutlineCommand(HDC dc, const AnnotationCommand& command, int dpi) {
    const int penWidth = std::max(ScaleForDpi(std::max(command.width, 1), dpi), 1);
    const ScopedPen pen(CreatePen(PS_SOLID, penWidth, ToColorRef(command.color)));
    {
        const ScopedSelection penSelection(dc, pen.Get());
        const ScopedSelection brushSelection(dc, GetStockObject(NULL_BRUSH));
        if (command.kind == kAnnotationRectangle) {
            Rectangle(dc, command.rect.left, command.rect.top, command.rect.right,
                      command.rect.bottom);
        } else if (command.from.x != command.to.x || command.from.y != command.to.y) {
            // A zero-length arrow leaves the image alone; some GDIs would stamp a dot for it.
            MoveToEx(dc, command.from.x, command.from.y, nullptr);
            LineTo(dc, command.to.x, command.to.y);
            const ArrowHead head = ComputeArrowHead(command.from, command.to, dpi);
            if (head.present) {
                MoveToEx(dc, head.first.x, head.first.y, nullptr);
                LineTo(dc, command.to.x, command.to.y);
                MoveToEx(dc, head.second.x, head.second.y, nullptr);
                LineTo(dc, command.to.x, command.to.y);
            }
        }
    }
    GdiFlush();
}

void DrawTextCommand(HDC dc, const AnnotationCommand& command, int dpi) {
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
    GdiFlush();
}

}  // namespace

bool RenderAnnotations(const AnnotationCommandList& list, const PixelImage& source, PixelImage* out,
                       int dpi) {
    if (out == nullptr || !source.IsValid())
        return false;
    if (!out->IsValid() || out->dc == nullptr || out->width != source.width ||
        out->height != source.height) {
        if (!out->Create(source.width, source.height))
            return false;
    }
    std::memcpy(out->bits, source.bits, static_cast<std::size_t>(source.stride) * source.height);
    for (const AnnotationCommand& command : list) {
        switch (command.kind) {
            case kAnnotationRectangle:
            case kAnnotationArrow:
                DrawOutlineCommand(out->dc, command, dpi);
                break;
            case kAnnotationText:
                DrawTextCommand(out->dc, command, dpi);
                break;
            case kAnnotationMosaic: {
                const int cell =
                    (dpi == 96 || dpi == 0) ? command.width : ScaleForDpi(command.width, dpi);
                GdiFlush();
                ApplyMosaic(PixelsOf(*out), command.rect, cell);
                break;
            }
            case kAnnotationHighlight:
                GdiFlush();
                ApplyHighlight(PixelsOf(*out), command.rect, command.color);
                break;
            default:
                break;
        }
    }
    // GDI leaves the alpha bytes of what it drew undefined.
    out->MakeOpaque();
    return true;
}

bool RenderAnnotatedCopy(std::string_view payload, const PixelImage& source, PixelImage* out,
                         ErrorText error, int gridWidth, int gridHeight) {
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
    const int dpi = version == kLegacyPayload ? MapCommandsToImage(list, gridWidth, gridHeight,
                                                                   source.width, source.height)
                                              : 96;
    if (!RenderAnnotations(list, source, out, dpi)) {
        ReportError(error, "标注渲染失败");
        return false;
    }
    ReportSuccess(error);
    return true;
}

}  // namespace Glimtak
