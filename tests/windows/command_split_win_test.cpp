// The portable splitter must agree with the real CommandLineToArgvW on every case.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "engine/command_split.h"
#include "tests/core/command_split_cases.h"
#include "tests/core/u16_print.h"

namespace Glimtak {
namespace {

Tokens SplitWithTheSystem(const char16_t* text) {
    int count = 0;
    const ScopedLocalMemory<LPWSTR*> argv(CommandLineToArgvW(ToWide(text).c_str(), &count));
    Tokens tokens;
    if (!argv)
        return tokens;
    for (int i = 0; i < count; ++i)
        tokens.push_back(FromWide(argv.Get()[i]));
    return tokens;
}

TEST(CommandSplitWin, PortableRulesAgreeWithCommandLineToArgvW) {
    for (const auto& splitCase : GlimtakTests::SplitCases()) {
        const Tokens system = SplitWithTheSystem(splitCase.text);
        EXPECT_EQ(system, splitCase.tokens) << "system, text: " << Printable(splitCase.text);
        EXPECT_EQ(SplitCommandLineRules(splitCase.text), system)
            << "portable, text: " << Printable(splitCase.text);
        EXPECT_EQ(SplitUiArguments(splitCase.text), system)
            << "engine, text: " << Printable(splitCase.text);
    }
}

// Many generated texts over the characters the rules care about, compared with the system: the
// table above names the known cases, this finds the ones nobody thought of.
TEST(CommandSplitWin, PortableRulesAgreeOnGeneratedTexts) {
    const char16_t alphabet[] = {u'a', u'b', u' ', u'\t', u'"', u'\\', u'\u00E9', u'\u622A', u'\n'};
    std::uint32_t state = 0x9E3779B9u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const std::uint32_t length = 1 + next() % 24;
        for (std::uint32_t i = 0; i < length; ++i)
            text.push_back(alphabet[next() % (sizeof(alphabet) / sizeof(alphabet[0]))]);
        const Tokens system = SplitWithTheSystem(text.c_str());
        ASSERT_EQ(SplitCommandLineRules(text), system) << "text: " << Printable(text.c_str());
    }
}

}  // namespace
}  // namespace Glimtak
