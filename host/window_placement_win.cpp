#include "host/window_placement_win.h"

namespace WebView2ToolHost {

RECT InitialWindowRect(const HostApp& app) {
    const int width = app.config.defaultWidth > 0 ? app.config.defaultWidth : 880;
    const int height = app.config.defaultHeight > 0 ? app.config.defaultHeight : 660;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return {left, top, left + width, top + height};
}

void SaveWindowGeometry(HostApp&) {}

void SaveZoom(HostApp&, double) {}

}  // namespace WebView2ToolHost
