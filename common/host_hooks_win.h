#pragma once
// Process-wide hooks between the host and the engine, below both so that neither includes the
// other. The host writes the window and the sink on its user-interface thread; engine threads
// read them, hence atomics.

#include <windows.h>

#include <atomic>

namespace WebView2ToolHost {

// The main window; null before it exists and after its message loop ended. The engine hides
// and shows it around captures and owns its own windows by it.
extern std::atomic<HWND> HostMainWindow;

// Posts a UTF-16 JSON text to the page from any thread; false when nothing was posted.
using PageEventSinkFunction = bool (*)(void* context, const wchar_t* json);
extern std::atomic<PageEventSinkFunction> PageEventSinkHook;
extern std::atomic<void*> PageEventSinkContext;

// The engine's shut-down function; the engine sets it on first use, the host calls it once
// while closing (on the close waiter's thread).
using EngineShutdownFunction = void (*)();
extern std::atomic<EngineShutdownFunction> EngineShutdownHook;

// Whether the notification-area icon is shown, the tool's way back to a hidden window. The
// engine sets it when it starts its companion; unset, there is no icon. Any thread.
using TrayIconShownFunction = bool (*)();
extern std::atomic<TrayIconShownFunction> TrayIconShownHook;

}  // namespace WebView2ToolHost
