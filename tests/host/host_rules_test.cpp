// The host's portable rules: names derived from the executable, the frame's hit zones, the
// page's title and meta values, and the splash's layout and sweep.

#include <gtest/gtest.h>

#include "common/utf_text.h"
#include "host/frame_rules.h"
#include "host/page_text.h"
#include "host/splash_rules.h"
#include "host/tool_names.h"
#include "host/window_actions.h"

namespace WebView2ToolHost {
namespace {

using Glimtak::Utf16ToUtf8;

// The base name starts after the last slash of either kind and is cut at its last dot, so
// "My.Tool.exe" gives "My.Tool" and "x." gives "x". Dots in folder names do not count. In ".exe"
// the dot comes first and cutting there would leave nothing, so the name stays whole. A path with
// no base name falls back to "WebView2Tool".
TEST(ToolNames, BaseNameCutAtItsLastDotUnlessThatDotLeads) {
    const struct {
        const char16_t* path;
        const char16_t* toolName;
    } cases[] = {
        {u"C:\\Program Files\\Glimtak\\Glimtak.exe", u"Glimtak"},
        {u"C:\\Tools\\GLIMTAK.EXE", u"GLIMTAK"},
        {u"C:\\Tools\\Glimtak", u"Glimtak"},
        {u"C:\\Tools\\.exe", u".exe"},
        {u"C:/Tools/My.Tool.exe", u"My.Tool"},
        {u"C:\\dir.with.dots\\prog", u"prog"},
        {u"C:\\Tools\\x.", u"x"},
        {u"\\\\?\\C:\\Long\\截图工具.exe", u"截图工具"},
        {u"C:\\Tools\\", u"WebView2Tool"},
        {u"", u"WebView2Tool"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolNameFromPath(c.path), c.toolName) << Utf16ToUtf8(c.path);
}

// Class, mutex, registry key and user data folder each end in the tool's name, so a renamed copy
// meets none of the first tool's state. The window tests spell out the same class and mutex
// strings, so a change of pattern here has to reach them too.
TEST(ToolNames, ACopyUnderAnotherNameGetsItsOwnNames) {
    const struct {
        const char16_t* tool;
        const char16_t* windowClass;
        const char16_t* mutex;
        const char16_t* registryKey;
        const char16_t* userData;
    } cases[] = {
        {u"Glimtak", u"Orvane.WebView2ToolHost.Glimtak", u"Local\\TesselWebTool.Single.Glimtak",
         u"Software\\Vandrel\\Glimtak", u"TesselWebTool\\Glimtak"},
        {u"Glimtak2", u"Orvane.WebView2ToolHost.Glimtak2", u"Local\\TesselWebTool.Single.Glimtak2",
         u"Software\\Vandrel\\Glimtak2", u"TesselWebTool\\Glimtak2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowClassName(u"Orvane.WebView2ToolHost", c.tool, true), c.windowClass);
        EXPECT_EQ(SingleInstanceMutexName(c.tool), c.mutex);
        EXPECT_EQ(HostRegistryKeyFor(c.tool), c.registryKey);
        EXPECT_EQ(DefaultUserDataSubfolder(c.tool), c.userData);
    }
    // The splash class hangs on the finished main class, not on the tool's name, and so stays
    // distinct for each copy as well.
    EXPECT_EQ(SplashClassName(u"Orvane.WebView2ToolHost.Glimtak"),
              u"Orvane.WebView2ToolHost.Glimtak.Splash");
}

// An empty configured class falls back to "Orvane.WebView2ToolHost". The last argument decides
// whether the tool's name is appended: with false the class comes back bare, whether it was
// configured or defaulted.
TEST(ToolNames, ClassNameDefaultsAndMultiInstanceTools) {
    EXPECT_EQ(WindowClassName(u"", u"Glimtak", true), u"Orvane.WebView2ToolHost.Glimtak");
    EXPECT_EQ(WindowClassName(u"", u"Glimtak", false), u"Orvane.WebView2ToolHost");
    EXPECT_EQ(WindowClassName(u"Mine.Host", u"Glimtak", false), u"Mine.Host");
}

// Quotes, inner blanks and trailing blanks must survive, since the text is handed on as a command
// line. A line feed is not a blank here: it stops the trimming at once, so the space behind it
// stays too.
TEST(ToolNames, LaunchArgumentsLoseOnlyLeadingBlanksAndTabs) {
    EXPECT_EQ(TrimLaunchArguments(u" \t \"a b\" c \t"), u"\"a b\" c \t");
    EXPECT_EQ(TrimLaunchArguments(u" \t "), u"");
    EXPECT_EQ(TrimLaunchArguments(u""), u"");
    EXPECT_EQ(TrimLaunchArguments(u"\n x"), u"\n x");
}

// With a width of 1040 the left band is x 0 to 5 and the right band 1034 to 1039. A corner needs
// both bands at once: (5,5) is TopLeft, (6,5) only Top and (5,6) only Left. Points outside the
// window, such as x = -3 or W + 3, still count as the nearer side.
TEST(FrameHitTest, SixPixelBandAroundTheClientArea) {
    constexpr int W = 1040;
    constexpr int H = 720;
    const struct {
        int x;
        int y;
        FrameZone zone;
    } cases[] = {
        {0, 0, FrameZone::TopLeft},
        {5, 5, FrameZone::TopLeft},
        {6, 5, FrameZone::Top},
        {5, 6, FrameZone::Left},
        {6, 6, FrameZone::Client},
        {W - 1, 0, FrameZone::TopRight},
        {W - 6, 5, FrameZone::TopRight},
        {W - 7, 5, FrameZone::Top},
        {W - 6, 6, FrameZone::Right},
        {W - 7, 6, FrameZone::Client},
        {0, H - 1, FrameZone::BottomLeft},
        {5, H - 6, FrameZone::BottomLeft},
        {6, H - 6, FrameZone::Bottom},
        {W - 6, H - 6, FrameZone::BottomRight},
        {W - 1, H - 1, FrameZone::BottomRight},
        {5, H - 7, FrameZone::Left},
        {W / 2, H / 2, FrameZone::Client},
        {W / 2, H - 7, FrameZone::Client},
        {-3, 100, FrameZone::Left},
        {W + 3, 100, FrameZone::Right},
    };
    // Each point is asked twice: the same coordinates with the last argument true must all be
    // Client, the corners and the points outside included.
    for (const auto& c : cases) {
        EXPECT_EQ(HitTestFrame(c.x, c.y, W, H, false), c.zone) << c.x << "," << c.y;
        EXPECT_EQ(HitTestFrame(c.x, c.y, W, H, true), FrameZone::Client) << c.x << "," << c.y;
    }
}

TEST(FrameHitTest, WebViewLeavesTheBandUnlessMaximized) {
    // The bounds exclude their right and bottom edges, so 6..1034 by 6..714 covers just the pixels
    // HitTestFrame calls Client. A wider web view would lie over the band.
    EXPECT_EQ(WebViewBounds({0, 0, 1040, 720}, false), (BoundsRect{6, 6, 1034, 714}));
    EXPECT_EQ(WebViewBounds({0, 0, 1040, 720}, true), (BoundsRect{0, 0, 1040, 720}));
    // Maximized windows overhang the work area by their frame (3 px under Wine, 8 at 100 %).
    const struct {
        // The result is the overlap of both rectangles: 0..1926 cut to 3..1923 in the first row.
        // Bounds wholly inside come back as they are. In the last row the window ends at 800 and
        // the work area begins at 900; with no overlap the bounds are kept unchanged instead of
        // becoming empty.
        BoundsRect bounds, workArea, kept;
    } cases[] = {
        {{0, 0, 1926, 1046}, {3, 3, 1923, 1043}, {3, 3, 1923, 1043}},
        {{0, 0, 1936, 1056}, {8, 8, 1928, 1048}, {8, 8, 1928, 1048}},
        {{0, 0, 800, 600}, {0, 0, 1920, 1040}, {0, 0, 800, 600}},
        {{0, 0, 800, 600}, {900, 0, 1900, 600}, {0, 0, 800, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepToWorkArea(c.bounds, c.workArea), c.kept);
}

// The search is plain and case-sensitive: entities are not decoded, blanks are not trimmed and
// <TITLE> is not found. The closing tag is looked for after the opening one, so a stray </title>
// in front does no harm. An empty, unclosed or absent title gives the default.
TEST(PageText, TitleIsTheTextBetweenTheFirstTitleTagsAsItStands) {
    const struct {
        const char16_t* page;
        const char16_t* title;
    } cases[] = {
        {u"\uFEFF<html><head><title>Glimtak · 截图</title></head>", u"Glimtak · 截图"},
        {u"<title> a &amp; b </title><title>second</title>", u" a &amp; b "},
        {u"<title></title>", u"Tessel 工具"},
        {u"<head></head>", u"Tessel 工具"},
        {u"<title>never closed", u"Tessel 工具"},
        {u"</title>x<title>y</title>", u"y"},
        {u"<TITLE>upper</TITLE>", u"Tessel 工具"},
        {u"", u"Tessel 工具"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTitleFor(c.page, kDefaultTitle), c.title) << Utf16ToUtf8(c.page);
}

// This is a text search, not a parser: after the name, the next content attribute counts even if
// it belongs to a later tag, which is why the second row yields "after". The name needs its double
// quotes, so tool-cli2 and single quotes do not match. Not found, unterminated and empty all give
// the same empty text.
TEST(PageText, MetaLookupTakesTheFirstContentAfterTheName) {
    const struct {
        const char16_t* page;
        const char16_t* value;
    } cases[] = {
        {u"<meta name=\"tool-cli\" content=\"Glimtak.exe\">", u"Glimtak.exe"},
        {u"<meta content=\"before\" name=\"tool-cli\"><meta name=\"x\" content=\"after\">",
         u"after"},
        {u"<meta name=\"tool-cli\">", u""},
        {u"<meta name=\"tool-cli\" content=\"unterminated", u""},
        {u"<meta name='tool-cli' content=\"single\">", u""},
        {u"<meta name=\"tool-cli2\" content=\"other\">", u""},
        {u"<meta name=\"tool-cli\" content=\"\">", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetaContent(c.page, u"tool-cli"), c.value) << Utf16ToUtf8(c.page);
}

// The origin is the left edge plus half the spare width: 100 + (1040 - 440) / 2 = 400, and 100 +
// (720 - 196) / 2 = 362 downwards. A window smaller than the splash gives a negative offset. The
// last row guards the rounding: halving the sum of the edges, (-1 + 440 - 440) / 2, would give 0
// instead of -1.
TEST(SplashLayout, CentredOnTheMainWindowWhereverItIs) {
    const struct {
        int left, top, right, bottom;
        int x, y;
    } cases[] = {
        {100, 100, 1140, 820, 400, 362}, {-500, -300, 540, 420, -200, -38},
        {0, 0, 300, 100, -70, -48},      {0, 0, 441, 197, 0, 0},
        {-1, -1, 440, 196, -1, -1},
    };
    for (const auto& c : cases) {
        const SplashOrigin origin = SplashOriginFor(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(origin.x, c.x) << c.left << "," << c.top;
        EXPECT_EQ(origin.y, c.y) << c.left << "," << c.top;
    }
}

// The rows fit p = tick * 498 / 1450 and a segment 118 pixels wide that ends at 30 + p, clipped to
// the track 30..410. At 725 ms p is 249, which gives 161..279, with the 36-pixel highlight in its
// middle. One cycle later the same tick gives the same spans.
TEST(SplashLayout, SweepEntersAndLeavesTheTrackEveryCycle) {
    const struct {
        std::uint64_t tick;
        Span segment;
        Span highlight;
    } cases[] = {
        {0, {30, 30}, {0, 0}},          // p = 0: nothing on the track yet
        {100, {30, 64}, {0, 0}},        // p = 34: highlight still off the track
        {725, {161, 279}, {202, 238}},  // p = 249
        {1450 + 725, {161, 279}, {202, 238}},
        {1449, {409, 410}, {0, 0}},  // p = 497: leaving, highlight gone
    };
    for (const auto& c : cases) {
        const SweepSpans spans = SweepAt(c.tick, kSplashWidth);
        EXPECT_EQ(spans.segment.IsEmpty(), c.segment.IsEmpty()) << c.tick;
        // Edges are compared only for spans with a width; a {0, 0} in the table just means empty.
        if (!c.segment.IsEmpty()) {
            EXPECT_EQ(spans.segment.from, c.segment.from) << c.tick;
            EXPECT_EQ(spans.segment.to, c.segment.to) << c.tick;
        }
        EXPECT_EQ(spans.highlight.IsEmpty(), c.highlight.IsEmpty()) << c.tick;
        if (!c.highlight.IsEmpty()) {
            EXPECT_EQ(spans.highlight.from, c.highlight.from) << c.tick;
            EXPECT_EQ(spans.highlight.to, c.highlight.to) << c.tick;
        }
    }
    // The segment never leaves the track at any moment of a cycle.
    for (std::uint64_t tick = 0; tick < kSplashSweepMs; ++tick) {
        const SweepSpans spans = SweepAt(tick, kSplashWidth);
        if (spans.segment.IsEmpty())
            continue;
        EXPECT_GE(spans.segment.from, 30);
        EXPECT_LE(spans.segment.to, kSplashWidth - 30);
        // The highlight is clipped like the segment and may vanish while the segment is still
        // visible, so it is held to the segment's edges only when it has a width.
        if (!spans.highlight.IsEmpty()) {
            EXPECT_GE(spans.highlight.from, spans.segment.from);
            EXPECT_LE(spans.highlight.to, spans.segment.to);
        }
    }
}

// Plain commands must match in full, case and trailing blank included. The theme and border
// messages are known by their prefix up to the colon, so "__theme:" with nothing behind it is
// still Theme; ThemeColorFor and ParseBorderMessage judge the rest.
TEST(WindowActions, PageMessagesMapToTheirActions) {
    const struct {
        const char16_t* message;
        WindowAction action;
    } cases[] = {
        {u"drag", WindowAction::Drag},
        {u"min", WindowAction::Minimize},
        {u"max", WindowAction::ToggleMaximize},
        {u"close", WindowAction::Close},
        {u"close-ready", WindowAction::CloseReady},
        {u"close-cancel", WindowAction::CloseCancel},
        {u"__firstFrame", WindowAction::FirstFrame},
        {u"__theme:", WindowAction::Theme},
        {u"__border:reset", WindowAction::Border},
        {u"Drag", WindowAction::None},
        {u"close ", WindowAction::None},
        {u"__theme", WindowAction::None},
        {u"", WindowAction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyWindowMessage(c.message), c.action) << Utf16ToUtf8(c.message);
}

// There is no error result: a misspelt, padded or empty theme gets the dark colour.
TEST(WindowActions, ThemeIsLightOnlyForExactlyLight) {
    EXPECT_EQ(ThemeColorFor(u"__theme:light"), 0x00F9F5F3u);
    EXPECT_EQ(ThemeColorFor(u"__theme:dark"), 0x00181514u);
    EXPECT_EQ(ThemeColorFor(u"__theme:Light"), 0x00181514u);
    EXPECT_EQ(ThemeColorFor(u"__theme:light "), 0x00181514u);
    EXPECT_EQ(ThemeColorFor(u"__theme:"), 0x00181514u);
}

// The digits are red, green, blue, while the colour value keeps red in its lowest byte: 4C8DFF
// becomes 0x00FF8D4C. Length alone is not enough: "#4C8DF" and the row with the full-width digit
// four also have six characters and must be ignored.
TEST(WindowActions, BorderTakesSixHexDigitsInEitherCaseOrReset) {
    using Kind = BorderChange::Kind;
    const struct {
        const char16_t* message;
        Kind kind;
        std::uint32_t color;
    } cases[] = {
        {u"__border:4C8DFF", Kind::Set, 0x00FF8D4C}, {u"__border:4c8dFf", Kind::Set, 0x00FF8D4C},
        {u"__border:000000", Kind::Set, 0},          {u"__border:reset", Kind::Reset, 0},
        {u"__border:4C8DF", Kind::Ignore, 0},        {u"__border:4C8DFF0", Kind::Ignore, 0},
        {u"__border:4C8DFG", Kind::Ignore, 0},       {u"__border:#4C8DF", Kind::Ignore, 0},
        {u"__border:RESET", Kind::Ignore, 0},        {u"__border:", Kind::Ignore, 0},
        {u"__border:\uFF14C8DFF", Kind::Ignore, 0},
    };
    for (const auto& c : cases) {
        const BorderChange change = ParseBorderMessage(c.message);
        EXPECT_EQ(change.kind, c.kind) << Utf16ToUtf8(c.message);
        // For Reset and Ignore the table's 0 is only filler, so the colour is left unchecked
        // there.
        if (c.kind == Kind::Set) {
            EXPECT_EQ(change.color, c.color) << Utf16ToUtf8(c.message);
        }
    }
}

}  // namespace
}  // namespace WebView2ToolHost
