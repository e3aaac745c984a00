#pragma once
// Texts the host hands to the browser: script literals, the document-created scripts, the
// browser's environment values, and the zoom and reload-key rules. Portable.

#include <cstdint>
#include <string>
#include <string_view>

namespace WebView2ToolHost {

// A double-quoted script string: '"' and '\' escaped with a backslash, every unit below 0x20 or
// above 0x7E as \u and four lower-case hexadecimal digits, the rest copied.
std::u16string ScriptStringLiteral(std::u16string_view text);

// window.__toolExeName and window.__toolLaunchArgs, followed by the bridge script.
std::u16string HostScript(std::u16string_view cliExeName, std::u16string_view launchArgs,
                          std::u16string_view bridgeScript);

// Runs in every document: tells the host "__firstFrame" once the page has painted.
extern const char16_t kFirstFrameScript[];

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR's value: "FF" and the colour (0x00BBGGRR) as RRGGBB.
std::u16string DefaultBackgroundColorValue(std::uint32_t color);

// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS's new value: the current one, a space when it was not
// empty, then the extra arguments.
std::u16string ExtendedBrowserArguments(std::u16string_view current, std::u16string_view extra);

inline constexpr std::uint32_t kMinZoomPermille = 250;
inline constexpr std::uint32_t kMaxZoomPermille = 5000;

// A stored permille kept within 250..5000.
std::uint32_t ClampZoomPermille(std::uint32_t permille);

// The permille stored for a zoom factor: rounded, then clamped.
std::uint32_t ZoomPermilleFor(double zoomFactor);

// Whether a key press would reload the page: F5 with any modifier, or R with Ctrl held.
// keyDown covers key-down and system-key-down events.
bool IsReloadKey(bool keyDown, unsigned virtualKey, bool controlHeld);

}  // namespace WebView2ToolHost
