/*
 * Shows a small popup that counts whole seconds down and blocks the caller in its own message loop
 * until the count or the window ends. ShowCountdown allocates the state, hangs it on the window's
 * user data and pumps messages; the window procedure passes paint, timer and close messages to
 * handlers that find the state there. The timer and close handlers end the wait by setting done,
 * which the loop tests after each message. The state must outlive the window's use of it, so it is
 * deleted last.
 */
#include "engine/countdown.h"

#include <windows.h>

#include <new>

#include "common/host_hooks_win.h"
#include "imaging/bounded_format.h"

namespace Glimtak {
namespace {

constexpr wchar_t kClassName[] = L"OrvaneSnapDelayWnd";
constexpr wchar_t kTitle[] = L"截图倒计时";
constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr UINT_PTR kTickTimer = 1;

// Owned by ShowCountdown; the window holds only a borrowed pointer to it.
struct CountdownState {
    int secondsLeft = 0;
    bool done = false;
};

// Null before ShowCountdown has attached the state, as during window creation, and again once it
// is detached, so callers must test the result.
CountdownState* StateOf(HWND window) {
    return reinterpret_cast<CountdownState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);

    const HBRUSH background = CreateSolidBrush(RGB(28, 30, 34));
    // Fills the whole client area, which is why OnTimer can invalidate without asking for a
    // background erase.
    FillRect(dc, &client, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);

    if (const CountdownState* state = StateOf(window)) {
        char digits[16];
        // An int needs at most 11 characters and a terminator, so 16 are enough; the zeroed wide
        // array supplies the terminator that the loop does not copy.
        BoundedFormat(digits, sizeof(digits), "%d", state->secondsLeft);
        wchar_t number[16] = {};
        for (int i = 0; digits[i] != 0; ++i)
            number[i] = static_cast<wchar_t>(digits[i]);
        const HFONT numberFont = CreateFontW(
            -64, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
        const HGDIOBJ previousFont = SelectObject(dc, numberFont);
        SetTextColor(dc, RGB(245, 245, 248));
        RECT numberArea = client;
        // Raising the top by 6 moves the vertical centre up by 3 pixels, away from the caption
        // below.
        numberArea.top -= 6;
        DrawTextW(dc, number, -1, &numberArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // A font must not be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, previousFont);
        DeleteObject(numberFont);
    }

    SetTextColor(dc, RGB(190, 194, 200));
    RECT captionBand = client;
    captionBand.top = client.bottom - 30;
    DrawTextW(dc, kTitle, -1, &captionBand, DT_CENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
}

void OnTimer(HWND window, WPARAM timerId) {
    CountdownState* state = StateOf(window);
    if (timerId != kTickTimer || state == nullptr)
        return;
    // With 3 seconds the window starts at 3, the ticks repaint 2 and then 1, and the third tick
    // ends the wait after about three seconds.
    if (--state->secondsLeft > 0) {
        InvalidateRect(window, nullptr, FALSE);
    } else {
        // The number 0 is never painted: the last tick ends the wait.
        state->done = true;
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

void OnClose(HWND window) {
    if (CountdownState* state = StateOf(window))
        state->done = true;
    // Destroys the window but leaves the state alone, because the loop in ShowCountdown still has
    // to read done.
    DestroyWindow(window);
}

LRESULT CALLBACK CountdownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_TIMER:
            OnTimer(window, wParam);
            return 0;
        case WM_CLOSE:
            OnClose(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registered on the first countdown; a failed registration is tried again next time.
bool EnsureClassRegistered() {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CountdownProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    // A class that already exists under this name counts as success.
    registered =
        RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

}  // namespace

bool ShowCountdown(int seconds) {
    if (seconds < 1)
        return true;
    if (!EnsureClassRegistered())
        return false;
    CountdownState* state = new (std::nothrow) CountdownState{seconds, false};
    if (state == nullptr)
        return false;

    // The full screen size stays in place as the fallback if the work area cannot be read.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the window: a work area 1920 wide starting at 0 gives x = (1920 - 200) / 2 = 860.
    const int x = work.left + (work.right - work.left - kWidth) / 2;
    const int y = work.top + (work.bottom - work.top - kHeight) / 2;
    const HWND window = CreateWindowExW(
        WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, kTitle, WS_POPUP, x, y, kWidth, kHeight,
        WebView2ToolHost::HostMainWindow.load(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        delete state;
        return false;
    }
    // The window is created hidden, so the state is attached before the first paint needs it.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetTimer(window, kTickTimer, 1000, nullptr);

    MSG message;
    while (!state->done) {
        // The null window filter takes messages for every window of this thread, so its other
        // windows keep responding during the wait.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // After the last tick the window still exists; after a close it is already gone. Clearing the
    // pointer before DestroyWindow keeps messages sent during destruction from reaching the state.
    if (IsWindow(window)) {
        KillTimer(window, kTickTimer);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    delete state;
    return true;
}

}  // namespace Glimtak
