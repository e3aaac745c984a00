/*
 * Checks the layer that turns command results into JSON in a caller's fixed buffer. OkReply and
 * ErrorReply wrap the result and return the code the caller sees, while CopyReplyOut places a
 * finished text or reports that it did not fit. The tests read the buffer back up to its
 * terminator and use '#' fill to catch writes past the capacity.
 */
#include "engine/json_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace Glimtak {
namespace {

TEST(JsonQuote, QuotesTheEscapedText) {
    EXPECT_EQ(JsonQuote(u"a\"b\x01"), u"\"a\\\"b\\u0001\"");
    EXPECT_EQ(JsonQuoteUtf8("bad \xFF byte"), u"\"bad \xFFFD byte\"");
}

TEST(JsonReply, SuccessAndFailureShapes) {
    char16_t out[128];
    EXPECT_EQ(OkReply(out, 128, u""), 0);
    EXPECT_EQ(std::u16string(out), u"{\"ok\":true}");
    EXPECT_EQ(OkReply(out, 128, u"\"dir\":\"x\""), 0);
    EXPECT_EQ(std::u16string(out), u"{\"ok\":true,\"dir\":\"x\"}");
    EXPECT_EQ(ErrorReply(out, 128, 3, "保存失败\x1F"), 3);
    EXPECT_EQ(std::u16string(out), u"{\"ok\":false,\"message\":\"保存失败\\u001F\"}");
}

TEST(JsonReply, AReplyThatDoesNotFitIsNeverHandedOutCut) {
    const std::u16string reply = u"{\"ok\":true}";  // 11 units
    const int length = static_cast<int>(reply.size());
    const int tooLong = static_cast<int>(kReplyTooLong.size());
    // Capacity counts the terminator, so the 11-unit reply fails at 11 and fits at 12. On the
    // failing rows kReplyTooLong has no room either, which leaves an empty string.
    const struct {
        int capacity;
        std::u16string expected;
        bool fits;
    } cases[] = {
        {1, u"", false},
        {2, u"", false},
        {length, u"", false},
        {length + 1, reply, true},
        {length + 20, reply, true},
    };
    for (const auto& c : cases) {
        char16_t out[64];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(CopyReplyOut(reply, out, c.capacity), c.fits) << "capacity " << c.capacity;
        EXPECT_EQ(std::u16string(out), c.expected) << "capacity " << c.capacity;
        for (int i = c.capacity; i < 64; ++i)
            ASSERT_EQ(out[i], u'#') << "capacity " << c.capacity;
    }

    // Where the short message fits, it replaces the reply, with its own code.
    const std::u16string longReply = u"{\"ok\":true,\"x\":\"" + std::u16string(100, u'y') + u"\"}";
    std::u16string out(static_cast<std::size_t>(tooLong) + 1, u'#');
    EXPECT_FALSE(CopyReplyOut(longReply, out.data(), tooLong + 1));
    EXPECT_EQ(std::u16string(out.c_str()), kReplyTooLong);
    EXPECT_EQ(OkReply(out.data(), tooLong + 1, u"\"x\":\"" + std::u16string(100, u'y') + u"\""),
              kReplyTooLongCode);
    EXPECT_EQ(std::u16string(out.c_str()), kReplyTooLong);
    // The 100-character message does not fit, so code 3 gives way to kReplyTooLongCode; the
    // one-letter message after it fits and keeps 3.
    EXPECT_EQ(ErrorReply(out.data(), tooLong + 1, 3, std::string(100, 'm')), kReplyTooLongCode);
    EXPECT_EQ(std::u16string(out.c_str()), kReplyTooLong);
    EXPECT_EQ(ErrorReply(out.data(), tooLong + 1, 3, "m"), 3);

    // Without a buffer or a positive capacity no text is wanted: nothing is written, and the
    // result still counts as fitting.
    char16_t untouched[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_TRUE(CopyReplyOut(reply, untouched, 0));
    EXPECT_TRUE(CopyReplyOut(reply, untouched, -5));
    EXPECT_TRUE(CopyReplyOut(reply, nullptr, 10));
    EXPECT_EQ(std::u16string(untouched, 4), u"####");
}

TEST(JsonMembers, JoinsMembersWithCommas) {
    JsonMembers members;
    members.Integer("n", -12);
    members.Boolean("b", false);
    // Utf8String quotes and escapes its value, while Raw takes one that is already JSON.
    members.Utf8String("s", "C:\\截图");
    members.Raw("o", u"{}");
    EXPECT_EQ(members.Text(), u"\"n\":-12,\"b\":false,\"s\":\"C:\\\\截图\",\"o\":{}");
}

}  // namespace
}  // namespace Glimtak
