#pragma once
// Splitting a "--ui" argument text into tokens by the Win32 command-line rules.

#include <string>
#include <string_view>
#include <vector>

namespace Glimtak {

using Tokens = std::vector<std::u16string>;

// The CommandLineToArgvW rules, written out for platforms that lack the call: token 0 follows
// the program-name rule, later tokens the quote and backslash rules.
Tokens SplitCommandLineRules(std::u16string_view text);

// The platform's splitter (CommandLineToArgvW on Windows). Null or empty text gives no tokens,
// as does a failure of the splitter.
Tokens SplitUiArguments(const char16_t* text);

}  // namespace Glimtak
