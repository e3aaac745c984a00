/*
 * Draws a small animated start-up card with GDI. RegisterSplashClass has to run before ShowSplash;
 * a failed registration leaves an empty class name, which turns the splash off. ShowSplash creates
 * the window, and SplashWndProc records it in app.splash, the shared state that ShowSplash and
 * DestroySplash test. A timer then invalidates the window, and each WM_PAINT redraws the whole
 * card from the current tick count until DestroySplash or WM_NCDESTROY clears the pointer.
 */
#include "host/splash_win.h"

#include <windows.h>

#include "common/scoped_win.h"
#include "host/dwm_attributes_win.h"
#include "host/splash_rules.h"

namespace WebView2ToolHost {
namespace {

constexpr UINT_PTR kAnimationTimer = 1;
// About 48 repaints per 1450 ms sweep. The position comes from the clock, so a late timer makes
// the bar jump ahead rather than slow down.
constexpr UINT kAnimationPeriodMs = 30;

constexpr COLORREF kBackground = RGB(0x17, 0x19, 0x1E);
constexpr COLORREF kAccent = RGB(0x4C, 0x8D, 0xFF);
constexpr COLORREF kHighlight = RGB(0x9C, 0xC0, 0xFF);
constexpr COLORREF kTrack = RGB(0x2C, 0x30, 0x38);
constexpr COLORREF kTitleText = RGB(0xF5, 0xF7, 0xFB);
constexpr COLORREF kSubtitleText = RGB(0xA6, 0xB0, 0xBF);
constexpr COLORREF kBorder = RGB(0x30, 0x35, 0x3F);

constexpr wchar_t kFontFace[] = L"Microsoft YaHei UI";
constexpr wchar_t kSubtitle[] = L"正在启动，请稍候…";

void Fill(HDC dc, const RECT& rect, COLORREF color) {
    const Glimtak::ScopedBrush brush(CreateSolidBrush(color));
    if (brush)
        FillRect(dc, &rect, brush.Get());
}

HFONT MakeFont(int height, int weight) {
    // A negative height asks for the character height in pixels, without internal leading.
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, kFontFace);
}

// Loaded once per splash rather than at every animation frame; user-interface thread only.
Glimtak::ScopedIcon splashIcon;

void LoadSplashIcon(const HostApp& app) {
    if (app.config.windowIconId > 0)
        splashIcon.Reset(static_cast<HICON>(LoadImageW(
            app.module, MAKEINTRESOURCEW(app.config.windowIconId), IMAGE_ICON, 48, 48, 0)));
}

void DrawIcon(HDC dc) {
    if (splashIcon)
        DrawIconEx(dc, 30, 34, splashIcon.Get(), 48, 48, 0, nullptr, DI_NORMAL);
}

void DrawSplash(const HostApp& app, HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;

    Fill(dc, client, kBackground);
    Fill(dc, {0, 0, width, 3}, kAccent);
    DrawIcon(dc);

    SetBkMode(dc, TRANSPARENT);
    const Glimtak::ScopedFont titleFont(MakeFont(-21, 600));
    const Glimtak::ScopedFont subtitleFont(MakeFont(-13, 400));
    {
        // The inner scope ends the selection before titleFont is destroyed; GDI will not delete a
        // font still selected into a device context.
        const Glimtak::ScopedSelection selected(dc, titleFont.Get());
        SetTextColor(dc, kTitleText);
        const std::wstring& title = !app.windowTitle.empty() ? app.windowTitle : app.title;
        RECT titleRect{96, 36, width - 24, 68};
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleRect,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    {
        const Glimtak::ScopedSelection selected(dc, subtitleFont.Get());
        SetTextColor(dc, kSubtitleText);
        RECT subtitleRect{96, 72, width - 24, 98};
        DrawTextW(dc, kSubtitle, -1, &subtitleRect, DT_SINGLELINE | DT_VCENTER);
    }

    // On the 440 by 196 card the track covers x 30..410 and y 168..172.
    Fill(dc, {kSplashTrackMargin, height - 28, width - kSplashTrackMargin, height - 24}, kTrack);
    const SweepSpans sweep = SweepAt(GetTickCount64(), width);
    if (!sweep.segment.IsEmpty()) {
        Fill(dc, {sweep.segment.from, height - 28, sweep.segment.to, height - 24}, kAccent);
        if (!sweep.highlight.IsEmpty())
            Fill(dc, {sweep.highlight.from, height - 28, sweep.highlight.to, height - 24},
                 kHighlight);
    }
}

}  // namespace

void RegisterSplashClass(HostApp& app) {
    WNDCLASSEXW splashClass{};
    splashClass.cbSize = sizeof(splashClass);
    splashClass.style = CS_HREDRAW | CS_VREDRAW;
    splashClass.lpfnWndProc = SplashWndProc;
    splashClass.hInstance = app.module;
    splashClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    splashClass.lpszClassName = app.splashClassName.c_str();
    // A class that already exists is usable, so only other errors switch the splash off.
    if (RegisterClassExW(&splashClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        app.splashClassName.clear();
}

void ShowSplash(HostApp& app) {
    if (app.splash != nullptr || app.splashClassName.empty() || app.window == nullptr)
        return;
    RECT main{};
    GetWindowRect(app.window, &main);
    const SplashOrigin origin = SplashOriginFor(main.left, main.top, main.right, main.bottom);
    // The last argument reaches WM_NCCREATE, which sets app.splash; that is why the handle is not
    // stored here.
    const HWND splash =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                        app.splashClassName.c_str(), L"", WS_POPUP, origin.x, origin.y,
                        kSplashWidth, kSplashHeight, nullptr, nullptr, app.module, &app);
    if (splash == nullptr)
        return;
    // Loaded before the first paint, which UpdateWindow forces at once instead of leaving it to
    // the message loop.
    LoadSplashIcon(app);
    SetDwmValue(splash, kDwmWindowCornerPreference, kDwmCornerRound);
    SetDwmBorderColor(splash, kBorder);
    ShowWindow(splash, SW_SHOWNOACTIVATE);
    UpdateWindow(splash);
    SetTimer(splash, kAnimationTimer, kAnimationPeriodMs, nullptr);
}

void DestroySplash(HostApp& app) {
    const HWND splash = app.splash;
    // Cleared first, so a nested call during DestroyWindow finds nothing to do and WM_NCDESTROY
    // leaves the field alone.
    app.splash = nullptr;
    if (splash == nullptr)
        return;
    KillTimer(splash, kAnimationTimer);
    if (IsWindow(splash))
        DestroyWindow(splash);
}

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_NCCREATE has stored the pointer, hence the checks
    // below.
    auto* app = reinterpret_cast<HostApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            auto* owner = static_cast<HostApp*>(
                reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
            if (owner == nullptr)
                return FALSE;
            owner->splash = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
            return TRUE;
        }
        case WM_ERASEBKGND:
            // DrawSplash fills the whole client area, so erasing first would only add flicker.
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint also validates the update region; without it Windows would keep sending
            // WM_PAINT.
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr && app != nullptr)
                DrawSplash(*app, window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kAnimationTimer)
                InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_NCDESTROY:
            KillTimer(window, kAnimationTimer);
            // Released here so that the icon goes however the window is destroyed.
            splashIcon.Reset();
            if (app != nullptr && app->splash == window)
                app->splash = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace WebView2ToolHost
