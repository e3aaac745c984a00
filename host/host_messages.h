#pragma once
// The host window's private messages, counted from WM_APP (0x8000). Other threads reach the
// user-interface thread only through these; a heap record passed in lParam is freed by the
// receiver, also when the window is already gone.

namespace WebView2ToolHost {

inline constexpr unsigned kWmApp = 0x8000;

// Command runner thread → UI: lParam owns the finished run's result record.
inline constexpr unsigned WM_HOST_RUN_DONE = kWmApp + 1;
// WebView2 start-up, at most once: reveal, report the missing runtime, end.
inline constexpr unsigned WM_HOST_WEBVIEW_FAILED = kWmApp + 2;
// The page has drawn its first frame: reveal the window.
inline constexpr unsigned WM_HOST_FIRST_FRAME = kWmApp + 3;
// The page agreed to close.
inline constexpr unsigned WM_HOST_CLOSE_NOW = kWmApp + 4;
// The close waiter is done: destroy the window.
inline constexpr unsigned WM_HOST_CLOSE_DONE = kWmApp + 5;
// PageEventSink, any thread → UI: lParam owns a std::wstring JSON text for the page.
inline constexpr unsigned WM_HOST_POST_JSON = kWmApp + 6;
// The tray's exit command: close for real.
inline constexpr unsigned WM_HOST_QUIT = kWmApp + 7;

// The marker of a second instance's WM_COPYDATA (bytes H, T, R, M in memory order).
inline constexpr unsigned long kLaunchCopyDataMarker = 0x4D525448;

}  // namespace WebView2ToolHost
