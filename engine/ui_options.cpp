/*
 * Looks up named options in a split command and reads their values as text or numbers. The search
 * skips the first two tokens and stops at the first match, so a repeated option has no effect.
 * Number parsing is lenient: text after the digits is ignored and a value out of range is pinned
 * to the nearest limit.
 */
#include "engine/ui_options.h"

#include <climits>

#include "common/ascii_text.h"

namespace Glimtak {
namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

int FindOption(const Tokens& tokens, std::u16string_view name) {
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (EqualsIgnoringAsciiCase(tokens[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

std::u16string OptionValue(const Tokens& tokens, std::u16string_view name) {
    const int index = FindOption(tokens, name);
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= tokens.size())
        return {};
    return tokens[static_cast<std::size_t>(index) + 1];
}

std::optional<int> ParseLeadingInt(std::u16string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // Accumulate the magnitude up to just past the 32-bit range, then saturate.
    constexpr long long kCap = static_cast<long long>(INT_MAX) + 2;
    // The cap, 2147483649, is one more than the magnitude of INT_MIN, so "-2147483648" stays exact
    // and anything larger still shows as out of range. Capping at each digit keeps the next
    // multiplication by ten from overflowing.
    long long magnitude = 0;
    bool anyDigit = false;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        anyDigit = true;
        magnitude = magnitude * 10 + (text[pos] - u'0');
        if (magnitude > kCap)
            magnitude = kCap;
        ++pos;
    }
    // A lone sign or blank text is no number, rather than 0, so ParseIntOr can fall back.
    if (!anyDigit)
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ParseIntOr(std::u16string_view text, int fallback) {
    return ParseLeadingInt(text).value_or(fallback);
}

}  // namespace Glimtak
