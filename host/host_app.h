#pragma once
// The host's single process-wide object. Created by RunHost and never destroyed before the
// process exits; touched only on the user-interface thread unless a member says otherwise.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "common/scoped_win.h"
#include "host/bridge/command_runner.h"
#include "host/host_config.h"
#include "host/webview2/webview2_abi.h"
#include "host/webview2/webview2_loader_win.h"

namespace WebView2ToolHost {

struct HostApp {
    HostConfig config;
    HINSTANCE module = nullptr;

    std::wstring windowClassName;
    std::wstring splashClassName;  // empty when the splash class could not be registered
    std::wstring title;            // defaultTitle or its default
    std::wstring userDataSubfolder;
    std::wstring exeFolder;
    std::wstring cliExeName;   // published to the page as window.__toolExeName
    std::wstring windowTitle;  // the page's <title>, else title
    std::wstring launchArgs;   // replaced by a second instance's arguments

    COLORREF themeColor = 0;
    COLORREF borderColor = 0;
    bool customBorder = false;

    HWND window = nullptr;
    HWND splash = nullptr;
    // Declared before the WebView2 objects: their code may live in the loader, so it must
    // outlast them.
    WebView2Loader webViewLoader;
    // WebView2 objects, one reference each, released after the message loop in the order web
    // view, controller, environment.
    Glimtak::ScopedComPtr<ICoreWebView2Environment> environment;
    Glimtak::ScopedComPtr<ICoreWebView2Controller> controller;
    Glimtak::ScopedComPtr<ICoreWebView2> webView;

    std::wstring pageText;
    std::wstring webFolder;

    // Folders mapped under the media host: the lower-cased full folder path to its base URL,
    // and the mapping key to the folder as the page wrote it. Kept until the message loop ends.
    std::map<std::wstring, std::wstring> folderToBaseUrl;
    std::map<std::wstring, std::wstring> keyToFolder;
    std::uint32_t mappingCounter = 0;

    // The command runner's queue, lanes and closing flag; its threads use it until the process
    // ends.
    CommandRunner runner;
    // The page came from memory instead of the site under the app host (its messages then come
    // from about:blank).
    bool pageFromMemory = false;

    bool revealed = false;
    bool cloaked = false;
    bool webviewFailed = false;
    bool liveResize = false;
    RECT lastBounds{};
    bool boundsSet = false;
    bool startMaximized = false;
    bool saveSize = true;
    bool savePos = true;
    bool closePending = false;
    bool shuttingDown = false;
    bool quitAllowed = false;
    bool launchDelivered = false;
};

// Copies the configuration and derives the names; the launch arguments start as commandLine.
void InitHostApp(HostApp& app, const HostConfig& config);

}  // namespace WebView2ToolHost
