// The media server's portable rules: URL splitting, refused paths, ranges, content types,
// header blocks and the mapFolder path rules.

#include <gtest/gtest.h>

#include "common/utf_text.h"
#include "host/bridge/media_rules.h"

namespace WebView2ToolHost {
namespace {

using Glimtak::Utf16ToUtf8;

// Another scheme or host, or a bare root, is declined, while the right host without a slash after
// the key is NotFound. The query is cut first, so the slash in 1?x=/y does not count. Escapes are
// decoded in the path and slashes become backslashes, so %2F separates like a plain slash and
// %2e%2e comes out as two dots for the path rules to judge. A plus sign and broken escapes stay as
// written.
TEST(MediaUri, SplitsKeyAndDecodedPath) {
    const struct {
        const char16_t* uri;
        MediaUri::Kind kind;
        const char16_t* key;
        const char16_t* relative;
    } cases[] = {
        {u"https://media.local/1/preview.png?t=123", MediaUri::Kind::File, u"1", u"preview.png"},
        {u"HTTPS://Media.LOCAL/2/a/b.png", MediaUri::Kind::File, u"2", u"a\\b.png"},
        {u"https://media.local/1//preview.png", MediaUri::Kind::File, u"1", u"\\preview.png"},
        {u"https://media.local/1/%2e%2e/x", MediaUri::Kind::File, u"1", u"..\\x"},
        {u"https://media.local/1/%E6%88%AA%e5%9b%be.png", MediaUri::Kind::File, u"1", u"截图.png"},
        {u"https://media.local/1/a%zz%4.png", MediaUri::Kind::File, u"1", u"a%zz%4.png"},
        {u"https://media.local/1/a+b%2Fc", MediaUri::Kind::File, u"1", u"a+b\\c"},
        {u"https://media.local/1/", MediaUri::Kind::File, u"1", u""},
        {u"https://media.local/1", MediaUri::Kind::NotFound, u"", u""},
        {u"https://media.local/1?x=/y", MediaUri::Kind::NotFound, u"", u""},
        {u"https://media.local/", MediaUri::Kind::Decline, u"", u""},
        {u"https://media.localx/1/a.png", MediaUri::Kind::Decline, u"", u""},
        {u"https://app.local/1/a.png", MediaUri::Kind::Decline, u"", u""},
        {u"http://media.local/1/a.png", MediaUri::Kind::Decline, u"", u""},
        {u"", MediaUri::Kind::Decline, u"", u""},
    };
    for (const auto& c : cases) {
        // For kinds other than File the table expects both key and relative to be empty.
        const MediaUri split = SplitMediaUri(c.uri, u"media.local");
        EXPECT_EQ(split.kind, c.kind) << Utf16ToUtf8(c.uri);
        EXPECT_EQ(split.key, c.key) << Utf16ToUtf8(c.uri);
        EXPECT_EQ(split.relative, c.relative) << Utf16ToUtf8(c.uri);
    }
}

TEST(MediaUri, PercentDecodingTurnsBadUtf8IntoReplacements) {
    EXPECT_EQ(PercentDecode("%ff%41"), u"\uFFFDA");
    // Built by count, because a plain literal would end at the NUL and compare as empty.
    EXPECT_EQ(PercentDecode("%00"), std::u16string(1, u'\0'));
    // An escape lacking its two hex digits is kept literally.
    EXPECT_EQ(PercentDecode("%"), u"%");
    EXPECT_EQ(PercentDecode("%4"), u"%4");
}

// Rules apply to each segment between separators. Two dots inside a name pass, but a segment of
// two or more dots is refused, even with trailing spaces, and even where sub\.. would stay inside
// the folder. Device names match in either case up to the first dot, so prn.x.y is refused while
// console.png and com10.png pass. A colon is refused both as a drive and as a stream mark.
TEST(MediaPath, RefusesEscapesDevicesAndControlCharacters) {
    const struct {
        const char16_t* relative;
        bool allowed;
    } cases[] = {
        {u"preview.png", true},
        {u"\\preview.png", true},
        {u"a..b.png", true},
        {u"sub\\..name\\x.png", true},
        {u".hidden", true},
        {u"sub\\.\\x.png", true},
        {u"console.png", true},
        {u"com10.png", true},
        {u"lpt.txt", true},
        {u"", false},
        {u"..", false},
        {u"..\\secret.txt", false},
        {u"sub\\..\\..\\secret.txt", false},
        {u"sub\\..", false},
        {u"\\..\\secret.txt", false},
        {u"... \\secret.txt", false},
        {u".. \\secret.txt", false},
        {u"...", false},
        {u"c:\\secret.txt", false},
        {u"x.png:stream", false},
        {u"x\u001f.png", false},
        {u"CON", false},
        {u"con.txt", false},
        {u"sub\\NUL.png", false},
        {u"Aux", false},
        {u"prn.x.y", false},
        {u"COM1", false},
        {u"lpt9.png", false},
        {u"conout$", false},
        {u"CON .png", false},
    };
    for (const auto& c : cases) {
        const std::u16string relative(c.relative);
        EXPECT_EQ(MediaRelativePathAllowed(relative), c.allowed) << Utf16ToUtf8(relative);
    }
    // An embedded NUL written out, since a literal stops at it.
    EXPECT_FALSE(MediaRelativePathAllowed(std::u16string(u"x.png") + u'\0' + u".txt"));
}

TEST(MediaPath, ContainmentHoldsOnlyOnASeparatorBoundary) {
    const struct {
        const char16_t* folder;
        const char16_t* candidate;
        bool inside;
    } cases[] = {
        {u"C:\\MEDIA", u"C:\\MEDIA\\X.PNG", true},
        {u"C:\\MEDIA", u"C:\\MEDIA", true},
        {u"C:\\", u"C:\\X.PNG", true},
        {u"C:\\MEDIA", u"C:\\MEDIAX\\X.PNG", false},
        {u"C:\\MEDIA", u"C:\\MEDI", false},
        {u"C:\\MEDIA", u"D:\\MEDIA\\X.PNG", false},
        {u"\\\\SRV\\SHARE", u"\\\\SRV\\SHARE\\X", true},
        {u"", u"C:\\X", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathLiesInside(c.folder, c.candidate), c.inside) << Utf16ToUtf8(c.candidate);
    // Both device prefixes are recognised, with forward slashes too, while an ordinary network
    // share is not taken for one.
    EXPECT_TRUE(IsDeviceNamespacePath(u"\\\\?\\C:\\x"));
    EXPECT_TRUE(IsDeviceNamespacePath(u"\\\\.\\CON"));
    EXPECT_TRUE(IsDeviceNamespacePath(u"//./pipe/x"));
    EXPECT_FALSE(IsDeviceNamespacePath(u"\\\\server\\share"));
    // A separator is added only when the folder lacks one. A relative part with a leading
    // backslash is still appended, giving a doubled separator instead of restarting at the drive
    // root.
    EXPECT_EQ(JoinMediaPath(u"C:\\m", u"x.png"), u"C:\\m\\x.png");
    EXPECT_EQ(JoinMediaPath(u"C:\\", u"x.png"), u"C:\\x.png");
    EXPECT_EQ(JoinMediaPath(u"C:\\m", u"\\x.png"), u"C:\\m\\\\x.png");
}

// Parsing knows no file size, so 100-50 is kept as written and left to DecideMediaAnswer. A first
// value that is no number reads as 0, and one too large stops at UINT64_MAX instead of wrapping.
// Suffix ranges such as -500 and text without a dash give no range at all.
TEST(MediaRange, ParsesOnlyTheFirstByteRange) {
    const struct {
        const char16_t* header;
        bool range;
        std::uint64_t first;
        bool hasLast;
        std::uint64_t last;
    } cases[] = {
        {u"bytes=0-", true, 0, false, 0},
        {u"BYTES=100-50", true, 100, true, 50},
        {u"bytes=0-1,5-9", true, 0, true, 1},
        {u"bytes=7-7", true, 7, true, 7},
        {u"bytes=x-5", true, 0, true, 5},
        {u"bytes=99999999999999999999999-", true, UINT64_MAX, false, 0},
        {u"bytes=-500", false, 0, false, 0},
        {u"bytes=", false, 0, false, 0},
        {u"bytes=5", false, 0, false, 0},
        {u"items=0-5", false, 0, false, 0},
        {u"", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        const auto range = ParseRangeHeader(c.header);
        // ASSERT ends the test on a mismatch, since the checks below dereference the range.
        ASSERT_EQ(range.has_value(), c.range) << Utf16ToUtf8(c.header);
        if (!range)
            continue;
        EXPECT_EQ(range->first, c.first) << Utf16ToUtf8(c.header);
        // Checked apart from the value, because value_or(0) alone could not tell an open end from
        // a last byte of 0.
        EXPECT_EQ(range->last.has_value(), c.hasLast) << Utf16ToUtf8(c.header);
        EXPECT_EQ(range->last.value_or(0), c.last) << Utf16ToUtf8(c.header);
    }
}

// No usable range gives 200 with the whole file, and a first byte at or past the size gives 416,
// which includes any range on an empty file. Otherwise the length is last - first + 1 after
// cutting last to size - 1: 990-5000 of 1000 bytes becomes 990-999, so 10. One partial answer
// carries at most 4194304 bytes, so 1000000-9000000, asking for 8000001, is shortened too.
TEST(MediaRange, AnswersWholePartOrNotSatisfiable) {
    constexpr std::uint64_t kTenMiB = 10485760;
    const struct {
        const char* name;
        std::uint64_t size;
        const char16_t* header;
        int status;
        std::uint64_t first;
        std::uint64_t length;
    } cases[] = {
        {"no range", 1000, u"", 200, 0, 1000},
        {"suffix range ignored", 1000, u"bytes=-10", 200, 0, 1000},
        {"open-ended from 0 on 10 MiB is capped", kTenMiB, u"bytes=0-", 206, 0, 4194304},
        {"last before first gives one byte", 1000, u"bytes=100-50", 206, 100, 1},
        {"last past the end is cut", 1000, u"bytes=990-5000", 206, 990, 10},
        {"list of ranges: the first", 1000, u"bytes=0-1,5-9", 206, 0, 2},
        {"first at size", 1000, u"bytes=1000-", 416, 0, 0},
        {"empty file", 0, u"bytes=0-", 416, 0, 0},
        {"huge first", 1000, u"bytes=18446744073709551615-", 416, 0, 0},
        {"open-ended near the end", 1000, u"bytes=999-", 206, 999, 1},
        {"capped from the middle", kTenMiB, u"bytes=1000000-9000000", 206, 1000000, 4194304},
    };
    for (const auto& c : cases) {
        // Runs the parser and the decision together, so the ignored suffix range arrives here as
        // no range.
        const MediaAnswer answer = DecideMediaAnswer(c.size, ParseRangeHeader(c.header));
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.first, c.first) << c.name;
        EXPECT_EQ(answer.length, c.length) << c.name;
    }
}

// The request's origin must equal the page's as a whole, ignoring case; a longer or shorter host,
// or another scheme, gets no headers. The answer repeats the request's own spelling. The text null
// matches only a page whose origin is null, and an empty request origin gets nothing even if the
// page's is empty too.
TEST(MediaHeaders, OnlyThePagesOwnOriginMayReadAnswers) {
    EXPECT_EQ(PageOrigin(u"app.local", false), u"https://app.local");
    EXPECT_EQ(PageOrigin(u"app.local", true), u"null");
    // Vary: Origin goes with the allowed origin because the answer differs by requester, and a
    // cache must not reuse it for another.
    const std::u16string allowed = u"Access-Control-Allow-Origin: https://app.local\r\nVary: Origin\r\n";
    const struct {
        const char16_t* request;
        const char16_t* page;
        std::u16string expected;
    } cases[] = {
        {u"https://app.local", u"https://app.local", allowed},
        {u"HTTPS://App.Local", u"https://app.local",
         u"Access-Control-Allow-Origin: HTTPS://App.Local\r\nVary: Origin\r\n"},
        {u"null", u"null", u"Access-Control-Allow-Origin: null\r\nVary: Origin\r\n"},
        {u"null", u"https://app.local", u""},
        {u"https://app.local", u"null", u""},
        {u"https://app.local.evil.example", u"https://app.local", u""},
        {u"https://app.loca", u"https://app.local", u""},
        {u"http://app.local", u"https://app.local", u""},
        {u"https://media.local", u"https://app.local", u""},
        {u"", u"https://app.local", u""},
        {u"*", u"https://app.local", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorsHeaders(c.request, c.page), c.expected)
            << Glimtak::Utf16ToUtf8(c.request) << " / " << Glimtak::Utf16ToUtf8(c.page);
    }
}

// Compared character for character, so header order and the \r\n after each line, the last
// included, are part of the contract.
TEST(MediaHeaders, BlocksAreExact) {
    EXPECT_EQ(WholeFileHeaders(u"image/png", 1234),
              u"Content-Type: image/png\r\nContent-Length: 1234\r\nAccept-Ranges: bytes\r\n"
              u"Cache-Control: no-cache\r\n");
    // Content-Range names the last byte inclusively: 0 + 4194304 - 1 = 4194303, followed by the
    // full size.
    EXPECT_EQ(PartialHeaders(u"video/mp4", 0, 4194304, 10485760),
              u"Content-Type: video/mp4\r\nContent-Length: 4194304\r\n"
              u"Content-Range: bytes 0-4194303/10485760\r\nAccept-Ranges: bytes\r\n"
              u"Cache-Control: no-cache\r\n");
    EXPECT_EQ(
        NotFoundHeaders(),
        u"Content-Type: text/plain\r\nContent-Length: 9\r\n");
    // With no range to report, a star stands in its place and the size tells the client what would
    // fit.
    EXPECT_EQ(
        RangeNotSatisfiableHeaders(1000),
        u"Content-Range: bytes */1000\r\nContent-Length: 0\r\n");
    EXPECT_EQ(ServerErrorHeaders(), u"Content-Length: 0\r\n");
    EXPECT_EQ(ReasonPhrase(206), u"Partial Content");
    EXPECT_EQ(ReasonPhrase(416), u"Range Not Satisfiable");
    EXPECT_EQ(ReasonPhrase(500), u"Internal Server Error");
    // Ties the body to the fixed Content-Length of 9 in NotFoundHeaders; changing the text means
    // changing both.
    EXPECT_EQ(std::string(kNotFoundBody).size(), 9u);
}

// The search for the dot does not stop at a separator. In C:\dotted.folder\noext the extension
// becomes folder\noext, which matches no type and falls back to application/octet-stream. Only the
// last dot counts, so a.png.txt is not an image, and letter case is ignored.
TEST(MediaMime, ByTheLastDotOfTheWholePath) {
    const struct {
        const char16_t* path;
        const char16_t* type;
    } cases[] = {
        {u"C:\\x\\preview.png", u"image/png"},
        {u"C:\\x\\PREVIEW.PNG", u"image/png"},
        {u"C:\\x\\a.JPeG", u"image/jpeg"},
        {u"C:\\x\\clip.m4a", u"audio/aac"},
        {u"C:\\x\\clip.ts", u"video/mp2t"},
        {u"C:\\x\\a.svg", u"image/svg+xml"},
        {u"C:\\dotted.folder\\noext", u"application/octet-stream"},
        {u"C:\\x\\a.png.txt", u"application/octet-stream"},
        {u"C:\\x\\a.", u"application/octet-stream"},
        {u"noext", u"application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypeForPath(c.path), c.type) << Utf16ToUtf8(c.path);
}

TEST(MapFolderRules, FolderOfAPathAndTheReplies) {
    // Trailing separators of both kinds go, but a drive root keeps one, since C: alone means the
    // current directory on that drive.
    EXPECT_EQ(TrimTrailingSeparators(u"C:\\Media\\\\/"), u"C:\\Media");
    EXPECT_EQ(TrimTrailingSeparators(u"C:\\"), u"C:\\");
    EXPECT_EQ(TrimTrailingSeparators(u"C:\\\\"), u"C:\\");
    EXPECT_EQ(ContainingFolder(u"C:\\Media\\preview.png"), u"C:\\Media");
    EXPECT_EQ(ContainingFolder(u"C:\\preview.png"), u"C:\\");
    EXPECT_EQ(ContainingFolder(u"\\\\srv\\share\\a.png"), u"\\\\srv\\share");
    // The closing slash matters: SplitMediaUri answers NotFound for a key without one, and a page
    // can append a relative path directly.
    EXPECT_EQ(MediaBaseUrl(u"media.local", u"12"), u"https://media.local/12/");
    EXPECT_EQ(MapFolderSuccessJson(u"x1", u"media.local", u"https://media.local/1/"),
              u"{\"type\":\"result\",\"id\":\"x1\",\"ok\":true,\"host\":\"media.local\","
              u"\"baseUrl\":\"https://media.local/1/\"}");
    EXPECT_EQ(MapFolderFailureJson(u"x\"2", kPathMissingText),
              u"{\"type\":\"result\",\"id\":\"x\\\"2\",\"ok\":false,\"message\":\"路径不存在\"}");
}

}  // namespace
}  // namespace WebView2ToolHost
