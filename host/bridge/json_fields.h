#pragma once
// Reading members of the page's JSON requests. The page's serializer writes no whitespace around
// the colon, so a member is found by literal search for "key": in the raw text, without a
// document tree. The first occurrence wins, also inside a nested object. Portable.

#include <cstdint>
#include <string>
#include <string_view>

namespace WebView2ToolHost {

// The string value of "key":"…", unescaped; empty when the key is missing or its value is not a
// string. \uXXXX gives one UTF-16 unit (surrogate pairs stay two units); an unknown escape keeps
// the escaped character; a backslash at the very end is kept.
std::u16string JsonStringField(std::u16string_view text, std::u16string_view key);

// The integer value of "key": (spaces and tabs allowed before it); digits after an optional minus,
// anything after them ignored. The fallback when the key is missing or no digit follows. Runs of
// digits too long for 64 bits wrap around instead of failing.
std::int64_t JsonIntField(std::u16string_view text, std::u16string_view key, std::int64_t fallback);

// true or false after "key": (spaces and tabs allowed); the fallback for anything else.
bool JsonBoolField(std::u16string_view text, std::u16string_view key, bool fallback);

}  // namespace WebView2ToolHost
