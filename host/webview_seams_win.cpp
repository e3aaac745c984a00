// The main window's calls into the WebView2 objects. Each does nothing while its object does not
// exist (before the controller is ready, after a failure, after the release).

#include "host/host_seams_win.h"

#include "common/wide_text_win.h"
#include "host/bridge/json_text.h"
#include "host/script_text.h"
#include "host/webview2/com_object.h"

namespace WebView2ToolHost {

void PutControllerBounds(HostApp& app, const RECT& bounds) {
    if (app.controller)
        app.controller->put_Bounds(bounds);
}

void ShowController(HostApp& app) {
    if (app.controller)
        app.controller->put_IsVisible(TRUE);
}

// The colour property belongs to ICoreWebView2Controller2, so the base controller is queried for
// that interface first; a runtime without it fails the query and the background stays as it was.
void SetControllerBackground(HostApp& app, COLORREF color) {
    if (!app.controller)
        return;
    Glimtak::ScopedComPtr<ICoreWebView2Controller2> controller2;
    if (FAILED(app.controller->QueryInterface(IID_ICoreWebView2Controller2,
                                              controller2.ReceiveVoid())) ||
        !controller2)
        return;
    // COREWEBVIEW2_COLOR lists alpha, red, green, blue, while a COLORREF keeps red in its low
    // byte, so the channels are picked out one by one: 0x00181514 becomes {255, 0x14, 0x15, 0x18},
    // fully opaque.
    controller2->put_DefaultBackgroundColor(
        {255, GetRValue(color), GetGValue(color), GetBValue(color)});
}

bool ReadZoomFactor(HostApp& app, double& zoomFactor) {
    if (!app.controller)
        return false;
    double value = 1.0;
    if (FAILED(app.controller->get_ZoomFactor(&value)))
        return false;
    // Written only on success, so the caller's variable is untouched whenever the result is false.
    zoomFactor = value;
    return true;
}

void PostStringToPage(HostApp& app, const wchar_t* text) {
    if (app.webView && text != nullptr)
        app.webView->PostWebMessageAsString(text);
}

void PostJsonToPage(HostApp& app, const wchar_t* json) {
    if (app.webView && json != nullptr)
        app.webView->PostWebMessageAsJson(json);
}

// With a null completion handler the script's result and errors are dropped, and the call returns
// without waiting for the script to run.
void ExecutePageScript(HostApp& app, const std::wstring& script) {
    if (app.webView)
        app.webView->ExecuteScript(script.c_str(), nullptr);
}

void PublishLaunchArguments(HostApp& app) {
    // No quotes are added here: ScriptStringLiteral has to supply a complete literal.
    ExecutePageScript(
        app, L"window.__toolLaunchArgs=" +
                 Glimtak::ToWide(ScriptStringLiteral(Glimtak::FromWide(app.launchArgs))) + L";");
}

void PostLaunchMessage(HostApp& app) {
    const std::wstring json = Glimtak::ToWide(LaunchMessageJson(Glimtak::FromWide(app.launchArgs)));
    PostJsonToPage(app, json.c_str());
}

void ReleaseWebViewObjects(HostApp& app) {
    // The objects go in reverse order of creation; once the pointers are empty, the calls above do
    // nothing.
    app.webView.Reset();
    app.controller.Reset();
    app.environment.Reset();
}

}  // namespace WebView2ToolHost
