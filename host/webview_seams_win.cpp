// The WebView2 and bridge side of the main window. Until the controller and web view are
// created these objects never exist, so every call here finds nothing to do.

#include "host/host_seams_win.h"

namespace WebView2ToolHost {

void PutControllerBounds(HostApp&, const RECT&) {}

void ShowController(HostApp&) {}

void SetControllerBackground(HostApp&, COLORREF) {}

bool ReadZoomFactor(HostApp&, double&) {
    return false;
}

void PostStringToPage(HostApp&, const wchar_t*) {}

void PostJsonToPage(HostApp&, const wchar_t*) {}

void ExecutePageScript(HostApp&, const std::wstring&) {}

void PublishLaunchArguments(HostApp&) {}

void PostLaunchMessage(HostApp&) {}

void ReleaseWebViewObjects(HostApp& app) {
    for (IUnknown** object : {&app.webView, &app.controller, &app.environment}) {
        if (*object != nullptr)
            (*object)->Release();
        *object = nullptr;
    }
}

void HandleNativeDrop(HostApp&, HDROP drop) {
    DragFinish(drop);
}

void ClearFolderMappings(HostApp&) {}

}  // namespace WebView2ToolHost
