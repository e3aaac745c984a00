#pragma once
// The page's window-level string messages: which action each asks for, and the colours the
// theme and border messages carry. Portable: no platform headers.

#include <cstdint>
#include <string_view>

namespace WebView2ToolHost {

enum class WindowAction {
    None,
    Drag,
    Minimize,
    ToggleMaximize,
    Close,
    CloseReady,
    CloseCancel,
    Theme,
    Border,
    FirstFrame,
};

WindowAction ClassifyWindowMessage(std::u16string_view message);

// Colours are Windows colour values 0x00BBGGRR.
inline constexpr std::uint32_t kLightThemeColor = 0x00F9F5F3;  // #F3F5F9
inline constexpr std::uint32_t kDarkThemeColor = 0x00181514;   // #141518

// Light only for exactly "__theme:light"; anything else after the prefix is dark.
std::uint32_t ThemeColorFor(std::u16string_view message);

struct BorderChange {
    enum class Kind { Ignore, Reset, Set };
    Kind kind = Kind::Ignore;
    std::uint32_t color = 0;
};

// "__border:reset", or "__border:" and exactly six hexadecimal digits RRGGBB in either case.
BorderChange ParseBorderMessage(std::u16string_view message);

}  // namespace WebView2ToolHost
