#pragma once
// Writing JSON texts for the page. Portable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_escape.h"

namespace WebView2ToolHost {

// A string value of the host's messages, without the surrounding quotes: control units other
// than tab, line feed and carriage return become spaces.
inline std::u16string EscapeJsonText(std::u16string_view text) {
    return Glimtak::JsonEscape(text, Glimtak::JsonControlUnits::kSpace);
}

// {"type":"launch","args":...}
std::u16string LaunchMessageJson(std::u16string_view launchArgs);

// {"type":"result","id":...,"code":...,"out":...}, then "canceled":true only for code -2 and
// "timeout":true only for code -3.
std::u16string RunResultJson(std::u16string_view id, std::int32_t code, std::u16string_view output);

// {"type":"event","event":"lateResult","id":...,"code":...,"out":...}: what a run request that
// was already answered as cancelled or timed out really gave when its command ended.
std::u16string LateRunResultJson(std::u16string_view id, std::int32_t code,
                                 std::u16string_view output);

// {"type":"drop","paths":[...]}
std::u16string DropMessageJson(const std::vector<std::u16string>& paths);

}  // namespace WebView2ToolHost
