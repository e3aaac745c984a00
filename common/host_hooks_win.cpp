/*
 * Defines the process-wide hook slots, which start out null, so readers must test for null before
 * use.
 */
#include "common/host_hooks_win.h"

namespace WebView2ToolHost {

std::atomic<HWND> HostMainWindow{nullptr};
std::atomic<PageEventSinkFunction> PageEventSinkHook{nullptr};
std::atomic<void*> PageEventSinkContext{nullptr};
std::atomic<EngineShutdownFunction> EngineShutdownHook{nullptr};
std::atomic<TrayIconShownFunction> TrayIconShownHook{nullptr};

}  // namespace WebView2ToolHost
