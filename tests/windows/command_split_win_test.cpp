// The portable splitter must agree with the real CommandLineToArgvW on every case.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Glimtak
