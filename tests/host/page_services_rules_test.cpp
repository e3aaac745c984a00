// Portable rules of the page's services: picker modes and filters, the URL scheme check, the
// replies, and where the window opens.

#include <gtest/gtest.h>

#include <optional>

#include "common/utf_text.h"
#include "host/bridge/clipboard_open_rules.h"
#include "host/bridge/pick_rules.h"
#include "host/window_placement.h"

namespace WebView2ToolHost {
namespace {

using Glimtak::Utf16ToUtf8;

// Checks the page services' decisions as plain functions, without opening a dialog, a browser or a
// window. The picker tests follow a request from its mode through the dialog's options and file
// types to the reply. The open and clipboard tests cover which URLs count as web addresses and the
// JSON sent back. The placement tests cover two stages: PlanInitialPlacement picks a rectangle
// from the saved geometry and says whether it needs fitting, and FitToWorkArea then keeps, centres
// or cuts such a rectangle.
TEST(PickRules, ModeAndDialogOptions) {
    // The kind is looked at only when the mode is empty. A mode that isn't known, including
    // "Folder" with a capital, gives Open even if the kind says folder.
    const struct {
        const char16_t* mode;
        const char16_t* kind;
        PickMode expected;
        // Compared as exact numbers, so an added or lost option fails. Multi's value is Open's
        // plus 0x200, and 0x40 is set in all four modes.
        std::uint32_t flags;
    } cases[] = {
        {u"open", u"", PickMode::Open, 0x1040},
        {u"save", u"folder", PickMode::Save, 0x8842},
        {u"folder", u"file", PickMode::Folder, 0x860},
        {u"multi", u"", PickMode::Multi, 0x1240},
        {u"", u"folder", PickMode::Folder, 0x860},
        {u"", u"file", PickMode::Open, 0x1040},
        {u"", u"", PickMode::Open, 0x1040},
        {u"Folder", u"folder", PickMode::Open, 0x1040},
        {u"whatever", u"", PickMode::Open, 0x1040},
    };
    for (const auto& c : cases) {
        const PickMode mode = PickModeFor(c.mode, c.kind);
        EXPECT_EQ(mode, c.expected) << Utf16ToUtf8(c.mode) << "/" << Utf16ToUtf8(c.kind);
        EXPECT_EQ(DialogOptionFlags(mode), c.flags) << Utf16ToUtf8(c.mode);
    }
}

TEST(PickRules, FilterTextBecomesFileTypes) {
    // Ends every list, even for an empty filter, so the user can always get to all files.
    const FilterList::value_type all{u"所有文件 (*.*)", u"*.*"};
    // The text is read as pairs of name and pattern. A pair without a pattern is dropped, as is a
    // name left over at the end; a pair without a name uses its pattern as the name. Text with no
    // bar at all is one pattern and gets a made-up name. So a||b|*.b is (a, nothing) and (b, *.b),
    // and only the second stays.
    const struct {
        const char16_t* filter;
        FilterList expected;
    } cases[] = {
        {u"", {all}},
        {u"图片|*.png;*.jpg|文本|*.txt", {{u"图片", u"*.png;*.jpg"}, {u"文本", u"*.txt"}, all}},
        {u"*.png", {{u"匹配的文件 (*.png)", u"*.png"}, all}},
        {u"|*.png", {{u"*.png", u"*.png"}, all}},
        {u"图片|", {all}},
        {u"图片|*.png|孤单", {{u"图片", u"*.png"}, all}},
        {u"a||b|*.b", {{u"b", u"*.b"}, all}},
        {u"|", {all}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFilterSpec(c.filter), c.expected) << Utf16ToUtf8(c.filter);
}

TEST(PickRules, ReplyListsEveryPathInOrder) {
    // A cancelled pick still carries every field, with an empty path and an empty list, so the
    // page can read them without checking first.
    EXPECT_EQ(PickReplyJson(u"p1", true, {}),
              u"{\"type\":\"pick\",\"id\":\"p1\",\"cancel\":true,\"path\":\"\",\"paths\":[]}");
    // path repeats the first entry of paths, for a caller that wants a single file.
    EXPECT_EQ(PickReplyJson(u"p2", false, {u"C:\\a\\x.png", u"C:\\b\"c"}),
              u"{\"type\":\"pick\",\"id\":\"p2\",\"cancel\":false,\"path\":\"C:\\\\a\\\\x.png\","
              u"\"paths\":[\"C:\\\\a\\\\x.png\",\"C:\\\\b\\\"c\"]}");
}

TEST(OpenRules, OnlyWebSchemesOpenAsUrls) {
    const struct {
        const char16_t* url;
        bool web;
    } cases[] = {
        {u"https://example.com/", true},
        {u"HTTPS://EXAMPLE.COM", true},
        {u"Http://x", true},
        {u"http://", true},
        {u"https://", true},
        {u"http:/x", false},
        {u"ftp://example.com/", false},
        {u"file:///C:/Windows", false},
        {u"javascript:alert(1)", false},
        {u" https://x", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebUrl(c.url), c.web) << Utf16ToUtf8(c.url);
}

TEST(OpenRules, Replies) {
    // As in the launch message, \a becomes a space while the tab keeps its short escape.
    EXPECT_EQ(
        ClipboardReplyJson(u"x1", true, u"中文\t\"引号\"\a"),
        u"{\"type\":\"clipboard\",\"id\":\"x1\",\"ok\":true,\"text\":\"中文\\t\\\"引号\\\" \"}");
    EXPECT_EQ(ClipboardReplyJson(u"x2", false, u""),
              u"{\"type\":\"clipboard\",\"id\":\"x2\",\"ok\":false,\"text\":\"\"}");
    EXPECT_EQ(ActionReplyJson(u"x3", false), u"{\"type\":\"action\",\"id\":\"x3\",\"ok\":false}");
    // The two switches are given as size, then position, the same order the placement cases use.
    EXPECT_EQ(
        WinPrefReplyJson(u"x4", {false, true}),
        u"{\"type\":\"action\",\"id\":\"x4\",\"ok\":true,\"saveSize\":false,\"savePos\":true}");
}

// Used in place of a saved size that is missing, switched off or too small.
constexpr PlacementSize kDefault{880, 660};
constexpr PlacementSize kSmallest{720, 520};
constexpr PlacementSize kScreen{1920, 1080};
// 40 pixels less high than the screen, so the expected numbers tell which of the two a window was
// centred on: the default size has its top at (1080 - 660) / 2 = 210 on the screen but at 190 on
// the work area.
constexpr PlacementRect kWorkArea{0, 0, 1920, 1040};

TEST(Placement, InitialRectangleFollowsTheSwitches) {
    // The first two flags say that a position and a size were saved, the third that the window was
    // maximized.
    const SavedGeometry both{100, 50, 1000, 700, true, true, true, std::nullopt};
    const SavedGeometry sizeOnly{0, 0, 1000, 700, false, true, false, std::nullopt};
    // Without a usable position the rectangle is centred on the whole screen: a saved 1000 x 700
    // starts at (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190. In the huge case 2147483000 +
    // 1000 would overflow, so the right and bottom edges stop at 2147483647.
    const struct {
        const char* name;
        PlacementSwitches switches;
        std::optional<SavedGeometry> saved;
        PlacementRect rect;
        // True as soon as a saved size or position is used, since the monitors may have changed
        // since then. The plain default needs no fitting.
        bool fit;
        // Follows the saved size: with the size switched off, a window that was saved maximized
        // opens normally.
        bool maximized;
    } cases[] = {
        {"no record", {}, std::nullopt, {520, 210, 1400, 870}, false, false},
        {"both saved", {}, both, {100, 50, 1100, 750}, true, true},
        {"position off: saved size centred",
         {true, false},
         both,
         {460, 190, 1460, 890},
         true,
         true},
        {"size off: default size at saved position",
         {false, true},
         both,
         {100, 50, 980, 710},
         true,
         false},
        {"both off", {false, false}, both, {520, 210, 1400, 870}, false, false},
        {"only a size saved", {}, sizeOnly, {460, 190, 1460, 890}, true, false},
        {"huge saved position stays inside int",
         {},
         SavedGeometry{2147483000, 2147483000, 1000, 700, true, true, false, std::nullopt},
         {2147483000, 2147483000, 2147483647, 2147483647},
         true,
         false},
    };
    for (const auto& c : cases) {
        const InitialPlacement plan = PlanInitialPlacement(kDefault, kScreen, c.switches, c.saved);
        EXPECT_EQ(plan.rect, c.rect) << c.name;
        EXPECT_EQ(plan.fit, c.fit) << c.name;
        EXPECT_EQ(plan.maximized, c.maximized) << c.name;
    }
}

TEST(Placement, FitOntoTheWorkArea) {
    // A window stays where it is while at least 80 x 40 pixels of it lie on the work area: a left
    // edge at 1840 leaves 80 and stays, 1841 leaves 79 and is centred. A size under 720 x 520, or
    // a negative one, is replaced by the default before centring.
    const struct {
        const char* name;
        PlacementRect rect;
        PlacementRect expected;
    } cases[] = {
        {"inside stays", {100, 100, 1100, 800}, {100, 100, 1100, 800}},
        {"keeps 80 x 40 inside: stays", {1840, 1000, 2840, 1700}, {1840, 1000, 2840, 1700}},
        {"one pixel less than 80 inside: centred", {1841, 100, 2841, 800}, {460, 170, 1460, 870}},
        {"left of the area keeps 80: stays", {-920, 100, 80, 800}, {-920, 100, 80, 800}},
        {"left of the area keeps 79: centred", {-921, 100, 79, 800}, {460, 170, 1460, 870}},
        {"on a monitor that is gone", {5000, 3000, 6000, 3700}, {460, 170, 1460, 870}},
        {"larger than the work area: cut and centred", {10, 10, 3010, 2010}, {0, 0, 1920, 1040}},
        {"below the smallest: default size centred", {100, 100, 700, 600}, {520, 190, 1400, 850}},
        {"negative size: default size centred", {100, 100, 50, 50}, {520, 190, 1400, 850}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToWorkArea(c.rect, kDefault, kSmallest, kWorkArea, kScreen), c.expected)
            << c.name;
    // A second monitor's work area to the right.
    const PlacementRect right{1920, 0, 3840, 1040};
    EXPECT_EQ(FitToWorkArea({5000, 3000, 6000, 3700}, kDefault, kSmallest, right, kScreen),
              (PlacementRect{2380, 170, 3380, 870}));
    // Without monitor information only an invalid size is replaced.
    EXPECT_EQ(FitToWorkArea({5000, 3000, 6000, 3700}, kDefault, kSmallest, std::nullopt, kScreen),
              (PlacementRect{5000, 3000, 6000, 3700}));
    // 10 x 10 is below the smallest size. With no work area known, the default size is centred on
    // the screen, which gives a top of 210 and not 190.
    EXPECT_EQ(FitToWorkArea({5000, 3000, 5010, 3010}, kDefault, kSmallest, std::nullopt, kScreen),
              (PlacementRect{520, 210, 1400, 870}));
}

TEST(Placement, SavedOnAMonitorThatIsGoneComesBackWhollyOnTheWorkArea) {
    // Here the 80 x 40 rule is not enough: one pixel over any edge moves the window to the centre.
    // Right and bottom are exclusive, so 1920 and 1040 still count as inside while 1921 and 1041
    // do not.
    const struct {
        const char* name;
        PlacementRect rect;
        PlacementRect expected;
    } cases[] = {
        // Mostly on a removed monitor left of this one, 200 pixels still on it.
        {"straddling the gone monitor's edge", {-800, 100, 200, 800}, {460, 170, 1460, 870}},
        {"wholly on the gone monitor", {-1100, 100, -100, 800}, {460, 170, 1460, 870}},
        {"larger than the work area: cut and centred", {-2000, 10, 1000, 2010}, {0, 0, 1920, 1040}},
        {"already wholly inside: stays", {100, 100, 1100, 800}, {100, 100, 1100, 800}},
        {"one pixel over the right edge", {921, 100, 1921, 800}, {460, 170, 1460, 870}},
        {"one pixel over the work area's bottom", {100, 341, 1100, 1041}, {460, 170, 1460, 870}},
        {"touching the right and bottom edges", {920, 340, 1920, 1040}, {920, 340, 1920, 1040}},
    };
    for (const auto& c : cases) {
        // The last argument says that the monitor the window was saved on is gone. The first case
        // has 200 pixels on the work area, which would let it stay without this argument.
        EXPECT_EQ(FitToWorkArea(c.rect, kDefault, kSmallest, kWorkArea, kScreen, true), c.expected)
            << c.name;
    }
    // While the monitor is there, a window left partly off it stays where it was put.
    EXPECT_EQ(FitToWorkArea({-800, 100, 200, 800}, kDefault, kSmallest, kWorkArea, kScreen, false),
              (PlacementRect{-800, 100, 200, 800}));
}

}  // namespace
}  // namespace WebView2ToolHost
