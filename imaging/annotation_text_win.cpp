/*
 * Draws text and numbered discs without letting GDI touch the picture. A GlyphDc holds a memory DC
 * with the face chosen by AnnotationTextFace at an enlarged size; GlyphContours records text there
 * as a path and returns its polygons in image pixels, and these are filled or stroked through an
 * Outline. Widths come from the same DC through Advance, so labels and centred numbers match the
 * glyphs drawn. When the DC or font cannot be made, measuring gives 0 and no glyphs are drawn.
 */
#include "imaging/annotation_text_win.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cmath>
#include <vector>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/coverage_raster.h"
#include "imaging/shape_outline.h"

namespace Glimtak {
namespace {

// GDI paths have whole logical units; the glyphs are taken this many times larger and scaled
// back, which keeps their curves smooth at small sizes.
constexpr int kGlyphOversampling = 16;

// Carried through the enumeration's LPARAM: face is the name looked for, found is the answer.
struct FaceSearch {
    const wchar_t* face;
    bool found;
};

// A substitute answers under the asked name too, so the font file's own full name decides.
int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM search) {
    auto* wanted = reinterpret_cast<FaceSearch*>(search);
    // EnumFontFamiliesExW hands its callback an ENUMLOGFONTEXW whose first member is the LOGFONTW,
    // which makes this cast valid.
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    const int length = static_cast<int>(std::wcslen(wanted->face));
    const int fullLength = static_cast<int>(std::wcslen(full->elfFullName));
    // Compares a prefix, ignoring case: the full name "Microsoft YaHei Bold" matches the face
    // "Microsoft YaHei". A full name shorter than the face cannot match, because the two lengths
    // then differ.
    if (CompareStringOrdinal(full->elfFullName, std::min(length, fullLength), wanted->face, length,
                             TRUE) == CSTR_EQUAL) {
        wanted->found = true;
        // Zero ends the enumeration; any other value asks for the next font.
        return 0;
    }
    return 1;
}

bool FaceInstalled(HDC dc, const wchar_t* face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    FaceSearch search{face, false};
    // The callback runs before this call returns, so passing the address of a local is fine.
    EnumFontFamiliesExW(dc, &wanted, NoteFace, reinterpret_cast<LPARAM>(&search), 0);
    return search.found;
}

// The page's Math.round for the positive lengths used here.
int RoundHalfUp(double value) {
    // 2.5 gives 3, and a negative half also goes up: -2.5 gives -2.
    return static_cast<int>(std::floor(value + 0.5));
}

// A memory DC with the annotation face at emSize × kGlyphOversampling selected.
class GlyphDc {
public:
    // Each handle is made in member order, so the DC and font exist when the selection is set up.
    // Check Valid before use, since either creation can fail.
    explicit GlyphDc(int emSize)
        : dc_(CreateCompatibleDC(nullptr)),
          font_(CreateFontW(-emSize * kGlyphOversampling, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS,
                            ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            AnnotationTextFace().c_str())),
          selection_(dc_.Get(), font_.Get()) {}
    HDC Get() const { return dc_.Get(); }
    bool Valid() const { return dc_.Get() != nullptr && font_.Get() != nullptr; }

private:
    // Keep this order: members are destroyed in reverse, so the selection ends while the font and
    // DC still exist.
    ScopedMemoryDc dc_;
    ScopedFont font_;
    ScopedSelection selection_;
};

// Dividing the enlarged extent keeps fractions of a pixel: 168 units are 10.5 pixels. Empty text
// and a failed measurement both give 0.
double Advance(const GlyphDc& glyphs, const std::wstring& text) {
    SIZE extent = {};
    if (text.empty() ||
        !GetTextExtentPoint32W(glyphs.Get(), text.c_str(), static_cast<int>(text.size()), &extent))
        return 0;
    return static_cast<double>(extent.cx) / kGlyphOversampling;
}

// The glyph contours of text with the left end of its baseline at origin, in image pixels.
std::vector<std::vector<OutlinePoint>> GlyphContours(const GlyphDc& glyphs,
                                                     const std::wstring& text,
                                                     OutlinePoint origin) {
    std::vector<std::vector<OutlinePoint>> contours;
    const HDC dc = glyphs.Get();
    // With an opaque background the path would also take in the boxes behind the characters.
    SetBkMode(dc, TRANSPARENT);
    // Puts y = 0 on the baseline, so points above it are negative and adding origin is enough to
    // place them.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    if (!BeginPath(dc))
        return contours;
    // Inside the path bracket this records outlines and paints nothing.
    TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
    // Flattening turns curves into line segments, so below each point is either a move or a plain
    // vertex.
    if (!EndPath(dc) || !FlattenPath(dc))
        return contours;
    // A call with size 0 only returns the number of points, which sizes both arrays.
    const int count = GetPath(dc, nullptr, nullptr, 0);
    if (count <= 0)
        return contours;
    std::vector<POINT> points(static_cast<std::size_t>(count));
    std::vector<BYTE> types(static_cast<std::size_t>(count));
    if (GetPath(dc, points.data(), types.data(), count) != count)
        return contours;
    for (int i = 0; i < count; ++i) {
        const BYTE type = types[static_cast<std::size_t>(i)];
        // The close flag is masked off and not needed further, as the fill and stroke helpers
        // close each contour themselves. The empty check guarantees that back() has a contour to
        // return.
        if ((type & ~PT_CLOSEFIGURE) == PT_MOVETO || contours.empty())
            contours.emplace_back();
        const POINT& point = points[static_cast<std::size_t>(i)];
        contours.back().push_back(
            {origin.x + static_cast<double>(point.x) / kGlyphOversampling,
             origin.y + static_cast<double>(point.y) / kGlyphOversampling});
    }
    AbortPath(dc);
    return contours;
}

// The contours keep the font's own direction, because the inner ring of an "O" runs against the
// outer one and so cuts a hole; turning them all one way would fill it. One shared outline also
// blends overlapping glyphs only once.
void FillContours(BgraPixels image, const std::vector<std::vector<OutlinePoint>>& contours,
                  std::uint32_t color) {
    Outline outline;
    for (const std::vector<OutlinePoint>& contour : contours)
        outline.AddPolygon(contour, Outline::Turn::kAsGiven);
    FillOutline(image, outline, color);
}

void StrokeContours(BgraPixels image, const std::vector<std::vector<OutlinePoint>>& contours,
                    double width, std::uint32_t color) {
    Outline outline;
    for (const std::vector<OutlinePoint>& contour : contours)
        AddStroke(outline, contour, width, true);
    FillOutline(image, outline, color);
}

}  // namespace

std::wstring AnnotationTextFace() {
    // The search runs on the first call only, so a font installed later is not noticed until the
    // program restarts.
    static const std::wstring face = [] {
        const ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
        for (const wchar_t* candidate : kAnnotationFaces) {
            if (dc.Get() != nullptr && FaceInstalled(dc.Get(), candidate))
                return std::wstring(candidate);
        }
        return std::wstring();
    }();
    return face;
}

std::uint32_t ContrastColor(std::uint32_t color) {
    const unsigned red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    // The weights add up to 1000, so brightness is compared with 128 without dividing. Pure red
    // gives 76245, below 128000, and gets white; yellow gives 225930 and gets black.
    return 299 * red + 587 * green + 114 * blue >= 128 * 1000 ? 0x000000u : 0xFFFFFFu;
}

double MeasureAnnotationText(const std::string& utf8, int emSize) {
    const GlyphDc glyphs(emSize);
    return glyphs.Valid() ? Advance(glyphs, ToWide(Utf8ToUtf16(utf8))) : 0;
}

void DrawAnnotationText(BgraPixels image, const AnnotationCommand& command) {
    const GlyphDc glyphs(command.size);
    if (!glyphs.Valid())
        return;
    const std::wstring text = ToWide(Utf8ToUtf16(command.text));
    const OutlinePoint origin{static_cast<double>(command.from.x),
                              static_cast<double>(command.from.y)};
    const std::vector<std::vector<OutlinePoint>> contours = GlyphContours(glyphs, text, origin);
    const std::uint32_t contrast = ContrastColor(command.color);
    switch (command.textStyle) {
        case kTextOutlined:
            // The stroke straddles the contour and the fill then covers its inner half, so the
            // order must stay. Size 40 gives a width of 5; small sizes keep at least 2.
            StrokeContours(image, contours,
                           std::max(2, RoundHalfUp(command.size / 8.0)), contrast);
            FillContours(image, contours, command.color);
            break;
        case kTextLabel: {
            // For size 20 the pad is 5, and the label runs from 23 above the baseline to 10 below
            // it. Rounding each part keeps the label's edges on whole pixels when the origin is on
            // one.
            const double pad = RoundHalfUp(command.size / 4.0);
            const double advance = RoundHalfUp(Advance(glyphs, text));
            const double left = origin.x - pad;
            const double top = origin.y - RoundHalfUp(command.size * 0.9) - pad;
            const double right = origin.x + advance + pad;
            const double bottom = origin.y + RoundHalfUp(command.size * 0.25) + pad;
            Outline label;
            label.AddPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
            FillOutline(image, label, command.color);
            FillContours(image, contours, contrast);
            break;
        }
        default:
            FillContours(image, contours, command.color);
            break;
    }
}

// The command's point is the disc's centre and its size the diameter. The disc is drawn first and
// stays even if the glyphs are unavailable.
void DrawStepMarker(BgraPixels image, const AnnotationCommand& command) {
    const OutlinePoint centre{static_cast<double>(command.from.x),
                              static_cast<double>(command.from.y)};
    Outline disc;
    AddDisc(disc, centre, command.size / 2.0);
    FillOutline(image, disc, command.color);
    const int fontSize = RoundHalfUp(command.size * 0.6);
    const GlyphDc glyphs(fontSize);
    if (!glyphs.Valid())
        return;
    const std::wstring number = std::to_wstring(command.number);
    // Half the advance to the left centres the number. For size 30 the font is 18 and the baseline
    // lies 6 below the centre, which sets the digits about the middle.
    const OutlinePoint origin{centre.x - Advance(glyphs, number) / 2,
                              centre.y + RoundHalfUp(fontSize * 0.35)};
    FillContours(image, GlyphContours(glyphs, number, origin), ContrastColor(command.color));
}

}  // namespace Glimtak
