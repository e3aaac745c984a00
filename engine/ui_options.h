#pragma once
// Option readers shared by every command that takes options.

#include <optional>
#include <string>
#include <string_view>

#include "engine/command_split.h"

namespace Glimtak {

// Index of the first token from index 2 on that equals name, ASCII letters compared without
// regard to case; -1 when absent.
int FindOption(const Tokens& tokens, std::u16string_view name);

// The token right after the first match, whatever it looks like; empty when the option is
// absent or is the last token.
std::u16string OptionValue(const Tokens& tokens, std::u16string_view name);

// Base-10 integer with leading white space and an optional sign, stopping at the first
// non-digit and saturating at the 32-bit range; nothing when no digit is consumed.
std::optional<int> ParseLeadingInt(std::u16string_view text);

// ParseLeadingInt, or fallback when no digit is consumed.
int ParseIntOr(std::u16string_view text, int fallback);

}  // namespace Glimtak
