// The kinds of the later payload rendered on real DIB sections: text in its face, size and three
// styles, numbered step markers, blur that leaves text unreadable, crop, and picture pixels
// without the preview grid.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/annotation_render.h"
#include "imaging/annotation_text_win.h"
#include "tests/support/base64_text.h"

namespace Glimtak {
namespace {

using Testing::Base64;

constexpr COLORREF kWhite = RGB(255, 255, 255);

void Fill(PixelImage& image, std::uint8_t grey) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.PixelAddress(x, y);
            p[0] = p[1] = p[2] = grey;
            p[3] = 0;
        }
    }
}

COLORREF At(const PixelImage& image, int x, int y) {
    return static_cast<COLORREF>(image.ColorAt(x, y));
}

// The box around every pixel that differs from the background.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

Ink InkOf(const PixelImage& image, COLORREF background, int left = 0, int top = 0,
          int right = -1, int bottom = -1) {
    Ink ink;
    right = right < 0 ? image.width : right;
    bottom = bottom < 0 ? image.height : bottom;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (At(image, x, y) == background)
                continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
            ++ink.count;
        }
    }
    return ink;
}

int Count(const PixelImage& image, COLORREF colour) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += At(image, x, y) == colour;
    return count;
}

std::string TextRecord(int x, int y, std::uint32_t colour, const std::string& text, int size,
                       int style) {
    return "2," + std::to_string(x) + "," + std::to_string(y) + ",0,0," + std::to_string(colour) +
           ",1," + Base64(text) + ",s=" + std::to_string(size) + ",t=" + std::to_string(style);
}

class AnnotationKinds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source.Create(400, 240));
        Fill(source, 255);
    }
    PixelImage Render(const std::string& payload, int gridWidth = 0, int gridHeight = 0) {
        PixelImage out;
        char message[64] = {};
        EXPECT_TRUE(
            RenderAnnotatedCopy(payload, source, &out, {message, 64}, gridWidth, gridHeight));
        EXPECT_STREQ(message, "");
        return out;
    }
    PixelImage source;
};

TEST_F(AnnotationKinds, TextFaceIsTheFirstInstalledOfTheList) {
    const std::wstring face = AnnotationTextFace();
    ASSERT_FALSE(face.empty()) << "none of the annotation faces is installed";
    EXPECT_TRUE(std::find_if(std::begin(kAnnotationFaces), std::end(kAnnotationFaces),
                             [&](const wchar_t* candidate) { return face == candidate; }) !=
                std::end(kAnnotationFaces));
    // The face is a font of its own, not another one standing in under its name.
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                   DEFAULT_PITCH, face.c_str());
    const HGDIOBJ previous = SelectObject(dc, font);
    std::vector<BYTE> metrics(GetOutlineTextMetricsW(dc, 0, nullptr));
    ASSERT_FALSE(metrics.empty());
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(metrics.data());
    GetOutlineTextMetricsW(dc, static_cast<UINT>(metrics.size()), outline);
    const std::wstring fontName(
        reinterpret_cast<const wchar_t*>(metrics.data() + reinterpret_cast<std::uintptr_t>(
                                                              outline->otmpFaceName)));
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_EQ(fontName.substr(0, face.size()), face);
    // The face really has Chinese glyphs: two characters differ in their ink.
    const Ink first = InkOf(Render("v2;" + TextRecord(20, 80, 0, "标", 48, 0)), kWhite);
    const Ink second = InkOf(Render("v2;" + TextRecord(20, 80, 0, "注", 48, 0)), kWhite);
    EXPECT_GT(first.count, 100);
    EXPECT_NE(first.count, second.count);
}

// (x1, y1) is the left end of the baseline and s the em size: capitals stand on the baseline
// and reach about 0.7 em above it; twice the size, twice the height.
TEST_F(AnnotationKinds, TextSitsOnItsBaselineAtItsSize) {
    for (int size : {20, 40, 80}) {
        SCOPED_TRACE(size);
        const PixelImage out = Render("v2;" + TextRecord(30, 150, 0x0000FF, "HIH", size, 0));
        const Ink ink = InkOf(out, kWhite);
        EXPECT_NEAR(ink.bottom, 150, 1);
        EXPECT_NEAR(150 - ink.top, 0.72 * size, 0.12 * size);
        EXPECT_GE(ink.left, 30);
        EXPECT_LE(ink.left, 30 + size / 6);
        EXPECT_NEAR(ink.right - 30, MeasureAnnotationText("HIH", size), size * 0.25);
        // Anti-aliased: edge pixels between the colour and the background.
        const int solid = Count(out, RGB(0, 0, 255));
        EXPECT_GT(solid, 0);
        EXPECT_GT(ink.count - solid, ink.count / 20);
    }
}

// On mid grey, blue text: plain shows no white; outlined adds a white outline
// (max(2, round(s/8)) wide) around the blue; a yellow colour gets a black outline.
TEST_F(AnnotationKinds, OutlinedTextHasTheContrastOutline) {
    Fill(source, 128);
    const std::string text = "Glimtak 截图";
    const PixelImage plain = Render("v2;" + TextRecord(20, 120, 0x0000FF, text, 48, 0));
    const PixelImage outlined = Render("v2;" + TextRecord(20, 120, 0x0000FF, text, 48, 1));
    const PixelImage yellow = Render("v2;" + TextRecord(20, 120, 0xFFFF00, text, 48, 1));
    EXPECT_EQ(Count(plain, kWhite), 0);
    EXPECT_GT(Count(outlined, kWhite), 400);
    EXPECT_GT(Count(outlined, RGB(0, 0, 255)), 400);
    EXPECT_GT(Count(yellow, RGB(0, 0, 0)), 400);
    // The outline lies around the glyphs: its ink reaches further than the plain text's.
    const Ink plainInk = InkOf(plain, RGB(128, 128, 128));
    const Ink outlinedInk = InkOf(outlined, RGB(128, 128, 128));
    EXPECT_LE(outlinedInk.left, plainInk.left - 2);
    EXPECT_GE(outlinedInk.bottom, plainInk.bottom + 2);
}

// The label fills [x - pad, y - round(0.9 s) - pad, x + advance + pad, y + round(0.25 s) + pad]
// with pad = round(s / 4) in the colour; the text is in the contrast colour on it.
TEST_F(AnnotationKinds, LabelTextOnItsFilledRectangle) {
    const struct {
        std::uint32_t colour;
        COLORREF fill, contrast;
    } cases[] = {{0xE02020, RGB(0xE0, 0x20, 0x20), kWhite},
                 {0xFFDC00, RGB(0xFF, 0xDC, 0x00), RGB(0, 0, 0)}};
    for (const auto& c : cases) {
        Fill(source, 128);
        const int x = 40, y = 120, size = 40;
        const PixelImage out = Render("v2;" + TextRecord(x, y, c.colour, "Ab 标注", size, 2));
        const int advance = static_cast<int>(std::floor(MeasureAnnotationText("Ab 标注", size) + 0.5));
        const int left = x - 10, top = y - 36 - 10, right = x + advance + 10, bottom = y + 10 + 10;
        const COLORREF grey = RGB(128, 128, 128);
        EXPECT_EQ(At(out, left, top), c.fill);
        EXPECT_EQ(At(out, right - 1, bottom - 1), c.fill);
        EXPECT_EQ(At(out, left, bottom - 1), c.fill);
        EXPECT_EQ(At(out, left - 1, y), grey);
        EXPECT_EQ(At(out, right, y), grey);
        EXPECT_EQ(At(out, x, top - 1), grey);
        EXPECT_EQ(At(out, x, bottom), grey);
        const Ink outside = InkOf(out, grey, 0, 0, 400, top);
        EXPECT_EQ(outside.count, 0) << "nothing above the label";
        int contrast = 0;
        for (int row = top; row < bottom; ++row)
            for (int column = left; column < right; ++column)
                contrast += At(out, column, row) == c.contrast;
        EXPECT_GT(contrast, 200) << "text in the contrast colour";
    }
}

// The ink of the marker centred at (cx, 60) inside its 60 × 60 box, as a string.
std::string MarkerMask(const PixelImage& image, int cx) {
    std::string mask;
    for (int y = 30; y < 90; ++y)
        for (int x = cx - 30; x < cx + 30; ++x)
            mask += At(image, x, y) == kWhite ? '.' : At(image, x, y) == RGB(0, 0, 0) ? '#' : '+';
    return mask;
}

std::string Step(int cx, std::uint32_t colour = 0x2060E0, int size = 44) {
    return "8," + std::to_string(cx) + ",60,0,0," + std::to_string(colour) + ",1,,s=" +
           std::to_string(size);
}

// Steps number themselves by their order among the steps: the third marker shows the same
// number whatever else lies between them, and a removed one renumbers the rest.
TEST_F(AnnotationKinds, StepMarkersAreNumberedByOrder) {
    const PixelImage three = Render("v2;" + Step(40) + ";0,1,1,5,5,0,1,;" + Step(120) + ";" +
                                    Step(200) + ";" + Step(280));
    const PixelImage alone = Render("v2;" + Step(40));
    const PixelImage second = Render("v2;" + Step(300) + ";" + Step(40));
    EXPECT_EQ(MarkerMask(three, 40), MarkerMask(alone, 40)) << "first is 1";
    EXPECT_EQ(MarkerMask(three, 120), MarkerMask(Render("v2;" + Step(200) + ";" + Step(120)), 120));
    EXPECT_NE(MarkerMask(three, 40), MarkerMask(second, 40)) << "1 and 2 look the same";
    EXPECT_NE(MarkerMask(three, 120), MarkerMask(three, 200)) << "2 and 3 look the same";
    // Deleting the first: the former second now shows 1.
    const PixelImage renumbered = Render("v2;" + Step(120) + ";" + Step(200));
    EXPECT_EQ(MarkerMask(renumbered, 120), MarkerMask(Render("v2;" + Step(120)), 120));

    // The disc: diameter 44 around (40, 60), in the colour; the number in white on it.
    const COLORREF blue = RGB(0x20, 0x60, 0xE0);
    EXPECT_EQ(At(alone, 40 - 20, 60), blue);
    EXPECT_EQ(At(alone, 40 + 19, 60), blue);
    EXPECT_EQ(At(alone, 40, 60 - 20), blue);
    EXPECT_EQ(At(alone, 40 - 23, 60), kWhite);
    EXPECT_EQ(At(alone, 40, 60 + 23), kWhite);
    EXPECT_EQ(At(alone, 40 + 16, 60 - 16), kWhite) << "a disc, not a square";
    // Centred on the marker, standing on cy + round(0.35 × round(0.6 × 44)) = 60 + 9.
    // Within the square inside the disc, everything that is not blue is the number.
    const Ink number = InkOf(alone, blue, 25, 45, 55, 75);
    EXPECT_GT(number.count, 30);
    EXPECT_NEAR((number.left + number.right) / 2.0, 40, 2.5);
    EXPECT_NEAR(number.bottom, 69, 1);
}

// Mean absolute difference per channel over the area.
double MeanDifference(const PixelImage& a, const PixelImage& b, RECT area) {
    double sum = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(a.PixelAddress(x, y)[c] - b.PixelAddress(x, y)[c]);
    return sum / (3.0 * (area.right - area.left) * (area.bottom - area.top));
}

// Blurred text cannot be read back. Real text (black, 28 px) is blurred at the lowest and the
// highest strength. The blurred area must differ from the text by a mean of at least 12 levels,
// and blurring it once more must change it by less than a quarter of that: what is left carries
// no detail finer than a cell, so the glyphs' strokes are gone.
TEST_F(AnnotationKinds, BlurredTextCannotBeReadBack) {
    const std::string text = TextRecord(20, 60, 0, "截图 Glimtak 2026", 28, 0) + ";" +
                             TextRecord(20, 110, 0, "Password: hunter2", 28, 0);
    const PixelImage original = Render("v2;" + text);
    const RECT area = {10, 20, 390, 130};
    for (int strength : {1, 20}) {
        SCOPED_TRACE(strength);
        const std::string blur = "9,10,20,390,130,0," + std::to_string(strength) + ",";
        const PixelImage blurred = Render("v2;" + text + ";" + blur);
        const PixelImage twice = Render("v2;" + text + ";" + blur + ";" + blur);
        const double fromText = MeanDifference(original, blurred, area);
        const double again = MeanDifference(blurred, twice, area);
        EXPECT_GE(fromText, 12.0);
        EXPECT_LE(again, fromText / 4) << "from the text " << fromText;
        std::printf("strength %d: %.2f from the text, %.2f from a second blur\n", strength,
                    fromText, again);
        // Outside the area nothing changed.
        EXPECT_EQ(MeanDifference(original, blurred, {0, 0, 400, 20}), 0.0);
        EXPECT_EQ(MeanDifference(original, blurred, {390, 0, 400, 240}), 0.0);
    }
}

TEST_F(AnnotationKinds, CropMakesTheOutputItsArea) {
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            source.PixelAddress(x, y)[1] = static_cast<std::uint8_t>(x);
    const PixelImage out = Render("v2;0,50,40,80,60,255,2,;10,30,20,130,70,0,1,");
    ASSERT_EQ(out.width, 100);
    ASSERT_EQ(out.height, 50);
    EXPECT_EQ(GetGValue(At(out, 0, 0)), 30) << "the crop's top-left becomes the origin";
    EXPECT_EQ(GetGValue(At(out, 99, 49)), 129);
    EXPECT_EQ(GetBValue(At(out, 50 - 30, 30 - 20)), 255) << "shapes keep picture coordinates";
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            ASSERT_EQ(out.PixelAddress(x, y)[3], 255);

    const struct {
        const char* payload;
        int width, height;
    } cases[] = {
        {"v2;10,-50,-50,100,100,0,1,", 100, 100},         // clipped to the picture
        {"v2;10,10,10,100,100,0,1,;10,50,50,50,90,0,1,", 90, 90},  // an empty crop is ignored
        {"v2;10,500,10,600,100,0,1,", 400, 240},          // outside the picture: ignored
        {"v2;10,10,10,20,20,0,1,;10,0,0,400,240,0,1,", 400, 240},  // the last one counts
        {"10,10,10,100,100,0,1,", 400, 240},              // the first version has no crop
    };
    for (const auto& c : cases) {
        const PixelImage cropped = Render(c.payload);
        EXPECT_EQ(cropped.width, c.width) << c.payload;
        EXPECT_EQ(cropped.height, c.height) << c.payload;
    }
}

// The later payload is in picture pixels: the preview grid given for old payloads is not applied.
TEST_F(AnnotationKinds, PicturePixelsIgnoreThePreviewGrid) {
    const COLORREF red = RGB(0xFF, 0x40, 0x40);
    const PixelImage picture = Render("v2;0,10,10,60,40,16728128,2,", 200, 120);
    EXPECT_EQ(At(picture, 10, 25), red);
    EXPECT_EQ(At(picture, 59, 25), red);
    EXPECT_EQ(At(picture, 20, 50), kWhite);
    const PixelImage legacy = Render("0,10,10,60,40,16728128,2,", 200, 120);
    EXPECT_EQ(At(legacy, 20, 30), red);
    EXPECT_EQ(At(legacy, 10, 25), kWhite);
}

TEST_F(AnnotationKinds, PenStrokesBeyondTheLimitAreRefused) {
    std::string points = "p=";
    for (int i = 0; i <= kMaxPenPoints; ++i)
        points += (i ? ":" : "") + std::to_string(i % 400) + ":" + std::to_string(i % 240);
    PixelImage out;
    char message[64] = {};
    EXPECT_FALSE(RenderAnnotatedCopy("v2;7,0,0,400,240,0,3,," + points, source, &out,
                                     {message, 64}));
    EXPECT_STREQ(message, kTooManyShapes);
    const std::size_t last = points.rfind(':', points.rfind(':') - 1);
    EXPECT_TRUE(RenderAnnotatedCopy("v2;7,0,0,400,240,0,3,," + points.substr(0, last), source,
                                    &out, {message, 64}));
    EXPECT_LT(Count(out, kWhite), 400 * 240 - 1000) << "the stroke was drawn";
}

}  // namespace
}  // namespace Glimtak
