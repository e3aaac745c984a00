/*
 * Holds the process-wide atomic hooks and a sink that hands JSON text from a calling thread to the
 * main window's thread through a posted message.
 */
#include "host/host_hooks.h"

#include <memory>
#include <string>

#include "host/host_messages.h"

namespace WebView2ToolHost {

std::atomic<HWND> HostMainWindow{nullptr};
std::atomic<PageEventSinkFunction> PageEventSinkHook{nullptr};
std::atomic<void*> PageEventSinkContext{nullptr};
std::atomic<EngineShutdownFunction> EngineShutdownHook{nullptr};
std::atomic<TrayIconShownFunction> TrayIconShownHook{nullptr};

bool PageEventSink(void* context, const wchar_t* json) {
    if (context == nullptr || json == nullptr)
        return false;
    const HWND window = HostMainWindow.load();
    // The window can still vanish after this check, so the post's own result decides too.
    if (window == nullptr || !IsWindow(window))
        return false;
    // Until release, an early return frees the copy.
    auto copy = std::make_unique<std::wstring>(json);
    if (!PostMessageW(window, WM_HOST_POST_JSON, 0, reinterpret_cast<LPARAM>(copy.get())))
        return false;
    copy.release();  // the window procedure owns it now
    return true;
}

}  // namespace WebView2ToolHost
