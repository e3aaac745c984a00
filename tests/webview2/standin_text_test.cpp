// The stand-in runtime's portable text rules: the protocol's JSON, Base64, request filters,
// mapped-folder paths and response header blocks.

#include "tools/webview2_standin/json_value.h"
#include "tools/webview2_standin/standin_text.h"

#include <gtest/gtest.h>

#include <string>

namespace WebView2Standin {
namespace {

TEST(StandinJson, ReadsTheProtocolsMessages) {
    JsonValue value;
    ASSERT_TRUE(ParseJson(
        R"( {"id":7,"result":{"ok":true,"list":[1,-2.5e1,null,"a\u4e2d\ud83d\ude00\n"]}} )",
        value));
    EXPECT_EQ(value.NumberAt("id"), 7);
    const JsonValue* result = value.Find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->BoolAt("ok"));
    const JsonValue* list = result->Find("list");
    ASSERT_NE(list, nullptr);
    // Stops the test on a wrong count, because the lines below index up to items[3].
    ASSERT_EQ(list->items.size(), 4u);
    EXPECT_EQ(list->items[1].number, -25);
    EXPECT_EQ(list->items[2].kind, JsonValue::Kind::Null);
    EXPECT_EQ(list->items[3].text, "a\xE4\xB8\xAD\xF0\x9F\x98\x80\n");
    EXPECT_EQ(value.StringAt("missing", "fallback"), "fallback");
    EXPECT_EQ(value.NumberAt("result", 3), 3) << "a member of another kind reads as the fallback";
}

TEST(StandinJson, WritesCompactTextThatReadsBackTheSame) {
    const char* cases[] = {
        R"({"a":1,"b":[true,false,null],"c":"x\"y\\z","d":{}})",
        R"([0.5,-3,"\u0001",[]])",
        "\"\xE4\xB8\xAD\"",
    };
    for (const char* text : cases) {
        JsonValue value;
        ASSERT_TRUE(ParseJson(text, value)) << text;
        const std::string written = WriteJson(value);
        JsonValue again;
        ASSERT_TRUE(ParseJson(written, again)) << written;
        // Compares two written forms, not the input, so the writer may spell a value differently
        // as long as another round trip changes nothing.
        EXPECT_EQ(WriteJson(again), written);
    }
    JsonValue value;
    ASSERT_TRUE(ParseJson(R"({"n":3,"s":"x\"y"})", value));
    EXPECT_EQ(WriteJson(value), R"({"n":3,"s":"x\"y"})");
}

TEST(StandinJson, RefusesMalformedAndHostileText) {
    // The last case opens 100000 arrays. A parser that recurses once per bracket without a depth
    // limit would exhaust the stack there instead of returning false.
    const std::string cases[] = {
        "",
        "{",
        "{\"a\":}",
        "[1,]",
        "{\"a\" 1}",
        "\"unterminated",
        "\"bad \\x escape\"",
        "\"raw\ncontrol\"",
        "nul",
        "1 2",
        "-",
        std::string(100000, '['),
    };
    for (const std::string& text : cases) {
        JsonValue value;
        EXPECT_FALSE(ParseJson(text, value)) << text.substr(0, 40);
        // A refused text must not leave a half-read array or object behind.
        EXPECT_EQ(value.kind, JsonValue::Kind::Null);
    }
}

TEST(StandinJson, QuotesTextSoItIsAlsoAScriptLiteral) {
    EXPECT_EQ(JsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    // U+2028 and U+2029 end a line in older script engines: always escaped.
    EXPECT_EQ(JsonQuote("x\xE2\x80\xA8y\xE2\x80\xA9"), "\"x\\u2028y\\u2029\"");
}

TEST(StandinText, Base64RoundTripsEveryLength) {
    std::string bytes;
    // Lengths 0 to 69 meet each remainder modulo 3, and so the endings without padding, with ==
    // and with =.
    for (int length = 0; length < 70; ++length) {
        std::string decoded;
        ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), decoded));
        EXPECT_EQ(decoded, bytes);
        // Narrowed to one byte: length 4 gives 148, above the ASCII range, and length 7 gives 259,
        // which wraps to 3.
        bytes.push_back(static_cast<char>(length * 37));
    }
    EXPECT_EQ(EncodeBase64("hi"), "aGk=");
    std::string decoded;
    // '*' is outside the alphabet; in the next text a letter follows '=', which may only stand at
    // the end.
    EXPECT_FALSE(DecodeBase64("aG*k", decoded));
    EXPECT_FALSE(DecodeBase64("aG=k", decoded));
}

TEST(StandinText, FiltersMatchWithWildcardsIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* url;
        bool match;
    };
    // '*' matches a run of any length, even empty and across slashes, while '?' takes exactly one
    // character. The row of a's punishes naive backtracking, which would try a huge number of
    // splits before finding that no b follows.
    const Case cases[] = {
        {"https://media.local/*", "https://media.local/1/preview.png?t=5", true},
        {"https://media.local/*", "https://MEDIA.local/", true},
        {"https://media.local/*", "https://media.local", false},
        {"https://media.local/*", "https://media.localhost/x", false},
        {"*", "about:blank", true},
        {"https://?.test/*.png", "https://a.test/dir/x.png", true},
        {"https://?.test/*.png", "https://ab.test/x.png", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // A '*' in the text itself does not use up the pattern's wildcard.
        {"*", "*x", true},
        {"a*", "a*bc", true},
        {"*.png", "*.png.png", true},
        {"https://*/x", "https://*.test/x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.url), c.match) << c.pattern << " " << c.url;
}

TEST(StandinText, VirtualHostPathsAreDecodedAndChecked) {
    std::string path;
    ASSERT_TRUE(VirtualHostPath("https://App.Local/dir/a%20b.html?x=1#top", "app.local", path));
    EXPECT_EQ(path, "dir/a b.html");
    EXPECT_TRUE(IsSafeRelativePath(path));
    EXPECT_FALSE(VirtualHostPath("http://app.local/x", "app.local", path));
    EXPECT_FALSE(VirtualHostPath("https://app.local.evil/x", "app.local", path));
    EXPECT_FALSE(VirtualHostPath("https://app.local", "app.local", path));

    // Decoding succeeds here although %2e%2e turns into "..", so a true result does not mean the
    // path stays inside the folder. A caller has to pass the decoded path to IsSafeRelativePath,
    // and checking before decoding would miss these dots.
    ASSERT_TRUE(VirtualHostPath("https://app.local/%2e%2e/%2E%2E/secret", "app.local", path));
    EXPECT_FALSE(IsSafeRelativePath(path));
    // Backslashes separate segments too, a colon can name a drive or an alternate stream, and an
    // empty path or trailing slash names no file.
    const char* unsafe[] = {"..", "a/../b", "a\\..\\b", "C:/x", "a/b:stream", "dir/", ""};
    for (const char* text : unsafe)
        EXPECT_FALSE(IsSafeRelativePath(text)) << text;
    EXPECT_TRUE(IsSafeRelativePath("a..b/c...d.txt"));
}

TEST(StandinText, ContentTypesFollowTheExtension) {
    EXPECT_EQ(ContentTypeForPath("index.HTML"), "text/html");
    EXPECT_EQ(ContentTypeForPath("app.js"), "text/javascript");
    // The only dot belongs to the folder name, so an extension counts only after the last slash.
    EXPECT_EQ(ContentTypeForPath("dir.v2/readme"), "application/octet-stream");
    EXPECT_EQ(ContentTypeForPath("pic.PNG"), "image/png");
}

TEST(StandinText, HeaderBlocksSplitIntoPairs) {
    // The blank line and the line without a colon are skipped without ending the block, so X-Empty
    // is still found. A bare \n ends a line as \r\n does.
    const auto headers = ParseHeaderBlock(
        "Content-Type: text/plain\r\nContent-Range: bytes 0-1/2\r\n\r\nbroken line\nX-Empty:\n");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].first, "Content-Type");
    EXPECT_EQ(headers[0].second, "text/plain");
    EXPECT_EQ(headers[1].second, "bytes 0-1/2");
    EXPECT_EQ(headers[2].first, "X-Empty");
    EXPECT_EQ(headers[2].second, "");
}

}  // namespace
}  // namespace WebView2Standin
