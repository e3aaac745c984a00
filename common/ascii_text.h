#pragma once
// Comparing UTF-16 texts with only the ASCII letters folded: option names and switches are
// matched this way, never with the platform's locale-dependent case rules. Hexadecimal digits
// are read here too.

#include <string_view>

namespace Glimtak {

inline char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The value of one hexadecimal digit (either case), or -1. A char argument above 0x7F reads as
// no digit, whatever the sign of char.
inline int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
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
