/*
 * Follows a payload string from text to drawing commands: Base64 text is decoded,
 * semicolon-separated records become shapes, and those shapes are then turned into commands or
 * searched for a crop rectangle. ParseShapes also reports a version, which has to be handed on to
 * BuildCommands, because the same records yield fewer commands under the legacy version. Malformed
 * records are skipped, while going over a limit refuses the payload and leaves the shape vector
 * empty. Several tests reuse one vector across calls, so they also check that old shapes do not
 * survive a new parse.
 */
#include "imaging/annotation_payload.h"
#include "tests/support/base64_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace Glimtak {
namespace {

using Testing::Base64;

TEST(DecodeBase64, Rules) {
    const struct {
        std::u16string text;
        bool ok;
        // What must have been written even when ok is false. A byte comes out once eight bits are
        // there: "TQ" holds 12 bits, giving "M" and four spare bits, while a lone "Q" has six bits
        // and gives nothing.
        std::string bytes;
    } cases[] = {
        {u"", true, ""},
        {u"TWFu", true, "Man"},
        {u"TWE=", true, "Ma"},
        {u"TWE", true, "Ma"},           // missing padding is fine
        {u"T W\tF\r\nu", true, "Man"},  // blanks skipped anywhere
        {u"TQ==", true, "M"},
        {u"TQ== \n=", true, "M"},      // only padding and blanks after "="
        {u"TWFuTQ=x", false, "ManM"},  // data after padding
        {u"TWFu!WFu", false, "Man"},   // bad character keeps what came before
        {u"TWFu-", false, "Man"},      // URL-safe alphabet is not accepted
        {u"5Ymq", true, "\xE5\x89\xAA"},
        {u"Q", true, ""},  // leftover bits dropped
    };
    for (const auto& c : cases) {
        // Starting from a non-empty string shows that decoding appends to the output and leaves
        // earlier content in place, on failure as well.
        std::string out = "prefix:";
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok);
        EXPECT_EQ(out, "prefix:" + c.bytes);
    }
}

TEST(ParseShapes, RecordsFieldsAndLimits) {
    std::vector<AnnotationShape> shapes;
    // The fields run type, x1, y1, x2, y2, colour, stroke, text. Empty records between semicolons
    // count for nothing, a field after the text is ignored, and a record with seven fields is
    // accepted without a text.
    const std::string payload = ";0,10,10,60,40,16728128,4,;;1, 5,-6,+7,8x,-1,0;2,1,2,1,2,255,99," +
                                Base64("截图") +
                                ",extra;3,1,2;4,0,0,5,5,4294967295,abc;2,0,0,0,0,0,1,@@";
    ASSERT_TRUE(ParseShapes(payload, shapes));
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].type, 0);
    EXPECT_EQ(shapes[0].x2, 60);
    // 16728128 is 0xFF4040, so the colour travels as a plain decimal number.
    EXPECT_EQ(shapes[0].color, 0xFF4040u);
    EXPECT_EQ(shapes[0].stroke, 4);
    EXPECT_EQ(shapes[0].text, "");
    // Leading white space and sign, stop at the first non-digit, negative colour wraps.
    EXPECT_EQ(shapes[1].x1, 5);
    EXPECT_EQ(shapes[1].y1, -6);
    EXPECT_EQ(shapes[1].x2, 7);
    EXPECT_EQ(shapes[1].y2, 8);
    EXPECT_EQ(shapes[1].color, 0xFFFFFFu);
    EXPECT_EQ(shapes[1].stroke, 1);  // 0 clamps to 1
    // The stroke of 99 is cut to the upper bound of 40.
    EXPECT_EQ(shapes[2].stroke, 40);
    EXPECT_EQ(shapes[2].text, "截图");
    EXPECT_EQ(shapes[3].type, 4);  // the three-field record was skipped
    // 4294967295 is 0xFFFFFFFF, too large for a signed 32-bit number; its low 24 bits are what
    // remains.
    EXPECT_EQ(shapes[3].color, 0xFFFFFFu);
    EXPECT_EQ(shapes[3].stroke, 1);  // no digits read as 0
    EXPECT_EQ(shapes[4].text, "");   // bad text Base64 leaves the text empty

    // An empty payload is valid, and it must still clear the five shapes left from the parse
    // above.
    EXPECT_TRUE(ParseShapes("", shapes));
    EXPECT_TRUE(shapes.empty());
}

// The count is in copies of the piece, not bytes: 60 copies of a three-byte character make 180
// bytes.
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Texts up to the limit arrive whole, in any script; one byte more refuses the whole payload,
// never cutting a text.
TEST(ParseShapes, TextsAreWholeOrRefused) {
    const struct {
        const char* what;
        std::string text;
        bool whole;
    } cases[] = {
        {"60 Chinese characters", Repeat("图", 60), true},
        {"256 Chinese characters", Repeat("图", kMaxTextUnits), true},
        {"128 emoji, 256 units", Repeat("\xF0\x9F\x98\x80", kMaxTextUnits / 2), true},
        {"exactly the byte limit", std::string(kMaxTextBytes, 'a'), true},
        {"one byte past it", std::string(kMaxTextBytes + 1, 'a'), false},
        {"far past it", Repeat("图", 2000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AnnotationShape> shapes;
        // The non-null start value proves that a successful parse resets the pointer to null.
        const char* problem = "stale";
        // The long text sits between two valid records, so a refusal has to discard the shape
        // already read before it.
        const bool ok = ParseShapes(
            "0,1,1,9,9,0,2,;2,0,0,0,0,0,1," + Base64(c.text) + ";3,0,0,9,9,0,4,", shapes, &problem);
        EXPECT_EQ(ok, c.whole);
        if (c.whole) {
            EXPECT_EQ(problem, nullptr);
            ASSERT_EQ(shapes.size(), 3u);
            EXPECT_EQ(shapes[1].text, c.text);
        } else {
            EXPECT_STREQ(problem, kTextTooLong);
            EXPECT_TRUE(shapes.empty()) << "a refused payload draws nothing at all";
        }
    }
}

TEST(BuildCommands, ShapesBecomeCommands) {
    std::vector<AnnotationShape> shapes;
    // Eight records give five commands: the mosaic with x from 10 to 10, the text without content
    // and the type 7 record, which needs version 2, all disappear.
    ParseShapes(
        "0,60,40,10,10,16728128,4,;1,5,5,5,5,0,0,;3,10,10,10,50,0,5,;3,0,0,25,25,0,1,;"
        "4,9,9,1,1,16768000,30,;2,3,4,0,0,0,7,;2,3,4,0,0,0,7," +
            Base64("hi") + ";7,0,0,5,5,0,1,",
        shapes);
    AnnotationCommandList list;
    BuildCommands(shapes, list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].kind, kAnnotationRectangle);
    // The record runs from (60, 40) to (10, 10); the corners are sorted so that left and top hold
    // the smaller values.
    EXPECT_EQ(list[0].rect.left, 10);
    EXPECT_EQ(list[0].rect.top, 10);
    EXPECT_EQ(list[0].rect.right, 60);
    EXPECT_EQ(list[0].rect.bottom, 40);
    EXPECT_EQ(list[0].width, 4);
    EXPECT_EQ(list[1].kind, kAnnotationArrow);  // zero-length arrows are kept
    EXPECT_EQ(list[1].width, 1);
    EXPECT_EQ(list[2].kind, kAnnotationMosaic);  // the empty mosaic was dropped
    // A mosaic has a higher minimum than other strokes: the record asks for 1 and gets 2.
    EXPECT_EQ(list[2].width, 2);
    EXPECT_EQ(list[3].kind, kAnnotationHighlight);
    // The record's stroke of 30 has no effect on a highlight.
    EXPECT_EQ(list[3].width, 1);
    EXPECT_EQ(list[3].rect.left, 1);
    EXPECT_EQ(list[4].kind, kAnnotationText);  // the empty text was dropped
    EXPECT_EQ(list[4].text, "hi");
    EXPECT_EQ(list[4].from.x, 3);
    // The record's second point is (0, 0), yet this is 4: a text command takes its end from the
    // first point.
    EXPECT_EQ(list[4].to.y, 4);
}

// The limit holds whole: every shape up to it becomes a command, the last (a mosaic) included;
// one shape more refuses the payload instead of dropping any.
TEST(BuildCommands, EveryShapeUpToTheLimitIsDrawnOneMoreIsRefused) {
    std::string payload;
    // The remainder keeps x1 within 0..49, left of x2 = 60, so none of these rectangles is flat.
    for (int i = 0; i < kMaxShapes - 1; ++i)
        payload += "0," + std::to_string(i % 50) + ",0,60,40,16728128,2,;";
    payload += "3,5,5,45,45,0,8,";
    std::vector<AnnotationShape> shapes;
    ASSERT_TRUE(ParseShapes(payload, shapes));
    AnnotationCommandList list;
    BuildCommands(shapes, list);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kMaxShapes));
    EXPECT_EQ(list.back().kind, kAnnotationMosaic);
    EXPECT_EQ(list.back().width, 8);

    // Records that draw nothing count as shapes too: the page never sends them, and counting
    // them keeps the limit a plain count of records.
    for (const std::string& extra :
         {std::string(";3,5,5,45,45,0,8,"), std::string(";0,0,0,0,0,0,1,")}) {
        const char* problem = nullptr;
        // The vector still holds the full list from the successful parse, so finding it empty
        // afterwards shows that the refusal cleared it.
        EXPECT_FALSE(ParseShapes(payload + extra, shapes, &problem));
        EXPECT_STREQ(problem, kTooManyShapes);
        EXPECT_TRUE(shapes.empty());
    }
}

TEST(ParseShapes, VersionTwoFields) {
    std::vector<AnnotationShape> shapes;
    int version = 0;
    // Named fields follow the eight fixed ones, so a record without text keeps an empty eighth
    // field, as in ",,p=". Unknown names such as zz are skipped. The p list is x:y pairs: seven
    // numbers make three points with one left over.
    const std::string payload = "v2;2,10,50,0,0,255,1," + Base64("标注") +
                                ",s=40,t=2,zz=9;7,1,2,30,40,0,6,,p=1:2:30:40:5:9:7;"
                                "8,5,5,0,0,0,1,,s=33,t=9;0,1,1,9,9,0,2,,s=;5,1,2,3,4,0,3";
    ASSERT_TRUE(ParseShapes(payload, shapes, nullptr, &version));
    EXPECT_EQ(version, kPicturePayload);
    ASSERT_EQ(shapes.size(), 5u) << "the marker is no shape";
    EXPECT_EQ(shapes[0].text, "标注");
    EXPECT_EQ(shapes[0].size, 40);
    EXPECT_EQ(shapes[0].textStyle, kTextLabel);
    ASSERT_EQ(shapes[1].points.size(), 3u) << "the lone trailing number is dropped";
    EXPECT_EQ(shapes[1].points[1].x, 30);
    EXPECT_EQ(shapes[1].points[1].y, 40);
    EXPECT_EQ(shapes[1].points[2].y, 9);
    EXPECT_EQ(shapes[2].size, 33);
    EXPECT_EQ(shapes[2].textStyle, kTextPlain) << "unknown styles read as plain";
    EXPECT_EQ(shapes[3].size, 0);
    EXPECT_EQ(shapes[4].type, kAnnotationEllipse);

    // Only a leading marker counts, and version 1 ignores the fields a later version adds.
    const struct {
        const char* payload;
        int version;
    } markers[] = {{"", kLegacyPayload},
                   {"0,1,1,9,9,0,2,", kLegacyPayload},
                   {";;v2;0,1,1,9,9,0,2,", kPicturePayload},
                   {"0,1,1,9,9,0,2,;v2", kLegacyPayload},
                   {"v3;0,1,1,9,9,0,2,", kLegacyPayload},
                   {"v2 ;0,1,1,9,9,0,2,", kLegacyPayload}};
    for (const auto& m : markers) {
        // The version variable keeps its value between rounds, so each parse has to write it, even
        // for an empty payload.
        ASSERT_TRUE(ParseShapes(m.payload, shapes, nullptr, &version)) << m.payload;
        EXPECT_EQ(version, m.version) << m.payload;
    }
    // The same named fields without the marker: size, style and points all stay at their defaults.
    ASSERT_TRUE(ParseShapes("2,10,50,0,0,255,1," + Base64("a") + ",s=40,t=2;7,0,0,1,1,0,1,,p=1:2",
                            shapes, nullptr, &version));
    EXPECT_EQ(shapes[0].size, 0);
    EXPECT_EQ(shapes[0].textStyle, kTextPlain);
    EXPECT_TRUE(shapes[1].points.empty());
}

// Point i is (i, 2i), so a count of 2 gives "p=0:0:1:2". The last y is 2 * (count - 1), which
// reveals a list that was cut short.
std::string PenPoints(int count) {
    std::string points = "p=";
    for (int i = 0; i < count; ++i)
        points += (i ? ":" : "") + std::to_string(i) + ":" + std::to_string(2 * i);
    return points;
}

// A pen stroke is whole or the payload is refused: the page thins strokes before sending.
TEST(ParseShapes, PenPointsAreWholeOrRefused) {
    for (int count : {1, kMaxPenPoints, kMaxPenPoints + 1}) {
        std::vector<AnnotationShape> shapes;
        const char* problem = "stale";
        const bool ok = ParseShapes("v2;0,1,1,9,9,0,2,;7,0,0,9,9,0,2,," + PenPoints(count),
                                    shapes, &problem);
        EXPECT_EQ(ok, count <= kMaxPenPoints) << count;
        if (ok) {
            ASSERT_EQ(shapes.size(), 2u);
            ASSERT_EQ(shapes[1].points.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(shapes[1].points.back().y, 2 * (count - 1));
        } else {
            // Too many points in one stroke reports the same problem text as too many records.
            EXPECT_STREQ(problem, kTooManyShapes);
            EXPECT_TRUE(shapes.empty());
        }
    }
}

TEST(BuildCommands, VersionTwoKindsSizesAndStepNumbers) {
    std::vector<AnnotationShape> shapes;
    int version = 0;
    ASSERT_TRUE(ParseShapes(
        "v2;8,10,10,0,0,0,1,;5,40,30,10,10,255,3,;8,50,50,0,0,0,1,,s=500;6,1,2,3,4,0,5,;"
        "2,7,8,0,0,0,1," + Base64("x") + ",s=3,t=1;9,0,0,30,20,0,40,;10,0,0,5,5,0,1,;"
        "7,0,0,4,4,0,2,;7,0,0,4,4,0,2,,p=3:4;9,0,0,0,20,0,4,;8,1,1,0,0,0,1,,s=2;5,1,1,1,9,0,1,",
        shapes, nullptr, &version));
    AnnotationCommandList list;
    BuildCommands(shapes, list, version);
    const struct {
        // Steps are numbered among themselves, in record order: the commands at indexes 0, 2 and 7
        // get 1, 2 and 3, and other kinds keep 0. Sizes are clamped per kind, so s=500 and s=2
        // land on the step limits and s=3 on the text minimum; a step without s gets the default.
        int kind, width, size, number;
    } expected[] = {
        {kAnnotationStep, 1, kDefaultStepSize, 1},
        {kAnnotationEllipse, 3, 0, 0},
        {kAnnotationStep, 1, kMaxStepSize, 2},
        {kAnnotationLine, 5, 0, 0},
        {kAnnotationText, 1, kMinTextSize, 0},
        {kAnnotationBlur, 20, 0, 0},  // the crop and the pen without points draw nothing
        {kAnnotationPen, 2, 0, 0},    // and neither does the flat blur
        {kAnnotationStep, 1, kMinStepSize, 3},
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the list's size.
    // Twelve records leave eight commands; the last one, an ellipse with x from 1 to 1, is dropped
    // as flat too.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].kind, expected[i].kind) << i;
        EXPECT_EQ(list[i].width, expected[i].width) << i;
        EXPECT_EQ(list[i].size, expected[i].size) << i;
        EXPECT_EQ(list[i].number, expected[i].number) << i;
    }
    EXPECT_EQ(list[1].rect.left, 10);
    EXPECT_EQ(list[1].rect.bottom, 30);
    EXPECT_EQ(list[3].to.y, 4);
    EXPECT_EQ(list[4].textStyle, kTextOutlined);
    EXPECT_EQ(list[6].points.size(), 1u);

    // The same records without the marker: the new kinds draw nothing, text keeps its old form.
    ParseShapes("8,10,10,0,0,0,1,;5,40,30,10,10,255,3,;6,1,2,3,4,0,5,;2,7,8,0,0,0,1," +
                    Base64("x") + ",s=30;9,0,0,30,20,0,40,;7,0,0,4,4,0,2,,p=3:4",
                shapes, nullptr, &version);
    // Emptied so that commands from the first build cannot be counted in the second.
    list.clear();
    BuildCommands(shapes, list, version);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, kAnnotationText);
    EXPECT_EQ(list[0].size, 0);
}

TEST(FindCrop, TheLastCropThatKeepsPixels) {
    const struct {
        const char* payload;
        bool found;
        // Compared when found is true. Corners are sorted and clipped to the 100 by 80 picture, so
        // (-20, -30, 500, 90) becomes (0, 0, 100, 80). Right and bottom are exclusive: a crop
        // starting at x = 100 or ending at 0 keeps no pixels, and an earlier usable crop then
        // stands.
        PixelRect crop;
    } cases[] = {
        {"v2;0,1,1,9,9,0,2,", false, {}},
        {"v2;10,5,6,50,40,0,1,", true, {5, 6, 50, 40}},
        {"v2;10,50,40,5,6,0,1,", true, {5, 6, 50, 40}},
        {"v2;10,5,6,50,40,0,1,;10,-20,-30,500,90,0,1,", true, {0, 0, 100, 80}},
        {"v2;10,5,6,50,40,0,1,;10,7,7,7,70,0,1,", true, {5, 6, 50, 40}},
        {"v2;10,5,6,50,40,0,1,;10,100,0,150,80,0,1,", true, {5, 6, 50, 40}},
        {"v2;10,-9,-9,0,0,0,1,", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<AnnotationShape> shapes;
        ASSERT_TRUE(ParseShapes(c.payload, shapes));
        // No expected crop has these values, so a call that reports success without filling the
        // rectangle fails the checks below.
        PixelRect crop{-1, -1, -1, -1};
        EXPECT_EQ(FindCrop(shapes, 100, 80, crop), c.found) << c.payload;
        if (!c.found)
            continue;
        EXPECT_EQ(crop.left, c.crop.left) << c.payload;
        EXPECT_EQ(crop.top, c.crop.top) << c.payload;
        EXPECT_EQ(crop.right, c.crop.right) << c.payload;
        EXPECT_EQ(crop.bottom, c.crop.bottom) << c.payload;
    }
}

}  // namespace
}  // namespace Glimtak
