#pragma once
// The one place where Win32's wchar_t texts meet the portable char16_t texts.
// On Windows both are 16-bit UTF-16 units; the values are copied, never reinterpreted.

#include <cstddef>
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text must be UTF-16");

namespace Glimtak {

inline std::u16string FromWide(const wchar_t* text) {
    std::u16string result;
    if (text == nullptr)
        return result;
    for (; *text != 0; ++text)
        result.push_back(static_cast<char16_t>(*text));
    return result;
}

inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace Glimtak
