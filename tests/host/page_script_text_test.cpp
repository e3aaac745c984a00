// The host's text rules for the page: icon insertion, the inlined style sheet, the fallback page,
// script literals and the host script, the browser's environment values, zoom and reload keys,
// and the launch message.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/utf_text.h"
#include "host/bridge/json_text.h"
#include "host/page_text.h"
#include "host/script_text.h"

namespace WebView2ToolHost {
namespace {

using Glimtak::Utf16ToUtf8;

// Pins down the exact text the host builds for its page and browser. Most tests run a table of
// inputs through one function and compare the whole result, so a change in escaping, letter case
// or spacing shows at once. The first groups follow the page on its way in: icon bytes become a
// data URI that replaces placeholders, then style sheet and scripts are placed inline, with a
// fallback text when the page is missing. The rest cover values passed as script literals, browser
// settings or JSON, and the rules for zoom and reload keys. No test shares state with another.
TEST(PageIcon, Base64FollowsTheStandardAlphabetWithPadding) {
    // Lengths of 1, 2 and 3 bytes give two, one and no padding signs. The 58 bytes of 0xFF are 19
    // groups of three plus one byte, so 80 characters in one line: no break is put in after 76.
    const struct {
        // A string with its own length, because icon bytes contain zeros that would end a plain
        // character pointer.
        std::string bytes;
        const char16_t* encoded;
    } cases[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
        {std::string("\x00\x00\x01\x00", 4), u"AAABAA=="},
        {"\xFB\xFF\xBF", u"+/+/"},
        {std::string(58, '\xFF'),
         u"/////////////////////////////////////////////////////////////////////////////w=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeBase64(c.bytes), c.encoded) << c.bytes.size() << " bytes";
}

TEST(PageIcon, EveryPlaceholderGetsTheDataUriFromLeftToRight) {
    const std::u16string uri = IconDataUri(std::string("\x00\x00\x01\x00", 4));
    EXPECT_EQ(uri, u"data:image/x-icon;base64,AAABAA==");
    // No icon gives an empty text, not a data URI without data, so the placeholder simply
    // disappears.
    EXPECT_EQ(IconDataUri(""), u"");

    // The match is exact and minds letter case. In the input with a broken marker in front of a
    // whole one, the search passes over the broken start and replaces only the complete
    // placeholder.
    const struct {
        const char16_t* page;
        const char16_t* replacement;
        const char16_t* result;
    } cases[] = {
        {u"<img src=\"{{APP_ICON}}\"><link href=\"{{APP_ICON}}\">", u"data:x",
         u"<img src=\"data:x\"><link href=\"data:x\">"},
        {u"{{APP_ICON}}{{APP_ICON}}", u"I", u"II"},
        {u"<img src=\"{{APP_ICON}}\">", u"", u"<img src=\"\">"},
        // The search goes on after the inserted text: a placeholder inside it stays.
        {u"a{{APP_ICON}}b", u"{{APP_ICON}}", u"a{{APP_ICON}}b"},
        {u"{{APP_ICON}{{APP_ICON}}}", u"x", u"{{APP_ICON}x}"},
        {u"{{app_icon}}", u"x", u"{{app_icon}}"},
        {u"", u"x", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceIconPlaceholders(c.page, c.replacement), c.result) << Utf16ToUtf8(c.page);
}

TEST(PageFromMemory, StyleBlockGoesBeforeTheFirstHeadEndElseInFront) {
    const std::u16string block = u"<style id=\"__inlineAppCss\">body{}</style>";
    // Only the lower-case </head> counts, and only the first one. Without it the block goes in
    // front of everything, so an empty page becomes the block alone.
    const struct {
        const char16_t* page;
        std::u16string result;
    } cases[] = {
        {u"<html><head><title>t</title></head><body></body></html>",
         u"<html><head><title>t</title>" + block + u"</head><body></body></html>"},
        {u"<head></head><template></head></template>",
         u"<head>" + block + u"</head><template></head></template>"},
        {u"<body>no head end</body>", block + u"<body>no head end</body>"},
        {u"</HEAD>", block + u"</HEAD>"},
        {u"", block},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineStyleSheet(c.page, u"body{}"), c.result) << Utf16ToUtf8(c.page);
}

TEST(PageFromMemory, ModuleTagsBecomeScriptBlocksThatEndWhereTheyShould) {
    // Only tags that name m.js are replaced; other script tags stay. Inside the script </ becomes
    // <\/, which means the same in a JavaScript string but no longer ends the HTML block.
    const struct {
        const char16_t* page;
        const char16_t* script;
        std::u16string result;
    } cases[] = {
        {u"<body><script src=\"m.js\"></script><script>x()</script></body>", u"a();",
         u"<body><script>a();</script><script>x()</script></body>"},
        // Every tag of the module, and no other module's.
        {u"<script src=\"m.js\"></script><script src=\"n.js\"></script><script src=\"m.js\"></script>",
         u"b", u"<script>b</script><script src=\"n.js\"></script><script>b</script>"},
        // An end tag inside the script, in any letter case, must not close the block early.
        {u"<script src=\"m.js\"></script>", u"s = '</script>' + '</SCRIPT >';",
         u"<script>s = '<\\/script>' + '<\\/SCRIPT >';</script>"},
        {u"<p>no module</p>", u"c", u"<p>no module</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineScript(c.page, u"m.js", c.script), c.result) << Utf16ToUtf8(c.page);
}

TEST(PageFromMemory, MissingPageShowsTheThemeColourRedFirst) {
    // A COLORREF keeps red in its lowest byte: 0x00181514 has red 14, green 15 and blue 18, hence
    // #141518.
    const std::u16string dark = MissingPageText(0x00181514);  // RGB(20,21,24)
    EXPECT_EQ(dark,
              u"<body style='background:#141518;color:#eee;font:14px sans-serif;display:flex;"
              u"align-items:center;justify-content:center'><工具>.html 资源缺失（RCDATA 100）"
              u"</body>");
    EXPECT_NE(MissingPageText(0x00EFCDAB).find(u"background:#ABCDEF;"), std::u16string::npos);
    // The top byte is ignored, and each part keeps two digits, so black is #000000 and not #0.
    EXPECT_NE(MissingPageText(0xFF000000).find(u"background:#000000;"), std::u16string::npos);
}

TEST(ScriptLiteral, QuotesBackslashesControlsAndNonAsciiAreEscaped) {
    const struct {
        // Held as a string with a length because one case begins with a zero character.
        std::u16string text;
        const char16_t* literal;
    } cases[] = {
        {u"", u"\"\""},
        {u"plain text ~", u"\"plain text ~\""},
        {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
        {u"C:\\dir\\", u"\"C:\\\\dir\\\\\""},
        {u"a\nb\tc\r", u"\"a\\u000ab\\u0009c\\u000d\""},
        {std::u16string(1, u'\0') + u"\x1F\x7F", u"\"\\u0000\\u001f\\u007f\""},
        {u"截图", u"\"\\u622a\\u56fe\""},
        {u"</script>", u"\"</script>\""},
        {u"\U0001F600", u"\"\\ud83d\\ude00\""},
        {u"\u2028", u"\"\\u2028\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptStringLiteral(c.text), c.literal) << Utf16ToUtf8(c.text);
}

TEST(ScriptLiteral, HostScriptSetsTheGlobalsBeforeTheBridge) {
    // The globals come first so that the bridge can read them as soon as it runs. Both values are
    // written as script literals, so quotes in the arguments can't end the string early.
    EXPECT_EQ(HostScript(u"Glimtak.exe", u"--x \"中\"", u"bridge();"),
              u"window.__toolExeName=\"Glimtak.exe\";"
              u"window.__toolLaunchArgs=\"--x \\\"\\u4e2d\\\"\";bridge();");
}

TEST(BrowserEnvironment, BackgroundIsOpaqueRgbInUpperCase) {
    // The bytes are swapped as in MissingPageText, then FF is put in front as full opacity:
    // 0x00181514 gives FF141518.
    EXPECT_EQ(DefaultBackgroundColorValue(0x00181514), u"FF141518");
    EXPECT_EQ(DefaultBackgroundColorValue(0x00F9F5F3), u"FFF3F5F9");
    EXPECT_EQ(DefaultBackgroundColorValue(0x00EFCDAB), u"FFABCDEF");
}

TEST(BrowserEnvironment, ExtraArgumentsFollowTheCurrentOnesAfterASpace) {
    EXPECT_EQ(ExtendedBrowserArguments(u"", u"--a"), u"--a");
    EXPECT_EQ(ExtendedBrowserArguments(u"--x --y", u"--a"), u"--x --y --a");
    // Only an empty text counts as none. A single space is kept and a separator added, which makes
    // two spaces.
    EXPECT_EQ(ExtendedBrowserArguments(u" ", u"--a"), u"  --a");
}

TEST(Zoom, StoredPermilleIsClampedTo250Through5000) {
    const struct {
        // Unsigned, so 0xFFFFFFFF is a very large value that clamps to 5000, not a negative one
        // that would give 250.
        std::uint32_t stored;
        std::uint32_t used;
    } cases[] = {{0, 250},     {100, 250},   {250, 250},        {1000, 1000},
                 {5000, 5000}, {9000, 5000}, {0xFFFFFFFF, 5000}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampZoomPermille(c.stored), c.used) << c.stored;
}

TEST(Zoom, SavedPermilleIsRoundedThenClamped) {
    // Rounding comes first: 1.2345 is 1234.5 permille and becomes 1235, and 0.2506 becomes 251.
    // NaN falls to the lower limit. Converting NaN, infinity or 1e300 straight to an integer is
    // undefined in C++, so these cases must be handled before any cast.
    const struct {
        double factor;
        std::uint32_t permille;
    } cases[] = {{0.2, 250},
                 {7.5, 5000},
                 {1.0, 1000},
                 {1.2344, 1234},
                 {1.2345, 1235},
                 {0.25, 250},
                 {0.2506, 251},
                 {4.9999, 5000},
                 {-1.0, 250},
                 {1e300, 5000},
                 {std::numeric_limits<double>::quiet_NaN(), 250},
                 {std::numeric_limits<double>::infinity(), 5000}};
    for (const auto& c : cases)
        EXPECT_EQ(ZoomPermilleFor(c.factor), c.permille) << c.factor;
}

TEST(ReloadGuard, F5WithAnyModifierAndCtrlRAreHeld) {
    // The key is a virtual-key code, where letters have their capital's value: 'R' is the R key,
    // while 'r' is 0x72, the code of F3. 0x73 and 0x75 are the neighbours of F5 and pass, as do
    // key releases.
    const struct {
        bool keyDown;
        unsigned key;
        bool control;
        bool blocked;
    } cases[] = {
        {true, 0x74, false, true},  {true, 0x74, true, true},  {false, 0x74, false, false},
        {true, 'R', true, true},    {true, 'R', false, false}, {false, 'R', true, false},
        {true, 0x75, false, false}, {true, 'r', true, false},  {true, 0x73, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReloadKey(c.keyDown, c.key, c.control), c.blocked)
            << c.keyDown << " " << c.key << " " << c.control;
}

TEST(LaunchMessage, ArgumentsAreEscapedForJson) {
    EXPECT_EQ(LaunchMessageJson(u""), u"{\"type\":\"launch\",\"args\":\"\"}");
    // Unlike ScriptStringLiteral, this leaves Chinese text as it is and uses the short escapes for
    // tab, newline and return. A control character without one, here \a, becomes a space.
    EXPECT_EQ(LaunchMessageJson(u"say \"hi\" C:\\d\\ 中文\t\n\r\a"),
              u"{\"type\":\"launch\",\"args\":\"say \\\"hi\\\" C:\\\\d\\\\ 中文\\t\\n\\r \"}");
}

}  // namespace
}  // namespace WebView2ToolHost
