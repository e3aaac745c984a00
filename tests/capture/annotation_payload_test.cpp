#include "imaging/annotation_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace Glimtak {
namespace {

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                kAlphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

TEST(DecodeBase64, Rules) {
    const struct {
        std::u16string text;
        bool ok;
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
        std::string out = "prefix:";
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok);
        EXPECT_EQ(out, "prefix:" + c.bytes);
    }
}

TEST(ParseShapes, RecordsFieldsAndLimits) {
    std::vector<AnnotationShape> shapes;
    const std::string payload = ";0,10,10,60,40,16728128,4,;;1, 5,-6,+7,8x,-1,0;2,1,2,1,2,255,99," +
                                Base64("截图") +
                                ",extra;3,1,2;4,0,0,5,5,4294967295,abc;2,0,0,0,0,0,1,@@";
    ASSERT_TRUE(ParseShapes(payload, shapes));
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].type, 0);
    EXPECT_EQ(shapes[0].x2, 60);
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
    EXPECT_EQ(shapes[2].stroke, 40);
    EXPECT_EQ(shapes[2].text, "截图");
    EXPECT_EQ(shapes[3].type, 4);  // the three-field record was skipped
    EXPECT_EQ(shapes[3].color, 0xFFFFFFu);
    EXPECT_EQ(shapes[3].stroke, 1);  // no digits read as 0
    EXPECT_EQ(shapes[4].text, "");   // bad text Base64 leaves the text empty

    EXPECT_TRUE(ParseShapes("", shapes));
    EXPECT_TRUE(shapes.empty());
}

TEST(ParseShapes, LongTextIsCutAtACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "图";  // 180 bytes
    std::vector<AnnotationShape> shapes;
    ParseShapes("2,0,0,0,0,0,1," + Base64(text), shapes);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].text.size(), 159u);  // 53 whole characters
    EXPECT_EQ(shapes[0].text, text.substr(0, 159));

    ParseShapes("2,0,0,0,0,0,1," + Base64(std::string(158, 'a') + "图"), shapes);
    EXPECT_EQ(shapes[0].text, std::string(158, 'a'));
}

TEST(BuildCommands, ShapesBecomeCommands) {
    std::vector<AnnotationShape> shapes;
    ParseShapes(
        "0,60,40,10,10,16728128,4,;1,5,5,5,5,0,0,;3,10,10,10,50,0,5,;3,0,0,25,25,0,1,;"
        "4,9,9,1,1,16768000,30,;2,3,4,0,0,0,7,;2,3,4,0,0,0,7," +
            Base64("hi") + ";7,0,0,5,5,0,1,",
        shapes);
    AnnotationCommandList list;
    BuildCommands(shapes, list);
    ASSERT_EQ(list.count, 5);
    EXPECT_EQ(list.commands[0].kind, kAnnotationRectangle);
    EXPECT_EQ(list.commands[0].rect.left, 10);
    EXPECT_EQ(list.commands[0].rect.top, 10);
    EXPECT_EQ(list.commands[0].rect.right, 60);
    EXPECT_EQ(list.commands[0].rect.bottom, 40);
    EXPECT_EQ(list.commands[0].width, 4);
    EXPECT_EQ(list.commands[1].kind, kAnnotationArrow);  // zero-length arrows are kept
    EXPECT_EQ(list.commands[1].width, 1);
    EXPECT_EQ(list.commands[2].kind, kAnnotationMosaic);  // the empty mosaic was dropped
    EXPECT_EQ(list.commands[2].width, 2);
    EXPECT_EQ(list.commands[3].kind, kAnnotationHighlight);
    EXPECT_EQ(list.commands[3].width, 1);
    EXPECT_EQ(list.commands[3].rect.left, 1);
    EXPECT_EQ(list.commands[4].kind, kAnnotationText);  // the empty text was dropped
    EXPECT_STREQ(list.commands[4].text, "hi");
    EXPECT_EQ(list.commands[4].from.x, 3);
    EXPECT_EQ(list.commands[4].to.y, 4);
}

TEST(BuildCommands, AtMost128ShapesAndCommands) {
    std::string payload = "0,0,0,0,0,0,1,;";  // draws nothing but counts as a shape
    for (int i = 0; i < 200; ++i)
        payload += "0,0,0,5,5,0,1,;";
    std::vector<AnnotationShape> shapes;
    ParseShapes(payload, shapes);
    EXPECT_EQ(shapes.size(), 128u);
    AnnotationCommandList list;
    BuildCommands(shapes, list);
    EXPECT_EQ(list.count, 127);

    shapes.assign(300, shapes[1]);
    AnnotationCommandList full;
    BuildCommands(shapes, full);
    EXPECT_EQ(full.count, 128);
}

}  // namespace
}  // namespace Glimtak
