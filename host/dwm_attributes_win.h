#pragma once
// DWM window attributes the host sets, including those newer than the compiler's headers.
// Every call may fail (older systems, or DWM answering E_NOTIMPL); callers fall back silently.

#include <windows.h>
#include <dwmapi.h>

namespace WebView2ToolHost {

inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;
inline constexpr DWORD kDwmWindowCornerPreference = 33;
inline constexpr DWORD kDwmBorderColor = 34;
inline constexpr DWORD kDwmCornerRound = 2;

inline HRESULT SetDwmValue(HWND window, DWORD attribute, DWORD value) {
    return DwmSetWindowAttribute(window, attribute, &value, sizeof(value));
}

inline HRESULT SetDwmBorderColor(HWND window, COLORREF color) {
    return DwmSetWindowAttribute(window, kDwmBorderColor, &color, sizeof(color));
}

}  // namespace WebView2ToolHost
