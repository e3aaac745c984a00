// The annotation renderer on real DIB sections: the pixel rules at their own size, and shapes
// drawn on a preview grid landing on a larger capture.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/annotation_render.h"

namespace Glimtak {
namespace {

std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// A capture of solid colour with see-through alpha, as screen captures can have.
void Fill(PixelImage& image, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.PixelAddress(x, y);
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 0;
        }
    }
}

COLORREF At(const PixelImage& image, int x, int y) {
    return static_cast<COLORREF>(image.ColorAt(x, y));
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(0xFF, 0x40, 0x40);

class AnnotationRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source.Create(300, 200));
        Fill(source, 255, 255, 255);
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

TEST_F(AnnotationRender, EmptyPayloadGivesAnOpaqueCopy) {
    const PixelImage out = Render("");
    ASSERT_EQ(out.width, 300);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            ASSERT_EQ(out.PixelAddress(x, y)[3], 255);
            ASSERT_EQ(At(out, x, y), kWhite);
        }
    }
}

TEST_F(AnnotationRender, RectangleOutlineWithSwappedCornersToo) {
    const PixelImage out = Render("0,10,10,60,40,16728128,4,");
    EXPECT_EQ(At(out, 10, 25), kRed);    // left edge
    EXPECT_EQ(At(out, 35, 10), kRed);    // top edge
    EXPECT_EQ(At(out, 59, 25), kRed);    // right edge, inside the exclusive corner
    EXPECT_EQ(At(out, 35, 25), kWhite);  // outline only
    EXPECT_EQ(At(out, 35, 5), kWhite);
    const PixelImage swapped = Render("0,60,40,10,10,16728128,4,");
    EXPECT_EQ(
        std::memcmp(out.bits, swapped.bits, static_cast<std::size_t>(out.stride) * out.height), 0);
    // A degenerate rectangle draws nothing.
    const PixelImage flat = Render("0,10,10,10,40,16728128,4,;3,5,5,5,50,0,4,;4,7,1,90,1,255,1,");
    EXPECT_EQ(At(flat, 10, 25), kWhite);
    EXPECT_EQ(At(flat, 50, 1), kWhite);
}

// The head is a filled triangle 16 px a side (4 × the width) with a 0.4 rad half-angle: its base
// lies 14.74 px back from the tip and reaches 6.23 px either side of the shaft.
TEST_F(AnnotationRender, ArrowShaftAndFilledHead) {
    const PixelImage out = Render("1,100,100,200,100,255,4,");
    const COLORREF blue = RGB(0, 0, 255);
    EXPECT_EQ(At(out, 150, 100), blue);
    EXPECT_EQ(At(out, 150, 98), blue);
    EXPECT_EQ(At(out, 150, 97), kWhite);
    EXPECT_EQ(At(out, 188, 97), blue);  // between where an open head's arm and shaft would run
    EXPECT_EQ(At(out, 188, 103), blue);
    EXPECT_EQ(At(out, 186, 95), blue);
    EXPECT_EQ(At(out, 190, 94), kWhite);
    EXPECT_EQ(At(out, 186, 86), kWhite);
    EXPECT_EQ(At(out, 201, 100), kWhite);
    const PixelImage dot = Render("1,5,5,5,5,255,4,");
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(At(dot, x, y), kWhite);
}

TEST_F(AnnotationRender, MosaicHighlightAndText) {
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            source.PixelAddress(x, y)[2] = static_cast<std::uint8_t>(x * 9);
    const PixelImage mosaic = Render("3,0,0,25,25,0,10,");
    EXPECT_EQ(At(mosaic, 0, 0), At(mosaic, 9, 9));
    EXPECT_NE(At(mosaic, 9, 0), At(mosaic, 10, 0));
    EXPECT_EQ(GetRValue(At(mosaic, 20, 22)), (180 + 189 + 198 + 207 + 216) / 5);  // a 5-wide cell
    EXPECT_EQ(GetRValue(At(mosaic, 25, 0)), 225);                                 // outside

    Fill(source, 255, 255, 255);
    const PixelImage highlight = Render("4,250,150,400,400,16768000,1,");
    EXPECT_EQ(At(highlight, 260, 160), RGB(255, 246, 191));
    EXPECT_EQ(At(highlight, 299, 199), RGB(255, 246, 191));
    EXPECT_EQ(At(highlight, 249, 160), kWhite);

    const PixelImage text = Render("2,20,20,0,0,255,1," + Base64("W截图"));
    int blue = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 90; ++x)
            blue += At(text, x, y) == RGB(0, 0, 255);
    EXPECT_GT(blue, 20);
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(At(text, x, 10), kWhite) << "text starts at its point";
}

// The ink of one text annotation at (20, 20), as a row-major mask of its 40 × 40 cell.
std::string InkOf(const PixelImage& image) {
    std::string mask;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x)
            mask += At(image, x, y) == kWhite ? '.' : '#';
    return mask;
}

// Chinese text needs a font with Chinese glyphs behind the default face; without one every
// character is the same missing-glyph box.
TEST_F(AnnotationRender, ChineseTextIsDrawnWithItsOwnGlyphs) {
    const std::string first = InkOf(Render("2,20,20,0,0,0,1," + Base64("标")));
    const std::string second = InkOf(Render("2,20,20,0,0,0,1," + Base64("注")));
    // U+E000 is a private-use character no font here has: the missing-glyph box itself.
    const std::string box = InkOf(Render("2,20,20,0,0,0,1," + Base64("\xEE\x80\x80")));
    EXPECT_NE(first.find('#'), std::string::npos);
    EXPECT_TRUE(first != second) << "two characters drawn as the same box";
    EXPECT_TRUE(first != box) << "标 drawn as the missing-glyph box";
    EXPECT_TRUE(second != box) << "注 drawn as the missing-glyph box";
}

TEST_F(AnnotationRender, PreviewGridShapesLandScaledOnTheCapture) {
    // A 300 × 200 capture shown as a 150 × 100 preview: twice the coordinates, twice the pen.
    const PixelImage out = Render("0,10,10,60,40,16728128,2,", 150, 100);
    EXPECT_EQ(At(out, 20, 50), kRed);
    EXPECT_EQ(At(out, 18, 50), kRed);  // a 4-pixel pen straddles the edge
    EXPECT_EQ(At(out, 10, 50), kWhite);
    EXPECT_EQ(At(out, 70, 50), kWhite);
    EXPECT_EQ(At(out, 119, 50), kRed);
    EXPECT_EQ(At(out, 70, 20), kRed);
}

}  // namespace
}  // namespace Glimtak
