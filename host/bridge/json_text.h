#pragma once
// Writing JSON texts for the page. Portable.

#include <string>
#include <string_view>

namespace WebView2ToolHost {

// The text escaped for a JSON string, without the surrounding quotes: '"' and '\' escaped, tab,
// line feed and carriage return as \t, \n, \r, every other unit below 0x20 as a space, the rest
// (non-ASCII included) copied.
std::u16string EscapeJsonText(std::u16string_view text);

// {"type":"launch","args":...}
std::u16string LaunchMessageJson(std::u16string_view launchArgs);

}  // namespace WebView2ToolHost
