#include "host/window_placement_win.h"

#include "common/scoped_win.h"
#include "host/script_text.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {

RECT InitialWindowRect(const HostApp& app) {
    const int width = app.config.defaultWidth > 0 ? app.config.defaultWidth : 880;
    const int height = app.config.defaultHeight > 0 ? app.config.defaultHeight : 660;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return {left, top, left + width, top + height};
}

void SaveWindowGeometry(HostApp&) {}

void SaveZoom(HostApp&, double zoomFactor) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return;
    Glimtak::ScopedRegistryKey key;
    key.Reset(created);
    const DWORD permille = ZoomPermilleFor(zoomFactor);
    RegSetValueExW(key.Get(), L"ZoomPermille", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&permille), sizeof(permille));
}

}  // namespace WebView2ToolHost
