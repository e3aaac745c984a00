/*
 * Checks option lookup in an already split command and the number parser that reads the values.
 * FindOption gives an index or -1, OptionValue the next token or an empty text, and ParseIntOr a
 * number or the fallback, so an absent option and a malformed number end the same way.
 */
#include "engine/ui_options.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/core/u16_print.h"

namespace Glimtak {
namespace {

const Tokens kTokens = {u"--mode", u"--mode",  u"--MODE", u"1",        u"--Mode",
                        u"2",      u"--delay", u"--mode", u"--quality"};

TEST(UiOptions, FindOptionScansFromTheFirstOptionIgnoringAsciiCase) {
    EXPECT_EQ(FindOption(kTokens, u"--mode"), 2);  // tokens 0 and 1 are never options
    EXPECT_EQ(FindOption(kTokens, u"--DELAY"), 6);
    EXPECT_EQ(FindOption(kTokens, u"--cursor"), -1);
    // The first letter after the dashes is the full-width U+FF4D, which ASCII case folding must
    // not match with m.
    EXPECT_EQ(FindOption(Tokens{u"--ui", u"settings", u"--ｍode"}, u"--mode"), -1);
}

TEST(UiOptions, OptionValueIsTheTokenAfterTheFirstMatch) {
    EXPECT_EQ(OptionValue(kTokens, u"--mode"), u"1");
    EXPECT_EQ(OptionValue(kTokens, u"--delay"),
              u"--mode");                                // a value may itself look like an option
    EXPECT_EQ(OptionValue(kTokens, u"--quality"), u"");  // last token
    EXPECT_EQ(OptionValue(kTokens, u"--format"), u"");   // absent
    EXPECT_EQ(ParseIntOr(OptionValue(kTokens, u"--delay"), 3), 3);
}

TEST(UiOptions, ParseIntOrStopsAtTheFirstNonDigitAndSaturates) {
    // "+ 5" is refused because a digit must directly follow the sign. Numbers past the int range
    // stop at its ends instead of wrapping.
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"12", 12},
        {u"12abc", 12},
        {u"  -7", -7},
        {u"\t\r\n+5", 5},
        {u"007", 7},
        {u"", -99},
        {u"abc", -99},
        {u"-", -99},
        {u"+ 5", -99},
        {u"１２", -99},
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999", INT_MAX},
        {u"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIntOr(c.text, -99), c.expected) << Printable(c.text);
    }
}

}  // namespace
}  // namespace Glimtak
