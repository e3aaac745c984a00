#pragma once
// The frameless main window: creation, frame, reveal, close protocol and message loop.

#include <windows.h>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Returns 0 after a normal message loop, 1 when the window class or window cannot be created.
int RunMainWindow(HostApp& app);

// Uncloaks and shows the window once; destroys the splash.
void RevealWindow(HostApp& app);

// Marks the host as closing and winds everything down; runs at most once.
void BeginShutdown(HostApp& app);

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace WebView2ToolHost
