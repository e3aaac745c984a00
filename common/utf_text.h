#pragma once
// Conversions between the engine's UTF-8 texts and the UTF-16 texts of replies and Win32 calls.
// Portable: no platform headers, and UTF-16 is always char16_t so both builds mean the same.

#include <cstddef>
#include <string>
#include <string_view>

namespace Glimtak {

// Invalid or truncated sequences, overlong forms and encoded surrogates become U+FFFD,
// one replacement per maximal invalid subpart.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Length of the longest prefix of text that fits in maxBytes without splitting a sequence.
std::size_t Utf8BoundaryPrefix(std::string_view text, std::size_t maxBytes);

// Length of a NUL-terminated UTF-16 text; a null pointer has length 0.
std::size_t Utf16Length(const char16_t* text);

}  // namespace Glimtak
