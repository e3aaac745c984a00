#pragma once
// The splash card shown while the main window is still hidden.

#include <windows.h>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Registers the splash class; on failure clears the app's splash class name (no splash).
void RegisterSplashClass(HostApp& app);

// Centred on the main window; only when none exists yet and the main window does.
void ShowSplash(HostApp& app);

void DestroySplash(HostApp& app);

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace WebView2ToolHost
