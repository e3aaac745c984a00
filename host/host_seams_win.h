#pragma once
// The calls the main window makes into the command runner, the WebView2 objects and the page
// bridge. Each is the one place where those pieces plug in; until they land, the calls do
// the least that keeps the window's own protocol whole.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Command runner.
void StartControlWorker(HostApp& app);
void StopControlWorker(HostApp& app);
void AbortAllRuns(HostApp& app);
// Starts the detached close waiter: it waits for a running control command, calls the
// engine's shut-down hook and posts WM_HOST_CLOSE_DONE. False when no thread could start.
bool StartCloseWaiter(HostApp& app, HWND window);
// WM_HOST_RUN_DONE: delivers and frees the posted result record; app null only frees it.
void DeliverRunResult(HostApp* app, LPARAM record);

// WebView2 (all on the user-interface thread; each does nothing without its object).
// Sets the browser's environment, creates the environment and the controller, configures them
// and navigates to the page; a failure is reported once with WM_HOST_WEBVIEW_FAILED.
void StartWebView(HostApp& app);
void PutControllerBounds(HostApp& app, const RECT& bounds);
void ShowController(HostApp& app);
void SetControllerBackground(HostApp& app, COLORREF color);
bool ReadZoomFactor(HostApp& app, double& zoomFactor);
void PostStringToPage(HostApp& app, const wchar_t* text);
void PostJsonToPage(HostApp& app, const wchar_t* json);
void ExecutePageScript(HostApp& app, const std::wstring& script);
// Sets window.__toolLaunchArgs to the current launch arguments.
void PublishLaunchArguments(HostApp& app);
// Posts {"type":"launch","args":...} with the current launch arguments.
void PostLaunchMessage(HostApp& app);
// Releases the web view, the controller and the environment, in that order.
void ReleaseWebViewObjects(HostApp& app);

// Page bridge.
void HandleNativeDrop(HostApp& app, HDROP drop);
void ClearFolderMappings(HostApp& app);

}  // namespace WebView2ToolHost
