/*
 * Holds SplitCommandLineRules to the shared case table, and SplitUiArguments to its edges: null,
 * empty text and a terminator in the middle.
 */
#include "engine/command_split.h"

#include <gtest/gtest.h>

#include "tests/core/command_split_cases.h"
#include "tests/core/u16_print.h"

namespace Glimtak {
namespace {

TEST(CommandSplitRules, FollowsTheWin32SplittingRules) {
    for (const auto& splitCase : GlimtakTests::SplitCases()) {
        EXPECT_EQ(SplitCommandLineRules(splitCase.text), splitCase.tokens)
            << "text: " << Printable(splitCase.text);
    }
}

TEST(CommandSplitRules, EmptyOrNullTextGivesNoTokens) {
    EXPECT_TRUE(SplitUiArguments(nullptr).empty());
    EXPECT_TRUE(SplitUiArguments(u"").empty());
}

TEST(CommandSplitRules, PlatformSplitterStopsAtTheTerminator) {
    // A pointer carries no length, so the tokens after the inner terminator must not show up in
    // the result.
    const char16_t text[] = u"--ui state\0--mode 1";
    EXPECT_EQ(SplitUiArguments(text), (Tokens{u"--ui", u"state"}));
}

}  // namespace
}  // namespace Glimtak
