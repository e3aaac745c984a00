#pragma once
// The frameless main window: creation, frame, reveal, close protocol and message loop.

#include <windows.h>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Timers of the main window.
inline constexpr UINT_PTR kRevealTimer = 1;      // reveal when the page is slow to paint
inline constexpr UINT_PTR kCloseTimer = 2;       // page's answer, then the shutdown deadline
inline constexpr UINT_PTR kLiveResizeTimer = 3;  // web view bounds during a sizing loop

// Returns 0 after a normal message loop, 1 when the window class or window cannot be created.
int RunMainWindow(HostApp& app);

// Uncloaks and shows the window once; destroys the splash.
void RevealWindow(HostApp& app);

// Navigation completed: the page gets a shorter, fresh wait for its first frame.
void RestartRevealTimerAfterNavigation(HostApp& app);

// Marks the host as closing and winds everything down; runs at most once.
void BeginShutdown(HostApp& app);

// Fits the web view to the client area; a no-op while minimised or when nothing changed since
// the last call, unless boundsSet was cleared.
void UpdateWebViewBounds(HostApp& app);

// Posts the launch message to the page once, or again when forced (a second instance).
void DeliverLaunchArguments(HostApp& app, bool forced);

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace WebView2ToolHost
