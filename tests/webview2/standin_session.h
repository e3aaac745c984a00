#pragma once
// A WebView2 session as the host drives it, through the declared interfaces and the loader
// binding only: a top-level test window, the environment, the controller and the web view, with
// every event recorded for the tests to inspect.

#include "host/webview2/com_object.h"
#include "host/webview2/webview2_loader_win.h"

#include <functional>
#include <string>
#include <vector>

namespace WebView2Test {

using Glimtak::ScopedComPtr;

struct ReceivedMessage {
    bool isString = false;
    std::wstring text;
    std::wstring json;
    std::vector<std::wstring> files;
};

struct ServedRequest {
    std::wstring uri;
    std::wstring range;
};

struct Session {
    HWND window = nullptr;
    WebView2ToolHost::WebView2Loader loader;
    ScopedComPtr<ICoreWebView2Environment> environment;
    ScopedComPtr<ICoreWebView2Controller> controller;
    ScopedComPtr<ICoreWebView2> webView;
    std::wstring siteFolder;
    std::wstring userDataFolder;

    HRESULT environmentResult = E_PENDING;
    HRESULT controllerResult = E_PENDING;
    int navigationsCompleted = 0;
    int zoomChanges = 0;
    std::vector<ReceivedMessage> messages;
    std::vector<ServedRequest> served;
    std::vector<UINT> acceleratorKeys;
    std::wstring documentScriptId;

    // Creates the window, the site folder and everything up to the first completed navigation
    // of https://app.test/index.html. False with a reason.
    bool Start(const std::wstring& workFolder, std::string& error);
    void Stop();
};

// Waits until the browser under workFolder has ended (its bridge leaves a mark), then deletes
// the folder. The browser writes into its profile until it is gone.
void RemoveWorkFolder(const std::wstring& workFolder);

// Runs the thread's message loop until done() or the time-out; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Runs a script and waits for its JSON result; empty when it failed or timed out.
std::wstring RunScript(ICoreWebView2* webView, const std::wstring& script, int timeoutMs = 10000);
// Evaluates a script repeatedly until its JSON result equals expected.
bool WaitForScript(ICoreWebView2* webView, const std::wstring& script, const std::wstring& expected,
                   int timeoutMs = 15000);

}  // namespace WebView2Test
