#pragma once
// Comparing UTF-16 texts with only the ASCII letters folded: option names and switches are
// matched this way, never with the platform's locale-dependent case rules.

#include <string_view>

namespace Glimtak {

inline char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline bool EqualsIgnoringAsciiCase(std::u16string_view left, std::u16string_view right) {
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (AsciiLower(left[i]) != AsciiLower(right[i]))
            return false;
    }
    return true;
}

}  // namespace Glimtak
