// The vector kinds drawn by the coverage rasterizer: which pixels each shape covers fully, which
// it leaves alone and which it shares along its anti-aliased edges.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/annotation_payload.h"
#include "imaging/coverage_raster.h"
#include "imaging/shape_outline.h"

namespace Glimtak {
namespace {

// A white picture with see-through alpha; Green(x, y) reads one channel as a 0..255 value.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4, 255) {
        for (std::size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0;
    }
    BgraPixels View() { return {bytes.data(), width, height, width * 4}; }
    const std::uint8_t* At(int x, int y) const {
        return &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    int Green(int x, int y) const { return At(x, y)[1]; }
};

// Draws the one vector shape of a version-2 record in black.
Picture Draw(const std::string& record, int width = 120, int height = 100) {
    std::vector<AnnotationShape> shapes;
    int version = 0;
    EXPECT_TRUE(ParseShapes("v2;" + record, shapes, nullptr, &version));
    AnnotationCommandList list;
    BuildCommands(shapes, list, version);
    Picture picture(width, height);
    for (const AnnotationCommand& command : list) {
        Outline outline;
        if (OutlineForCommand(command, 1.0, outline))
            FillOutline(picture.View(), outline, command.color);
    }
    return picture;
}

enum Expect { kFull, kNone, kPartial };

struct Probe {
    int x, y;
    Expect expect;
};

void CheckProbes(const Picture& picture, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        const int green = picture.Green(probe.x, probe.y);
        const char* where = probe.expect == kFull ? "covered" : probe.expect == kNone ? "clear"
                                                                                        : "an edge";
        SCOPED_TRACE(testing::Message() << "(" << probe.x << ", " << probe.y << ") should be "
                                        << where << ", green " << green);
        switch (probe.expect) {
            case kFull:
                EXPECT_EQ(green, 0);
                EXPECT_EQ(picture.At(probe.x, probe.y)[3], 255);
                break;
            case kNone:
                EXPECT_EQ(green, 255);
                EXPECT_EQ(picture.At(probe.x, probe.y)[3], 0);
                break;
            case kPartial:
                EXPECT_GT(green, 0);
                EXPECT_LT(green, 255);
                break;
        }
    }
}

TEST(ShapeOutline, EachKindCoversItsPixels) {
    const struct {
        const char* what;
        std::string record;
        std::vector<Probe> probes;
    } cases[] = {
        // Edges at 20 and 80 wide 4: the band runs 18..22 and 78..82, mitred at the corners.
        {"rectangle",
         "0,20,30,80,70,0,4,",
         {{18, 50, kFull}, {21, 50, kFull}, {17, 50, kNone}, {22, 50, kNone}, {50, 50, kNone},
          {81, 68, kFull}, {82, 68, kNone}, {18, 28, kFull}, {81, 71, kFull}, {17, 27, kNone}}},
        // An odd width leaves half pixels on both sides.
        {"rectangle of width 3",
         "0,20,30,80,70,0,3,",
         {{18, 50, kPartial}, {19, 50, kFull}, {20, 50, kFull}, {21, 50, kPartial},
          {17, 50, kNone}, {22, 50, kNone}}},
        // Centre (60, 50), radii 40 × 30, width 6: the band spans 3 px either side of the curve.
        {"ellipse",
         "5,20,20,100,80,0,6,",
         {{20, 50, kFull}, {18, 50, kFull}, {22, 50, kFull}, {16, 50, kNone}, {24, 50, kNone},
          {60, 20, kFull}, {60, 79, kFull}, {60, 50, kNone}, {99, 50, kFull}, {25, 25, kNone},
          {31, 28, kFull}}},
        // Flat enough that the pen is wider than the tightest bend: still one solid band.
        {"thin ellipse, wide pen",
         "5,10,45,110,55,0,12,",
         {{60, 50, kFull}, {10, 50, kFull}, {2, 50, kNone}, {60, 39, kFull}, {60, 37, kNone},
          {60, 45, kFull}}},
        // Round caps reach width / 2 past each end along the line.
        {"line",
         "6,20,50,100,50,0,10,",
         {{20, 50, kFull}, {16, 50, kFull}, {14, 50, kNone}, {103, 50, kFull}, {106, 50, kNone},
          {60, 45, kFull}, {60, 54, kFull}, {60, 44, kNone}, {60, 56, kNone}, {15, 45, kNone},
          {16, 46, kPartial}}},
        // A right angle with a round join: the outer corner is rounded, the inner one filled.
        {"pen",
         "7,20,20,80,80,0,8,,p=20:20:80:20:80:80",
         {{50, 20, kFull}, {80, 50, kFull}, {82, 18, kFull}, {84, 16, kNone}, {50, 50, kNone},
          {50, 15, kNone}, {17, 20, kFull}, {16, 20, kPartial}, {80, 82, kFull}, {80, 84, kNone},
          {76, 24, kFull}, {75, 25, kNone}}},
        {"pen of one point is a dot",
         "7,40,40,40,40,0,10,,p=40:40",
         {{40, 40, kFull}, {36, 40, kFull}, {44, 40, kPartial}, {45, 40, kNone}, {40, 46, kNone}}},
        // Tip at (100, 50), width 4: head 16 long, half-angle 0.4 rad; its base sits
        // 16 cos 0.4 = 14.74 back from the tip and spans 16 sin 0.4 = 6.23 either side.
        {"arrow",
         "1,20,50,100,50,0,4,",
         {{20, 49, kFull}, {19, 49, kNone}, {60, 48, kFull}, {60, 51, kFull}, {60, 47, kNone},
          {60, 52, kNone}, {87, 46, kFull}, {87, 53, kFull}, {87, 43, kNone}, {87, 56, kNone},
          {87, 44, kPartial}, {96, 49, kFull}, {101, 49, kNone}, {92, 45, kNone},
          {92, 46, kPartial}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckProbes(Draw(c.record), c.probes);
    }
}

// The old arrow kind gets the same filled head; a short arrow is all head, a zero-length one
// nothing, and a zero-length line nothing either.
TEST(ShapeOutline, ArrowHeadsAreFilledAtAnyLength) {
    CheckProbes(Draw("1,40,50,50,50,0,2,"),
                {{45, 49, kFull}, {45, 50, kFull}, {40, 48, kPartial}, {39, 50, kNone}});
    const Picture nothing = Draw("1,40,50,40,50,0,9,;6,30,30,30,30,0,9,");
    for (int y = 0; y < nothing.height; ++y)
        for (int x = 0; x < nothing.width; ++x)
            ASSERT_EQ(nothing.Green(x, y), 255) << x << "," << y;
}

// The covered share of an edge pixel is its area: a band of width 3 centred on x = 20 covers
// half of columns 18 and 21 in every row, within a step of the sub-row count.
TEST(ShapeOutline, EdgeCoverageIsTheCoveredArea) {
    const Picture picture = Draw("0,20,30,80,70,0,3,");
    for (int y = 34; y < 66; ++y) {
        EXPECT_NEAR(picture.Green(18, y), 128, 1) << y;
        EXPECT_NEAR(picture.Green(21, y), 128, 1) << y;
    }
    // Diagonal edges: the line from (0,0) to (100,100) of width 2 * sqrt(2) covers, in every
    // row, exactly 2 px; the shares in each row sum to that.
    const Picture diagonal = Draw("6,0,0,100,100,0,1,");
    for (int y = 20; y < 80; ++y) {
        double ink = 0;
        for (int x = 0; x < diagonal.width; ++x)
            ink += (255 - diagonal.Green(x, y)) / 255.0;
        EXPECT_NEAR(ink, std::sqrt(2.0), 0.05) << y;
    }
}

// Overlapping parts of one shape do not darken: the union is covered once, and where a pen runs
// back over itself the pixels are exactly the colour.
TEST(ShapeOutline, OverlapsCoverOnce) {
    Picture picture(60, 40);
    Outline outline;
    AddStroke(outline, {{10, 20}, {50, 20}, {10, 20}}, 6, false);
    AddStroke(outline, {{30, 5}, {30, 35}}, 4, false);
    FillOutline(picture.View(), outline, 0x808080);
    for (int x = 12; x < 48; ++x)
        EXPECT_EQ(picture.Green(x, 20), 0x80) << x;
    for (int y = 8; y < 32; ++y)
        EXPECT_EQ(picture.Green(29, y), 0x80) << y;
}

TEST(ShapeOutline, HolesAndClipping) {
    Picture picture(40, 40);
    Outline outline;
    outline.AddPolygon({{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}});
    outline.AddPolygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, Outline::Turn::kNegative);
    FillOutline(picture.View(), outline, 0x000000);
    CheckProbes(picture, {{0, 0, kFull}, {39, 39, kFull}, {9, 20, kFull}, {10, 20, kNone},
                          {29, 29, kNone}, {30, 29, kFull}});
}

}  // namespace
}  // namespace Glimtak
