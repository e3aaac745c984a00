#pragma once
// The rules of the clipboard, open and relaunch requests and their replies. Portable.

#include <string>
#include <string_view>

namespace WebView2ToolHost {

// Opening the clipboard is tried this often, with this pause after each failure (about 100 ms).
inline constexpr int kClipboardAttempts = 10;
inline constexpr unsigned kClipboardRetryPauseMs = 10;

// "http://" or "https://" at the start, ASCII letters in any case.
bool IsWebUrl(std::u16string_view url);

// {"type":"clipboard","id":...,"ok":...,"text":...}
std::u16string ClipboardReplyJson(std::u16string_view id, bool ok, std::u16string_view text);

// {"type":"action","id":...,"ok":...}
std::u16string ActionReplyJson(std::u16string_view id, bool ok);

}  // namespace WebView2ToolHost
