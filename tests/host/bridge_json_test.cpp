// The bridge's JSON texts: members read by literal search from the page's requests, the replies
// written for the page, and which documents may send requests at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/json_text.h"
#include "host/bridge/message_source.h"

namespace WebView2ToolHost {
namespace {

using Glimtak::Utf16ToUtf8;

// Escapes control units so that a failing case prints readably.
std::string Shown(std::u16string_view text) {
    // Surrogate halves are escaped too, because each unit is converted alone below and half a pair
    // has no UTF-8 form. U+1F600 therefore prints as <D83D><DE00>.
    std::string shown;
    for (const char16_t unit : text) {
        if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) {
            // Six characters for any 16-bit unit, such as <D83D>, and the terminating NUL make
            // seven, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(unit));
            shown += hex;
        } else {
            shown += Utf16ToUtf8(std::u16string(1, unit));
        }
    }
    return shown;
}

// The rows pin down a text search, not a parse. The quoted key, the colon and the opening quote
// must follow each other without blanks, at whatever depth they first occur. A missing member, a
// value that is not a string and an empty string all read as empty, so a caller cannot tell them
// apart. Text that ends inside the string gives what was read so far.
TEST(JsonStringField, ReadsTheFirstLiteralOccurrenceWithItsEscapes) {
    const struct {
        const char16_t* text;
        const char16_t* key;
        std::u16string expected;
    } cases[] = {
        {uR"({"type":"run","id":"h1"})", u"type", u"run"},
        {uR"({"type":"run","id":"h1"})", u"id", u"h1"},
        {uR"({"type":"run"})", u"id", u""},
        {uR"({"a":{"id":"inner"},"id":"outer"})", u"id", u"inner"},
        {uR"({"note":"\"id\":\"fake\"","id":"real"})", u"id", u"real"},
        {uR"({"type": "run"})", u"type", u""},
        {uR"({"id":12})", u"id", u""},
        {uR"({"id":null})", u"id", u""},
        {uR"({"id":true})", u"id", u""},
        {uR"({"id":{"x":"y"}})", u"id", u""},
        {uR"({"Type":"run"})", u"type", u""},
        {uR"({"s":"a\"b\\c\nd\re\tf"})", u"s", u"a\"b\\c\nd\re\tf"},
        {uR"({"s":"caf\u00e9"})", u"s", u"café"},
        {uR"({"s":"\uD83D\uDE00"})", u"s", u"\U0001F600"},
        {uR"({"s":"a\/b"})", u"s", u"a/b"},
        {uR"({"s":"\q"})", u"s", u"q"},
        {uR"({"s":"\b\f"})", u"s", u"bf"},
        // Fewer than four hexadecimal digits: those there are, and six units are skipped in all.
        {uR"({"s":"\u41zzXY"})", u"s", u"AXY"},
        {uR"({"s":"\uzzzzA"})", u"s", std::u16string(1, u'\0') + u"A"},
        {u"{\"s\":\"ab\\u4", u"s", u"ab\u0004"},
        {u"{\"s\":\"ab\\u", u"s", std::u16string(u"ab") + u'\0'},
        {u"{\"s\":\"ab\\", u"s", u"ab\\"},
        {u"{\"s\":\"unterminated", u"s", u"unterminated"},
        {uR"({"s":""})", u"s", u""},
        {uR"({"":"empty key"})", u"", u"empty key"},
        {uR"({"s":"中文 截图"})", u"s", u"中文 截图"},
        {u"not json at all", u"type", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonStringField(c.text, c.key), c.expected)
            << Utf16ToUtf8(c.text) << " -> " << Shown(JsonStringField(c.text, c.key));
}

// Unlike the string reader, this one skips blanks after the colon. Reading stops at the first unit
// that is not a digit, so 2.9 gives 2 and 1e5 gives 1. A minus counts only with a digit directly
// behind it.
TEST(JsonIntField, ReadsDigitsAfterAnOptionalMinusElseTheFallback) {
    const struct {
        const char16_t* text;
        std::int64_t expected;
    } cases[] = {
        {uR"({"timeoutMs":1500})", 1500},
        {uR"({"timeoutMs":-3})", -3},
        {uR"({"timeoutMs":2.9})", 2},
        {uR"({"timeoutMs":1e5})", 1},
        {uR"({"timeoutMs":  	42})", 42},
        {uR"({"timeoutMs":"42"})", 77},
        {uR"({"timeoutMs":true})", 77},
        {uR"({"timeoutMs":null})", 77},
        {uR"({"timeoutMs":-})", 77},
        {u"{\"timeoutMs\":-", 77},
        {u"{\"timeoutMs\":", 77},
        {uR"({"timeoutMs":- 5})", 77},
        {uR"({"other":5})", 77},
        {uR"({"a":{"timeoutMs":9},"timeoutMs":5})", 9},
        {uR"({"timeoutMs":007})", 7},
        {uR"({"timeoutMs":9223372036854775807})", INT64_MAX},
        {uR"({"timeoutMs":-9223372036854775808})", INT64_MIN},
        // Too many digits for 64 bits: they wrap around (2^64 + 1 reads as 1) and never fail.
        {uR"({"timeoutMs":18446744073709551617})", 1},
        {uR"({"timeoutMs":99999999999999999999999999999999999999999999999999})",
         -5376172055173529601ll},  // (10^50 - 1) mod 2^64, read as signed
    };
    // No row holds the number 77, so a result of 77 can only be the fallback. The digits of
    // INT64_MIN without their sign are one above INT64_MAX, so that row fails if the magnitude is
    // limited to the signed range.
    for (const auto& c : cases)
        EXPECT_EQ(JsonIntField(c.text, u"timeoutMs", 77), c.expected) << Utf16ToUtf8(c.text);
}

// Only the bare words true and false count as values; 1, null, a quoted "true" and the cut-off
// "tru" all leave the fallback. The rows that read a value pass the opposite fallback, so
// returning the fallback by mistake would fail them.
TEST(JsonBoolField, TrueOrFalseAfterBlanksElseTheFallback) {
    const struct {
        const char16_t* text;
        bool fallback;
        bool expected;
    } cases[] = {
        {uR"({"saveSize":true})", false, true},
        {uR"({"saveSize":false})", true, false},
        {uR"({"saveSize": 	true})", false, true},
        {uR"({"saveSize":"true"})", false, false},
        {uR"({"saveSize":1})", true, true},
        {uR"({"saveSize":1})", false, false},
        {uR"({"saveSize":tru})", false, false},
        {uR"({"saveSize":null})", true, true},
        {uR"({"other":true})", false, false},
        {u"{\"saveSize\":", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonBoolField(c.text, u"saveSize", c.fallback), c.expected)
            << Utf16ToUtf8(c.text);
}

TEST(EscapeJsonText, QuotesBackslashesAndControlUnits) {
    // A \x escape takes in every hexadecimal digit that follows it, so the character after each
    // one must lie outside 0-9 and a-f, as g, h and 中 do here. Each of the three control units
    // comes out as one space, while the slash and the surrogate pair pass unchanged.
    const std::u16string raw = u"a\"b\\c\td\ne\rf\x07g\x1fh\x01中\U0001F600/";
    EXPECT_EQ(EscapeJsonText(raw), u"a\\\"b\\\\c\\td\\ne\\rf g h 中\U0001F600/");
    // What is escaped reads back unchanged, except the control units that became spaces.
    const std::u16string readable = u"x\"y\\z\t\n\r中";
    // The object is built without a blank after the colon, since JsonStringField would otherwise
    // find nothing.
    EXPECT_EQ(JsonStringField(u"{\"v\":\"" + EscapeJsonText(readable) + u"\"}", u"v"), readable);
}

// Whole texts are compared, so member order and the absence of blanks matter. The call passes a
// real quote and a real line feed; in the raw strings they appear as two-character escapes. Only
// -2 adds the canceled flag and only -3 the timeout flag. INT32_MIN has no positive counterpart in
// 32 bits, which catches a number writer that simply negates.
TEST(HostReplies, RunResultMembersInOrderWithFlagsOnlyForTheirCodes) {
    const struct {
        std::int32_t code;
        const char16_t* expected;
    } cases[] = {
        {0, uR"({"type":"result","id":"h\"1","code":0,"out":"a\nb"})"},
        {7, uR"({"type":"result","id":"h\"1","code":7,"out":"a\nb"})"},
        {-1, uR"({"type":"result","id":"h\"1","code":-1,"out":"a\nb"})"},
        {-2, uR"({"type":"result","id":"h\"1","code":-2,"out":"a\nb","canceled":true})"},
        {-3, uR"({"type":"result","id":"h\"1","code":-3,"out":"a\nb","timeout":true})"},
        {-4, uR"({"type":"result","id":"h\"1","code":-4,"out":"a\nb"})"},
        {INT32_MIN, uR"({"type":"result","id":"h\"1","code":-2147483648,"out":"a\nb"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunResultJson(u"h\"1", c.code, u"a\nb"), c.expected) << c.code;
    // Command output loses its control units just as in EscapeJsonText: the bell arrives as a
    // space.
    EXPECT_EQ(RunResultJson(u"x", 0, u"bell\x07"),
              uR"({"type":"result","id":"x","code":0,"out":"bell "})");
}

TEST(HostReplies, DropAndLaunchMessages) {
    // With no paths the member is still there, as an empty array.
    EXPECT_EQ(DropMessageJson({}), uR"({"type":"drop","paths":[]})");
    // The second path contains a backslash directly before a quote; those two characters become
    // four in the reply.
    EXPECT_EQ(DropMessageJson({u"C:\\a b\\1.png", u"D:\\中\\\"q\".txt"}),
              uR"({"type":"drop","paths":["C:\\a b\\1.png","D:\\中\\\"q\".txt"]})");
    // The arguments travel as one string with their quotes escaped, not split into an array.
    EXPECT_EQ(LaunchMessageJson(u"--x \"y\""), uR"({"type":"launch","args":"--x \"y\""})");
}

TEST(MessageSource, OnlyTheToolsOwnPageMaySend) {
    const struct {
        const char16_t* source;
        bool fromMemory;
        bool accepted;
    } cases[] = {
        {u"https://app.local/index.html", false, true},
        {u"https://app.local/", false, true},
        {u"https://APP.local/index.html#x", false, true},
        {u"https://app.local", false, false},
        {u"http://app.local/index.html", false, false},
        {u"https://app.local.example.com/", false, false},
        {u"https://app.local:8443/", false, false},
        {u"https://app.local@evil.example/", false, false},
        {u"https://evil.example/?https://app.local/", false, false},
        {u"https://media.local/1/x.html", false, false},
        {u"about:blank", false, false},
        {u"", false, false},
        {u"about:blank", true, true},
        {u"https://app.local/index.html", true, false},
        {u"data:text/html,hi", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOwnPageSource(c.source, u"app.local", c.fromMemory), c.accepted)
            << Utf16ToUtf8(c.source) << " fromMemory=" << c.fromMemory;
}

}  // namespace
}  // namespace WebView2ToolHost
