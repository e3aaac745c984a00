#pragma once
// The one escaper for JSON string values, used by the engine's replies and the host's messages.
// Portable.

#include <string>
#include <string_view>

namespace Glimtak {

// How the control units other than tab, line feed and carriage return are written.
enum class JsonControlUnits {
    kEscaped,  // \u00XX (upper-case hex): the engine's replies keep every character
    kSpace,    // a space: the host never hands the page a raw control character
};

// The text escaped for a JSON string, without the surrounding quotes: '"' and '\' escaped, tab,
// line feed and carriage return as \t, \n, \r, the other units below 0x20 as controls says;
// everything else, "/", 0x7F, non-ASCII and lone surrogates included, copied unchanged.
std::u16string JsonEscape(std::u16string_view text,
                          JsonControlUnits controls = JsonControlUnits::kEscaped);

}  // namespace Glimtak
