// Starting WebView2 inside the main window and preparing it for the page: the browser's
// environment variables, the environment and controller, the control's settings, the saved zoom,
// the event handlers, the document-created scripts and the navigation.
//
// Everything here runs on the user-interface thread; the runtime calls the handlers there too.
// Each handler keeps a plain pointer to the HostApp, which outlives every WebView2 object.

#include <windows.h>

#include <string>

#include "common/wide_text_win.h"
#include "host/bridge/media_server_win.h"
#include "host/bridge/web_message_win.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"
#include "host/main_window_win.h"
#include "host/page_assembly_win.h"
#include "host/page_text.h"
#include "host/script_text.h"
#include "host/tool_names_win.h"
#include "host/webview2/com_object.h"
#include "host/window_placement_win.h"

namespace WebView2ToolHost {
namespace {

// Starting the browser is a chain of asynchronous steps: StartWebView prepares process environment
// variables and asks for an environment, its completion handler asks for a controller, and that
// controller's handler configures the control and navigates. The HostApp carries the state between
// steps, holding the environment, controller and web view once they exist. Environment variables
// must be set before the environment is requested, and handlers, settings and scripts must be in
// place before navigation, or the first page would load without them. A failure at any stage ends
// in ReportFailure, which tells the main window through a posted message.
constexpr DWORD kEnvironmentValueLimit = 4096;

// The flag is a latch: several stages can report, but the window gets at most one message. Posting
// instead of sending lets the current WebView2 callback return before the window reacts. Without a
// window the failure is still recorded in the flag.
void ReportFailure(HostApp& app) {
    if (app.webviewFailed)
        return;
    app.webviewFailed = true;
    if (app.window != nullptr)
        PostMessageW(app.window, WM_HOST_WEBVIEW_FAILED, 0, 0);
}

std::wstring EnvironmentValue(const wchar_t* name) {
    std::wstring value(kEnvironmentValueLimit + 1, L'\0');
    // On success the returned length excludes the terminator; when the buffer is too small it is
    // the needed size including it. A value of 4096 characters returns 4096 and is kept, while one
    // of 4097 returns 4098 and is dropped by the limit check below.
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // Missing, or longer than the limit: the value does not count.
    if (length == 0 || length > kEnvironmentValueLimit)
        return {};
    // Cuts off the unused zero characters, which would otherwise stay part of the string and end
    // up in the middle of any text appended to it.
    value.resize(length);
    return value;
}

// The runtime reads this variable while the control is being created, so it covers the time before
// ApplyDefaultBackground can set the colour on the controller.
void SetBrowserEnvironment(const HostApp& app) {
    const std::wstring background = Glimtak::ToWide(DefaultBackgroundColorValue(app.themeColor));
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background.c_str());
}

void ExtendBrowserArguments(const HostApp& app) {
    const std::u16string extra = Glimtak::FromWide(app.config.extraBrowserArgs);
    if (extra.empty())
        return;
    constexpr wchar_t kName[] = L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
    // Arguments already in the variable are passed along with the configured ones, so a value set
    // outside the program is taken into account. One above the length limit arrives here as empty
    // text.
    const std::wstring value = Glimtak::ToWide(
        ExtendedBrowserArguments(Glimtak::FromWide(EnvironmentValue(kName)), extra));
    SetEnvironmentVariableW(kName, value.c_str());
}

// "ZoomPermille" as a 4-byte REG_DWORD, clamped; false when missing or malformed.
bool ReadStoredZoomPermille(DWORD& permille) {
    Glimtak::ScopedRegistryKey key;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, KEY_READ, &opened) !=
        ERROR_SUCCESS)
        return false;
    key.Reset(opened);
    DWORD type = 0;
    DWORD value = 0;
    // In and out parameter: it goes in as the buffer's capacity, 4 bytes, and comes back as the
    // stored size. Larger data makes the query fail, and shorter data is caught by the size
    // comparison, so a partly filled value is not used.
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.Get(), L"ZoomPermille", nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return false;
    // Written on success alone; on every false return the caller's variable keeps its earlier
    // value.
    permille = ClampZoomPermille(value);
    return true;
}

COREWEBVIEW2_COLOR OpaqueColor(COLORREF color) {
    // The WebView2 structure is ordered alpha, red, green, blue, while a COLORREF keeps red in its
    // lowest byte. For example 0x00332211 becomes {255, 0x11, 0x22, 0x33}.
    return {255, GetRValue(color), GetGValue(color), GetBValue(color)};
}

void ApplyDefaultBackground(HostApp& app) {
    // The background colour belongs to a later controller interface, so it has to be queried for.
    // A runtime that lacks it just skips this step, and start-up goes on.
    Glimtak::ScopedComPtr<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(app.controller->QueryInterface(IID_ICoreWebView2Controller2,
                                                 controller2.ReceiveVoid())) &&
        controller2)
        controller2->put_DefaultBackgroundColor(OpaqueColor(app.themeColor));
}

void RegisterMediaServer(HostApp& app) {
    // A null or an empty configured name both select the default host.
    const std::wstring mediaHost = app.config.mediaHost != nullptr && *app.config.mediaHost != 0
                                       ? app.config.mediaHost
                                       : L"media.local";
    const std::wstring filter = L"https://" + mediaHost + L"/*";
    // WebResourceRequested is raised just for addresses matching a registered filter, so without
    // this line the handler below would not be called.
    app.webView->AddWebResourceRequestedFilter(filter.c_str(),
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    HostApp* host = &app;
    auto handler = Callback<ICoreWebView2WebResourceRequestedEventHandler>(
        [host](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return ServeMediaRequest(*host, args);
        });
    EventRegistrationToken token{};
    if (handler)
        app.webView->add_WebResourceRequested(handler.Get(), &token);
}

void TurnOffBrowserChrome(HostApp& app) {
    Glimtak::ScopedComPtr<ICoreWebView2Settings> settings;
    if (FAILED(app.webView->get_Settings(settings.Receive())) || !settings)
        return;
    // Settings changes take effect with the next navigation, which is why this runs before
    // NavigateToPage.
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
}

// The page is the whole program: a reload would lose its state.
void RegisterReloadGuard(HostApp& app) {
    auto handler = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            if (args == nullptr)
                return S_OK;
            COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
            UINT virtualKey = 0;
            if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&virtualKey)))
                return S_OK;
            // Key presses made with Alt held arrive as the system kind, so both kinds count as key
            // down.
            const bool keyDown = kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN ||
                                 kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
            // GetKeyState sets the high bit of its 16-bit result while a key is held, which makes
            // the value negative. Marking the event handled keeps the browser from acting on the
            // key itself.
            if (IsReloadKey(keyDown, virtualKey, GetKeyState(VK_CONTROL) < 0))
                args->put_Handled(TRUE);
            return S_OK;
        });
    EventRegistrationToken token{};
    if (handler)
        app.controller->add_AcceleratorKeyPressed(handler.Get(), &token);
}

void RestoreZoom(HostApp& app) {
    DWORD permille = 0;
    // The stored number is thousandths of the zoom factor: 1250 gives 1.25. With nothing usable
    // stored, the control keeps its own default. The zoom saver is not attached yet at this point.
    if (ReadStoredZoomPermille(permille))
        app.controller->put_ZoomFactor(permille / 1000.0);
}

void RegisterZoomSaver(HostApp& app) {
    HostApp* host = &app;
    auto handler = Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
        [host](ICoreWebView2Controller* sender, IUnknown*) {
            double zoomFactor = 1.0;
            // The event's arguments carry no zoom value, so it is read back from the controller.
            // If that read fails nothing is saved, and the initial 1.0 does not overwrite the
            // stored zoom.
            if (sender != nullptr && SUCCEEDED(sender->get_ZoomFactor(&zoomFactor)))
                SaveZoom(*host, zoomFactor);
            return S_OK;
        });
    EventRegistrationToken token{};
    if (handler)
        app.controller->add_ZoomFactorChanged(handler.Get(), &token);
}

void RegisterNavigationCompleted(HostApp& app) {
    HostApp* host = &app;
    // The arguments are ignored, so the reveal timer is restarted after failed navigations as well
    // as successful ones.
    auto handler = Callback<ICoreWebView2NavigationCompletedEventHandler>(
        [host](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            RestartRevealTimerAfterNavigation(*host);
            return S_OK;
        });
    EventRegistrationToken token{};
    if (handler)
        app.webView->add_NavigationCompleted(handler.Get(), &token);
}

// A registered script runs in documents created afterwards, ahead of the page's own scripts, so it
// must be added before navigating. The completion handler drops the script's identifier because
// nothing here removes a script later.
void AddDocumentScript(HostApp& app, const std::wstring& script) {
    auto done = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [](HRESULT, LPCWSTR) { return S_OK; });
    app.webView->AddScriptToExecuteOnDocumentCreated(script.c_str(), done.Get());
}

void InjectScripts(HostApp& app) {
    const std::u16string bridge = Glimtak::FromWide(BridgeScriptText());
    AddDocumentScript(app, Glimtak::ToWide(HostScript(Glimtak::FromWide(app.cliExeName),
                                                      Glimtak::FromWide(app.launchArgs), bridge)));
    AddDocumentScript(app, Glimtak::ToWide(kFirstFrameScript));
}

void RegisterWebMessages(HostApp& app) {
    HostApp* host = &app;
    auto handler = Callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [host](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            return OnWebMessage(*host, args);
        });
    EventRegistrationToken token{};
    if (handler)
        app.webView->add_WebMessageReceived(handler.Get(), &token);
}

// The on-disk site when it is ready, else the page from memory, else the fallback line.
void NavigateToPage(HostApp& app) {
    // Each step of the on-disk route falls through to the in-memory route when it fails: the newer
    // interface, the folder mapping, then the navigation call. Only an immediate refusal by
    // Navigate is seen here; a load that fails later does not come back to this function.
    if (!app.webFolder.empty()) {
        Glimtak::ScopedComPtr<ICoreWebView2_3> webView3;
        if (SUCCEEDED(app.webView->QueryInterface(IID_ICoreWebView2_3, webView3.ReceiveVoid())) &&
            webView3) {
            const std::wstring host = AppHostName(app);
            if (SUCCEEDED(webView3->SetVirtualHostNameToFolderMapping(
                    host.c_str(), app.webFolder.c_str(),
                    COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW))) {
                const std::wstring url = L"https://" + host + L"/index.html";
                if (SUCCEEDED(app.webView->Navigate(url.c_str())))
                    return;
            }
        }
    }
    // Set for the fallback line too, since neither it nor the in-memory page is served from the
    // mapped folder.
    app.pageFromMemory = true;
    if (!app.pageText.empty()) {
        app.webView->NavigateToString(InlinePage(app.pageText).c_str());
        return;
    }
    const std::wstring missing = Glimtak::ToWide(MissingPageText(app.themeColor));
    app.webView->NavigateToString(missing.c_str());
}

HRESULT SetUpController(HostApp& app, ICoreWebView2Controller* controller) {
    // The runtime lends the pointer for the duration of the callback, so the app holds its own
    // reference to keep the controller alive.
    app.controller = Glimtak::ScopedComPtr<ICoreWebView2Controller>::Copy(controller);
    // Cleared first so that UpdateWebViewBounds starts with no bounds recorded for this new
    // controller.
    app.boundsSet = false;
    UpdateWebViewBounds(app);
    app.controller->put_IsVisible(TRUE);  // the window itself is still cloaked

    ApplyDefaultBackground(app);

    // Everything below works through app.webView, so set-up stops here without it.
    if (FAILED(app.controller->get_CoreWebView2(app.webView.Receive())) || !app.webView) {
        ReportFailure(app);
        return E_FAIL;
    }
    RegisterMediaServer(app);
    TurnOffBrowserChrome(app);
    RegisterReloadGuard(app);
    RestoreZoom(app);
    RegisterZoomSaver(app);
    RegisterNavigationCompleted(app);
    InjectScripts(app);
    // Attached before navigation so that messages the page sends while loading are not missed.
    RegisterWebMessages(app);
    NavigateToPage(app);
    return S_OK;
}

// A success code with a null controller is also treated as a failure. The code returned then is
// still the success value; the window learns of the problem through ReportFailure.
HRESULT OnControllerCreated(HostApp& app, HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
        ReportFailure(app);
        return result;
    }
    return SetUpController(app, controller);
}

HRESULT OnEnvironmentCreated(HostApp& app, HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        ReportFailure(app);
        return result;
    }
    app.environment = Glimtak::ScopedComPtr<ICoreWebView2Environment>::Copy(environment);
    HostApp* host = &app;
    auto handler = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [host](HRESULT created, ICoreWebView2Controller* controller) {
            return OnControllerCreated(*host, created, controller);
        });
    // Covers failures to start the request. When it does start, its outcome arrives later in
    // OnControllerCreated.
    if (!handler ||
        FAILED(app.environment->CreateCoreWebView2Controller(app.window, handler.Get())))
        ReportFailure(app);
    return S_OK;
}

}  // namespace

void StartWebView(HostApp& app) {
    SetBrowserEnvironment(app);
    const std::wstring userData = UserDataFolder(app.userDataSubfolder);
    ExtendBrowserArguments(app);

    // An entry point that is already loaded is reused. The load result needs no check: with no
    // entry point, CreateWebView2Environment returns an error and the failure is reported below.
    if (!app.webViewLoader.createEnvironment)
        LoadWebView2Loader(app.webViewLoader);
    HostApp* host = &app;
    auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [host](HRESULT result, ICoreWebView2Environment* environment) {
            return OnEnvironmentCreated(*host, result, environment);
        });
    if (!handler ||
        FAILED(CreateWebView2Environment(app.webViewLoader, userData.c_str(), handler.Get())))
        ReportFailure(app);
}

}  // namespace WebView2ToolHost
