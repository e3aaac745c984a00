/*
 * Runs the main window from class registration to the end of its message loop. RunMainWindow
 * creates the window out of sight, starts the web view and pumps messages; HostWndProc finds the
 * HostApp in the window's user data and hands messages to the handlers. The first frame, a timer
 * or a start-up failure leads to the reveal, which happens once. An ordinary close passes through
 * OnClose and BeginShutdown to DestroyMainWindow, and WM_DESTROY then ends the loop. Hooks, worker
 * and web view are taken down after that, in this order.
 */
#include "host/main_window_win.h"

#include <windows.h>
#include <windowsx.h>
#include <dwmapi.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "common/host_hooks_win.h"
#include "host/dwm_attributes_win.h"
#include "host/frame_rules.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"
#include "host/page_assembly_win.h"
#include "host/splash_win.h"
#include "host/window_placement_win.h"

namespace WebView2ToolHost {
namespace {

constexpr UINT kLiveResizePeriodMs = 15;
constexpr UINT kCopyGlobalData = 0x0049;  // WM_COPYGLOBALDATA, needed by drops from lower integrity

constexpr wchar_t kRuntimeMissingText[] =
    L"未检测到 WebView2 运行时。\n请安装 Microsoft Edge WebView2 Runtime 后重试。";

UINT RevealTimeout(const HostApp& app) {
    return app.config.revealTimeoutMs != 0 ? app.config.revealTimeoutMs : 5000;
}

UINT ShutdownCloseTimeout(const HostApp& app) {
    return app.config.closeTimeoutMs != 0 ? app.config.closeTimeoutMs : 2500;
}

// Shares closeTimeoutMs with ShutdownCloseTimeout but not its default: with 0 configured the page
// gets 1500 ms to answer, while shutdown gets 2500 ms plus the 300 added in BeginShutdown.
UINT PageCloseTimeout(const HostApp& app) {
    return app.config.closeTimeoutMs != 0 ? app.config.closeTimeoutMs : 1500;
}

// Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY. Windows sends
// WM_GETMINMAXINFO before WM_NCCREATE, so callers must expect null.
HostApp* AppOf(HWND window) {
    return reinterpret_cast<HostApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool RegisterMainClass(HostApp& app) {
    HBRUSH background = CreateSolidBrush(app.themeColor);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = HostWndProc;
    windowClass.hInstance = app.module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = app.windowClassName.c_str();
    if (app.config.windowIconId > 0) {
        const auto id = MAKEINTRESOURCEW(app.config.windowIconId);
        // LR_SHARED leaves the icon's lifetime to the system; nobody here may destroy it.
        windowClass.hIcon =
            static_cast<HICON>(LoadImageW(app.module, id, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), LR_SHARED));
        windowClass.hIconSm =
            static_cast<HICON>(LoadImageW(app.module, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                          GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    }
    // On success the class owns the brush, so it is deleted only on the path below.
    if (RegisterClassExW(&windowClass) != 0)
        return true;
    // An already registered class keeps its own brush; ours is then unused.
    const bool alreadyRegistered = GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    // The error code is read before this call, which could overwrite it.
    DeleteObject(background);
    return alreadyRegistered;
}

// Runs after creation and again at the reveal. An icon that fails to load is skipped, leaving
// whatever the window had.
void SendWindowIcons(const HostApp& app) {
    if (app.config.windowIconId <= 0 || app.window == nullptr)
        return;
    const auto id = MAKEINTRESOURCEW(app.config.windowIconId);
    const auto big = LoadImageW(app.module, id, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                GetSystemMetrics(SM_CYICON), LR_SHARED);
    const auto small = LoadImageW(app.module, id, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    if (big != nullptr)
        SendMessageW(app.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small != nullptr)
        SendMessageW(app.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

// The page's event sink, any thread: the text is copied and posted to the main window as
// WM_HOST_POST_JSON, whose handler owns the copy; false when nothing was posted.
bool PageEventSink(void* context, const wchar_t* json) {
    // The context is only tested for null, never dereferenced, so no HostApp state is touched from
    // a foreign thread.
    if (context == nullptr || json == nullptr)
        return false;
    const HWND window = HostMainWindow.load();
    if (window == nullptr || !IsWindow(window))
        return false;
    auto copy = std::make_unique<std::wstring>(json);
    if (!PostMessageW(window, WM_HOST_POST_JSON, 0, reinterpret_cast<LPARAM>(copy.get())))
        return false;
    // The receiver may already have deleted the text by now; the pointer is given up without being
    // read.
    copy.release();
    return true;
}

// The sink is stored last: a thread that finds it set also finds the window and the context in
// place.
void PublishHooks(HostApp& app) {
    HostMainWindow.store(app.window);
    PageEventSinkContext.store(&app);
    PageEventSinkHook.store(PageEventSink);
}

// Reverse order of PublishHooks, so the entry point disappears before what it depends on. A caller
// that already holds the sink gets false once the window is null.
void WithdrawHooks() {
    PageEventSinkHook.store(nullptr);
    PageEventSinkContext.store(nullptr);
    HostMainWindow.store(nullptr);
}

// DWM styling; under systems without these attributes the plain frameless window remains.
void StyleFrame(HostApp& app) {
    const HWND window = app.window;
    const MARGINS margins{1, 1, 1, 1};
    DwmExtendFrameIntoClientArea(window, &margins);
    SetDwmValue(window, kDwmWindowCornerPreference, kDwmCornerRound);
    SetDwmValue(window, kDwmUseImmersiveDarkMode, TRUE);
    SetDwmBorderColor(window, app.borderColor);
    SetDwmValue(window, DWMWA_NCRENDERING_POLICY, DWMNCRP_DISABLED);
    // Nothing moves or resizes; SWP_FRAMECHANGED forces a new WM_NCCALCSIZE, whose handler gives
    // the whole window to the client area.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Some compositors accept the cloak request and do nothing; only a cloak that DWM then
    // reports may stand in for hiding the window.
    DWORD cloakedState = 0;
    app.cloaked = SUCCEEDED(SetDwmValue(window, DWMWA_CLOAK, TRUE)) &&
                  SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloakedState,
                                                  sizeof(cloakedState))) &&
                  cloakedState != 0;
    // Stays off until the end of RevealWindow, so the window appears without the system's opening
    // animation.
    SetDwmValue(window, DWMWA_TRANSITIONS_FORCEDISABLED, TRUE);
}

// Both the close waiter's message and the deadline timer lead here. Whichever comes second finds
// app.window null and does nothing.
void DestroyMainWindow(HostApp& app) {
    if (app.window != nullptr && IsWindow(app.window)) {
        KillTimer(app.window, kCloseTimer);
        DestroyWindow(app.window);
    }
}

LRESULT OnHitTest(HWND window, LPARAM lParam) {
    if (IsZoomed(window))
        return HTCLIENT;
    // The macros keep the sign. On a monitor left of the primary one, x = -100 would otherwise
    // read as 65436.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &point);
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    switch (HitTestFrame(point.x, point.y, client.right, client.bottom, false)) {
        case FrameZone::TopLeft:
            return HTTOPLEFT;
        case FrameZone::TopRight:
            return HTTOPRIGHT;
        case FrameZone::BottomLeft:
            return HTBOTTOMLEFT;
        case FrameZone::BottomRight:
            return HTBOTTOMRIGHT;
        case FrameZone::Bottom:
            return HTBOTTOM;
        case FrameZone::Left:
            return HTLEFT;
        case FrameZone::Right:
            return HTRIGHT;
        case FrameZone::Top:
            return HTTOP;
        case FrameZone::Client:
            return HTCLIENT;
    }
    return HTCLIENT;
}

void FillWithBorderColor(const HostApp& app, HDC dc, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // The stock DC brush takes its colour from the device context, so no brush is created or
    // deleted per paint.
    SetDCBrushColor(dc, app.borderColor);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void OnPaint(HostApp& app, HWND window) {
    PAINTSTRUCT paint{};
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    // EndPaint belongs only to a successful BeginPaint.
    if (HDC dc = BeginPaint(window, &paint)) {
        FillWithBorderColor(app, dc, window);
        EndPaint(window, &paint);
    }
}

// Only the minimum size is replaced; the maximized size and position that the system filled in
// remain.
void OnMinMaxInfo(const HostApp& app, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = app.config.minWidth > 0 ? app.config.minWidth : 720;
    info->ptMinTrackSize.y = app.config.minHeight > 0 ? app.config.minHeight : 520;
}

// The first WM_SIZING starts a timer that updates the web view about every 15 ms, and WM_SIZE then
// stops doing so. If no timer can be set, liveResize stays false and WM_SIZE keeps doing the work.
void OnSizing(HostApp& app, HWND window) {
    if (!app.liveResize && SetTimer(window, kLiveResizeTimer, kLiveResizePeriodMs, nullptr) != 0)
        app.liveResize = true;
}

void OnExitSizeMove(HostApp& app, HWND window) {
    if (app.liveResize) {
        KillTimer(window, kLiveResizeTimer);
        app.liveResize = false;
    }
    // WM_SIZE was ignored during the live resize, so the final size is applied here. After a plain
    // move the bounds are unchanged and this ends early.
    UpdateWebViewBounds(app);
    SaveWindowGeometry(app);
}

void OnTimer(HostApp& app, HWND window, UINT_PTR id) {
    switch (id) {
        case kRevealTimer:
            RevealWindow(app);
            break;
        // One timer with two meanings: before shutdown the page has not answered in time, so
        // shutdown begins; during shutdown the deadline has passed, so the window goes even if the
        // waiter is still busy.
        case kCloseTimer:
            if (!app.shuttingDown)
                BeginShutdown(app);
            else
                DestroyMainWindow(app);
            break;
        case kLiveResizeTimer:
            UpdateWebViewBounds(app);
            break;
        default:
            // Window timers repeat until killed, so an unknown one is stopped at its first tick.
            KillTimer(window, id);
            break;
    }
}

bool TrayIconShown() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the hook.
    const TrayIconShownFunction shown = TrayIconShownHook.load();
    return shown != nullptr && shown();
}

// A close can hide the window, ask the page first, or begin shutdown. With the tray icon shown it
// hides, unless WM_HOST_QUIT has set quitAllowed; then the same message goes on to the later
// choices.
void OnClose(HostApp& app, HWND window) {
    if (app.shuttingDown)
        return;
    if (!app.quitAllowed && TrayIconShown()) {
        // The tool lives on in the notification area; closing only hides the window.
        ShowWindow(window, SW_HIDE);
        return;
    }
    // Without the icon a hidden window could never come back: closing ends the tool.
    if (app.config.pageAssistedClose != 0 && app.webView && !app.closePending) {
        // Never reset here, so a second close during the wait skips the page and begins shutdown
        // at once.
        app.closePending = true;
        SaveWindowGeometry(app);
        // The && makes the script do nothing on a page without that function; the timer set next
        // then ends the wait.
        ExecutePageScript(app, L"window.__toolPrepareClose&&window.__toolPrepareClose()");
        SetTimer(window, kCloseTimer, PageCloseTimeout(app), nullptr);
        return;
    }
    BeginShutdown(app);
}

void OnWebViewFailed(HostApp& app, HWND window) {
    KillTimer(window, kRevealTimer);
    app.webviewFailed = true;
    // The reveal comes before the message box, which needs a visible owner and would otherwise
    // open behind a hidden window and the splash.
    if (!app.revealed)
        RevealWindow(app);
    MessageBoxW(window, kRuntimeMissingText, app.windowTitle.c_str(), MB_ICONERROR);
    DestroyWindow(window);
}

// FALSE only while closing: the sender then waits for this instance to end and starts anew,
// instead of handing its start to a window that is about to go.
BOOL OnCopyData(HostApp& app, HWND window, const COPYDATASTRUCT* data) {
    if (app.shuttingDown)
        return FALSE;
    if (data == nullptr || data->dwData != kLaunchCopyDataMarker || data->lpData == nullptr ||
        data->cbData < 2)
        return TRUE;
    // The text need not be terminated: take at most cbData / 2 units, up to the first NUL.
    const auto* units = static_cast<const wchar_t*>(data->lpData);
    // cbData counts bytes: 7 bytes allow 3 units, and the odd byte is dropped.
    const std::size_t limit = data->cbData / 2;
    std::size_t length = 0;
    while (length < limit && units[length] != L'\0')
        ++length;
    // Stored even when there is no web view yet, so a later delivery carries the newest arguments.
    app.launchArgs.assign(units, length);
    if (app.webView) {
        PublishLaunchArguments(app);
        // Forced, because the first launch may already have set launchDelivered.
        DeliverLaunchArguments(app, true);
    }
    // SW_RESTORE is kept for a minimized window; SW_SHOW brings back one hidden to the tray and
    // leaves a maximized one maximized.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    return TRUE;
}

void OnDestroy(HostApp& app, HWND window) {
    KillTimer(window, kRevealTimer);
    KillTimer(window, kCloseTimer);
    KillTimer(window, kLiveResizeTimer);
    app.liveResize = false;
    // Posts WM_QUIT, which makes GetMessageW return 0 and ends the loop in RunMainWindow.
    PostQuitMessage(0);
}

// A return means the message is fully handled; a break passes it to DefWindowProcW, as for a
// double-click outside the caption.
LRESULT HandleMessage(HostApp& app, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return OnHitTest(window, lParam);
        case WM_NCCALCSIZE:
            if (wParam == TRUE)
                return 0;  // the client area is the whole window
            break;
        case WM_NCPAINT:
            // Default processing would draw a standard frame over the client area.
            return 0;
        case WM_NCACTIVATE:
            SetDwmBorderColor(window, app.borderColor);
            // TRUE lets the activation change proceed; skipping the default handler keeps it from
            // drawing a title bar.
            return TRUE;
        case WM_PAINT:
            OnPaint(app, window);
            return 0;
        case WM_ERASEBKGND:
            FillWithBorderColor(app, reinterpret_cast<HDC>(wParam), window);
            return TRUE;
        case WM_NCLBUTTONDBLCLK:
            if (wParam == HTCAPTION) {
                ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
                return 0;
            }
            break;
        case WM_GETMINMAXINFO:
            OnMinMaxInfo(app, lParam);
            return 0;
        case WM_DROPFILES:
            HandleNativeDrop(app, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_SIZING:
            OnSizing(app, window);
            return TRUE;
        case WM_SIZE:
            // During a live resize the timer sets the pace instead.
            if (!app.liveResize)
                UpdateWebViewBounds(app);
            return 0;
        case WM_EXITSIZEMOVE:
            OnExitSizeMove(app, window);
            return 0;
        case WM_TIMER:
            OnTimer(app, window, wParam);
            return 0;
        case WM_CLOSE:
            OnClose(app, window);
            return 0;
        case WM_COPYDATA:
            return OnCopyData(app, window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        case WM_DESTROY:
            OnDestroy(app, window);
            return 0;
        case WM_HOST_RUN_DONE:
            DeliverRunResult(&app, lParam);
            return 0;
        case WM_HOST_WEBVIEW_FAILED:
            OnWebViewFailed(app, window);
            return 0;
        case WM_HOST_FIRST_FRAME:
            RevealWindow(app);
            return 0;
        case WM_HOST_CLOSE_NOW:
            BeginShutdown(app);
            return 0;
        case WM_HOST_CLOSE_DONE:
            DestroyMainWindow(app);
            return 0;
        case WM_HOST_POST_JSON: {
            // Takes ownership at once, so the text is freed even if there is no page to receive
            // it.
            const std::unique_ptr<std::wstring> json(reinterpret_cast<std::wstring*>(lParam));
            if (json)
                PostJsonToPage(app, json->c_str());
            return 0;
        }
        case WM_HOST_QUIT:
            // Must be set before WM_CLOSE is handled, or OnClose would only hide the window while
            // the tray icon is shown.
            app.quitAllowed = true;
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* app = static_cast<HostApp*>(create->lpCreateParams);
        // lpCreateParams is the HostApp passed to CreateWindowExW. Both links are made here
        // because further messages, such as WM_SIZE, can arrive before that call returns.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
        if (app != nullptr)
            app->window = window;
        // The default handler must still run: it stores the window text, and a FALSE result would
        // cancel the creation.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HostApp* app = AppOf(window);
    // The last message a window receives. Clearing both links makes the null checks elsewhere hold
    // from here on.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (app != nullptr && app->window == window)
            app->window = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (app == nullptr) {
        // Records posted to a window that no longer has its host are still owned here.
        if (message == WM_HOST_POST_JSON)
            delete reinterpret_cast<std::wstring*>(lParam);
        else if (message == WM_HOST_RUN_DONE)
            DeliverRunResult(nullptr, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleMessage(*app, window, message, wParam, lParam);
}

// Can be called freely: it does nothing without a controller, while minimized, or when the
// rectangle is the one last applied.
void UpdateWebViewBounds(HostApp& app) {
    if (!app.controller || app.window == nullptr || IsIconic(app.window))
        return;
    RECT client{};
    GetClientRect(app.window, &client);
    const bool maximized = IsZoomed(app.window) != FALSE;
    BoundsRect bounds =
        WebViewBounds({client.left, client.top, client.right, client.bottom}, maximized);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (maximized &&
        GetMonitorInfoW(MonitorFromWindow(app.window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        POINT corners[2] = {{monitor.rcWork.left, monitor.rcWork.top},
                            {monitor.rcWork.right, monitor.rcWork.bottom}};
        // The work area comes in screen coordinates. For a window maximized at -8, -8 with size
        // 1936 × 1056 and a work area of 1920 × 1040 at the origin, the corners become 8, 8 and
        // 1928, 1048, and the web view is cut to them.
        MapWindowPoints(nullptr, app.window, corners, 2);
        bounds = KeepToWorkArea(bounds, {corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    }
    const RECT rect{bounds.left, bounds.top, bounds.right, bounds.bottom};
    // boundsSet keeps the initial zero rectangle from passing for one already applied.
    if (app.boundsSet && EqualRect(&rect, &app.lastBounds))
        return;
    app.lastBounds = rect;
    app.boundsSet = true;
    PutControllerBounds(app, rect);
}

// Unforced calls deliver at most once; without a web view nothing is marked, so a later call can
// still deliver.
void DeliverLaunchArguments(HostApp& app, bool forced) {
    if (!app.webView || (app.launchDelivered && !forced))
        return;
    app.launchDelivered = true;
    PostLaunchMessage(app);
}

void RevealWindow(HostApp& app) {
    const HWND window = app.window;
    // Stopped even when already revealed, so a leftover timer cannot keep ticking.
    if (window != nullptr)
        KillTimer(window, kRevealTimer);
    if (app.revealed || window == nullptr || !IsWindow(window))
        return;
    // Set before the calls below, since showing a window sends messages and a nested reveal must
    // return early.
    app.revealed = true;
    DestroySplash(app);
    SendWindowIcons(app);
    SetDwmValue(window, DWMWA_NCRENDERING_POLICY, DWMNCRP_USEWINDOWSTYLE);
    SetDwmBorderColor(window, app.borderColor);
    if (app.cloaked)
        DwmFlush();  // the page's first frame reaches the screen before the window does
    // Runs even if cloaking was not confirmed; the window is then simply hidden, and ShowWindow
    // below makes it appear.
    SetDwmValue(window, DWMWA_CLOAK, FALSE);
    ShowController(app);
    ShowWindow(window, SW_SHOW);
    if (app.startMaximized) {
        // Used once, so the saved state applies to the first appearance only.
        app.startMaximized = false;
        ShowWindow(window, SW_MAXIMIZE);
    }
    SetForegroundWindow(window);
    SetDwmBorderColor(window, app.borderColor);
    // Sent after the window is on show, so the page does not act on it too early.
    PostStringToPage(app, L"__hostShown");
    SetDwmValue(window, DWMWA_TRANSITIONS_FORCEDISABLED, FALSE);
}

void RestartRevealTimerAfterNavigation(HostApp& app) {
    if (app.revealed || app.window == nullptr)
        return;
    const UINT timeout =
        app.config.loadedRevealTimeoutMs != 0 ? app.config.loadedRevealTimeoutMs : 1500;
    // The same timer id replaces the running start-up timer: by default, 1500 ms from now instead
    // of what is left of 5000.
    SetTimer(app.window, kRevealTimer, timeout, nullptr);
}

// The steps that read the window and the web view come before anything that can destroy them.
void BeginShutdown(HostApp& app) {
    if (app.shuttingDown)
        return;
    // Set first: later closes, launches from a second instance and repeated calls all test this
    // flag.
    app.shuttingDown = true;
    app.runner.stopping.store(true);
    const HWND window = app.window;
    if (window != nullptr && IsWindow(window)) {
        KillTimer(window, kRevealTimer);
        KillTimer(window, kCloseTimer);
    }
    DestroySplash(app);
    SaveWindowGeometry(app);
    double zoomFactor = 1.0;
    if (ReadZoomFactor(app, zoomFactor))
        SaveZoom(app, zoomFactor);
    AbortAllRuns(app);
    // With no hook to call or no thread to wait on, the window is destroyed at once; otherwise it
    // stays until WM_HOST_CLOSE_DONE or the deadline.
    if (EngineShutdownHook.load() == nullptr || !StartCloseWaiter(app, window)) {
        DestroyMainWindow(app);
        return;
    }
    // A hard deadline: the close waiter never holds the window open longer than this.
    if (window != nullptr && IsWindow(window))
        SetTimer(window, kCloseTimer, ShutdownCloseTimeout(app) + 300, nullptr);
}

// Returns 1 if the class or the window cannot be created, before any hook is published or worker
// started, so those paths have nothing to undo.
int RunMainWindow(HostApp& app) {
    AssemblePage(app);
    if (!RegisterMainClass(app))
        return 1;
    RegisterSplashClass(app);

    const RECT rect = InitialWindowRect(app);
    const HWND window = CreateWindowExW(
        WS_EX_APPWINDOW, app.windowClassName.c_str(), app.windowTitle.c_str(),
        WS_POPUP | WS_CLIPCHILDREN | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, app.module,
        &app);
    if (window == nullptr)
        return 1;
    PublishHooks(app);

    DragAcceptFiles(window, TRUE);
    // Lets these messages through from processes of lower integrity, which Windows would otherwise
    // block for an elevated window.
    ChangeWindowMessageFilterEx(window, WM_DROPFILES, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(window, kCopyGlobalData, MSGFLT_ALLOW, nullptr);
    SendWindowIcons(app);
    StyleFrame(app);
    // Shown but cloaked, the window is laid out while nobody can see it. Without cloaking it
    // stays hidden until the reveal.
    if (app.cloaked)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    ShowSplash(app);
    // Started before the web view, so a page that never reports its first frame still leads to a
    // visible window.
    SetTimer(window, kRevealTimer, RevealTimeout(app), nullptr);
    StartControlWorker(app);
    StartWebView(app);

    MSG message{};
    // GetMessageW returns -1 on an error, which a plain truth test would take for a message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // First, so that new calls from other threads find no sink while the rest is taken down.
    WithdrawHooks();
    StopControlWorker(app);
    ReleaseWebViewObjects(app);
    ClearFolderMappings(app);
    return 0;
}

}  // namespace WebView2ToolHost
