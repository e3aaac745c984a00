#pragma once
// Writing JSON texts for the page. Portable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace WebView2ToolHost {

// The text escaped for a JSON string, without the surrounding quotes: '"' and '\' escaped, tab,
// line feed and carriage return as \t, \n, \r, every other unit below 0x20 as a space, the rest
// (non-ASCII included) copied.
std::u16string EscapeJsonText(std::u16string_view text);

// {"type":"launch","args":...}
std::u16string LaunchMessageJson(std::u16string_view launchArgs);

// {"type":"result","id":...,"code":...,"out":...}, then "canceled":true only for code -2 and
// "timeout":true only for code -3.
std::u16string RunResultJson(std::u16string_view id, std::int32_t code, std::u16string_view output);

// {"type":"drop","paths":[...]}
std::u16string DropMessageJson(const std::vector<std::u16string>& paths);

}  // namespace WebView2ToolHost
