// The help mode's text rules and Glimtak's catalogue row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/help_catalog.h"
#include "cli/help_rules.h"
#include "common/utf_text.h"

namespace Glimtak {
namespace {

struct SwitchCase {
    const char16_t* argument;
    bool isSwitch;
};

TEST(HelpSwitch, RecognisesOnlyTheThreeWordsAfterDashesAndSlashes) {
    // A switch is one or more dashes or slashes in any mix, then exactly h, help or ? in any ASCII
    // case. For -/-h the three leading marks go and h is left, a match; -?h leaves ?h, which is
    // none of the words. A trailing space, a backslash or a missing mark also rules a word out.
    const SwitchCase cases[] = {
        {u"-h", true},   {u"--help", true}, {u"/?", true},      {u"/HELP", true},
        {u"-?", true},   {u"--H", true},    {u"-/-h", true},    {u"/Help", true},
        {u"-", false},   {u"//", false},    {u"-hh", false},    {u"-helpme", false},
        {u"h", false},   {u"help", false},  {u"?", false},      {u"", false},
        {u"-h ", false}, {u"-?h", false},   {u"--hélp", false}, {u"-\u0130", false},
        {u"\\h", false}, {u"- h", false},
    };
    for (const SwitchCase& c : cases)
        EXPECT_EQ(IsHelpSwitch(c.argument), c.isSwitch) << Utf16ToUtf8(c.argument);
}

// A leading dash or slash is enough to select the mode, even when the word is no known switch or
// is only a dash. The exception is --gui as a whole word in any case, so --gui2 still selects it.
TEST(HelpSwitch, FirstArgumentDecidesHelpModeUnlessGui) {
    EXPECT_TRUE(SelectsHelpMode(u"-x"));
    EXPECT_TRUE(SelectsHelpMode(u"/foo"));
    EXPECT_TRUE(SelectsHelpMode(u"-"));
    EXPECT_TRUE(SelectsHelpMode(u"--gui2"));
    EXPECT_FALSE(SelectsHelpMode(u"--gui"));
    EXPECT_FALSE(SelectsHelpMode(u"--GUI"));
    EXPECT_FALSE(SelectsHelpMode(u"--Gui"));
    EXPECT_FALSE(SelectsHelpMode(u"open"));
    EXPECT_FALSE(SelectsHelpMode(u""));
}

// Takes the full argument list and skips its first element. A --gui in the list does not stop a
// later switch from counting, so keeping the window program out of help mode rests on
// SelectsHelpMode.
TEST(HelpSwitch, AnyArgumentAfterTheProgramNameCounts) {
    EXPECT_TRUE(AnyHelpSwitch({u"Glimtak.exe", u"-x", u"-h"}));
    EXPECT_TRUE(AnyHelpSwitch({u"Glimtak.exe", u"--gui", u"/?"}));
    EXPECT_FALSE(AnyHelpSwitch({u"Glimtak.exe", u"/foo"}));
    EXPECT_FALSE(AnyHelpSwitch({u"-h"}));  // the program name itself is not an argument
    EXPECT_FALSE(AnyHelpSwitch({}));
}

struct NameCase {
    const char16_t* left;
    const char16_t* right;
    bool equal;
};

TEST(HelpNames, IgnoreAsciiCaseAndAnExtensionOnOneSide) {
    // The extension may be missing on one side only; when both have one they must agree, so .exe
    // and .com differ. A shortened .E is accepted, but a lone dot or .txt is not. Case is ignored
    // for ASCII letters only, which keeps É and é apart.
    const NameCase cases[] = {
        {u"Glimtak", u"Glimtak.exe", true},
        {u"Glimtak.exe", u"Glimtak", true},
        {u"glimtak.EXE", u"GLIMTAK", true},
        {u"Glimtak.exe", u"glimtak.exe", true},
        {u"Glimtak", u"Glimtak.E", true},
        {u"Glimtak", u"Glimtak.txt", false},
        {u"Glimtak", u"Glimtakx", false},
        {u"Glimtak", u"Glim", false},
        {u"Glimtak", u"Glimtak.", false},
        {u"Glimtak.exe", u"Glimtak.com", false},
        {u"É", u"é", false},
        {u"", u"", true},
        {u"", u".exe", true},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(HelpNamesEqual(c.left, c.right), c.equal)
            << Utf16ToUtf8(c.left) << " vs " << Utf16ToUtf8(c.right);
}

TEST(HelpCatalogRows, LookupUsesTheNameAfterTheLastSeparator) {
    const HelpCatalog& catalog = GetHelpCatalog();
    const HelpEntry* own = FindHelpEntry(catalog, kOwnHelpName);
    ASSERT_NE(own, nullptr);
    // Comparing addresses checks that the very same row is found, not one with equal text.
    EXPECT_EQ(FindHelpEntry(catalog, u"C:\\Tools\\glimtak.exe"), own);
    EXPECT_EQ(FindHelpEntry(catalog, u"D:/x\\y/GLIMTAK"), own);
    EXPECT_EQ(FindHelpEntry(catalog, u"Other.exe"), nullptr);
    // Nothing follows the last separator, so the name looked up is empty and matches no row.
    EXPECT_EQ(FindHelpEntry(catalog, u"Glimtak\\"), nullptr);
}

TEST(HelpCatalogRows, DisplayNameOrExecutableNameFindsTheFirstRow) {
    // The first two rows share a display name on purpose, to show which one wins; the third has a
    // display name unlike its executable name.
    const HelpEntry entries[] = {
        {u"first.exe", u"Shared", u"", u"", u"1\n", nullptr, 0},
        {u"second.exe", u"Shared", u"", u"", u"2\n", nullptr, 0},
        {u"Renamed.exe", u"Pretty Name", u"", u"", u"3\n", nullptr, 0},
    };
    // Lookups return pointers into this array, so it must outlive the results.
    const HelpCatalog catalog{entries, 3};
    // Both Shared rows match and the first in order is returned. The next lookup, second, fits
    // neither name of row 0 and so reaches row 1 by its executable name.
    EXPECT_EQ(FindHelpEntry(catalog, u"shared.exe"), &entries[0]);
    EXPECT_EQ(FindHelpEntry(catalog, u"second"), &entries[1]);
    EXPECT_EQ(FindHelpEntry(catalog, u"renamed"), &entries[2]);
    EXPECT_EQ(FindHelpEntry(catalog, u"Pretty Name.exe"), &entries[2]);
    // The count bounds the search: with 0 the matching first row is not looked at.
    EXPECT_EQ(FindHelpEntry(HelpCatalog{entries, 0}, u"first.exe"), nullptr);
}

// A line feed gets a carriage return only if none stands right before it, so converting text twice
// changes nothing more. A carriage return without a line feed is left alone.
TEST(HelpOutput, CarriageReturnsAreAddedOnlyWhereMissing) {
    EXPECT_EQ(WithCarriageReturns(u"a\nb\n"), u"a\r\nb\r\n");
    EXPECT_EQ(WithCarriageReturns(u"a\r\nb\n"), u"a\r\nb\r\n");
    EXPECT_EQ(WithCarriageReturns(u"\n\n"), u"\r\n\r\n");
    EXPECT_EQ(WithCarriageReturns(u"a\rb"), u"a\rb");
    EXPECT_EQ(WithCarriageReturns(u"\r\r\n"), u"\r\r\n");
    EXPECT_EQ(WithCarriageReturns(u""), u"");
}

// Splits at line feeds and drops them. Text after the last line feed is not returned but fails the
// check: for "a\nb" the result is only "a", and start ends at 2 while the size is 3. Empty text
// passes and gives no lines.
std::vector<std::u16string> Lines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u'\n', start)) != std::u16string_view::npos;
         start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line must end with a line feed";
    return lines;
}

TEST(HelpCatalogRows, GlimtakRowAndManualLayout) {
    const HelpEntry* own = FindHelpEntry(GetHelpCatalog(), kOwnHelpName);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::u16string(own->exeName), u"Glimtak.exe");
    EXPECT_EQ(std::u16string(own->displayName), u"Glimtak");
    EXPECT_EQ(std::u16string(own->category), u"媒体");
    EXPECT_EQ(std::u16string(own->summary), u"截图与标注");
    // An ASSERT, because commands[0] is read below.
    ASSERT_EQ(own->commandCount, 1);
    EXPECT_EQ(std::u16string(own->commands[0].name), u"open");
    EXPECT_EQ(std::u16string(own->commands[0].arguments), u"");
    EXPECT_EQ(std::u16string(own->commands[0].description), u"打开截图工具");
    EXPECT_EQ(own->commands[0].parameterCount, 0);

    const auto lines = Lines(own->manual);
    // Stops the test here if lines are missing, since fixed indices up to 7 are used below.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], u"Glimtak · 截图");
    EXPECT_EQ(lines[2], u"");
    EXPECT_EQ(lines[3], u"用法");
    EXPECT_EQ(lines[6], u"");
    EXPECT_EQ(lines[7], u"说明");
    // The usage lines: the command, spaces, and the description from the 41st column on.
    const struct {
        std::size_t line;
        std::u16string_view command;
        std::u16string_view description;
    } usage[] = {{4, u"  Glimtak.exe", u"打开图形界面（托盘常驻）"},
                 {5, u"  Glimtak.exe --help", u"显示本手册（/? /help -h 等效）"}};
    for (const auto& row : usage) {
        const std::u16string& line = lines[row.line];
        // Keeps substr(40) below within the line and its result non-empty.
        ASSERT_GT(line.size(), 40u);
        EXPECT_EQ(line.substr(0, row.command.size()), row.command);
        // Index 40 is the 41st column. The first command is 13 characters long, so 27 spaces must
        // follow it; the second is 20 long and needs 20.
        EXPECT_EQ(line.find_first_not_of(u' ', row.command.size()), 40u);
        EXPECT_EQ(line.substr(40), row.description);
    }
}

}  // namespace
}  // namespace Glimtak
