/*
 * Puts a borderless window with known pixels on the screen and keeps it alive by pumping messages
 * on the calling thread. The constructor hands a heap-allocated WindowLook to the window, whose
 * procedure stores it, paints from it and deletes it when the window goes. Creation, pumping and
 * destruction belong on one thread, as Windows ties a window and its messages to the thread that
 * made it.
 */
#include "tests/support/test_window_win.h"

#include <cstring>

#include "imaging/pixel_image.h"

namespace Glimtak::Testing {
namespace {

const wchar_t kClassName[] = L"GlimtakImagingTestWindow";

struct WindowLook {
    bool pattern;
    COLORREF solid;
};

// Composes the picture off screen and copies it in one step. BeginPaint and EndPaint run even if
// the picture cannot be created, because otherwise Windows would keep sending WM_PAINT.
void PaintLook(HWND window, const WindowLook& look) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PixelImage picture;
    if (picture.Create(client.right, client.bottom)) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                std::uint8_t* pixel = picture.PixelAddress(x, y);
                if (look.pattern) {
                    const PatternColor color = PatternAt(x, y);
                    pixel[0] = color.blue;
                    pixel[1] = color.green;
                    pixel[2] = color.red;
                } else {
                    pixel[0] = GetBValue(look.solid);
                    pixel[1] = GetGValue(look.solid);
                    pixel[2] = GetRValue(look.solid);
                }
                pixel[3] = 255;
            }
        }
        BitBlt(dc, 0, 0, picture.width, picture.height, picture.dc, 0, 0, SRCCOPY);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE.
    const auto* look = reinterpret_cast<WindowLook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && look != nullptr) {
        PaintLook(window, *look);
        return 0;
    }
    // Claims the background is erased, since PaintLook covers the whole client area.
    if (message == WM_ERASEBKGND)
        return 1;
    // The last message a window gets, so nothing reads the look afterwards.
    if (message == WM_NCDESTROY)
        delete look;
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterOnce() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // a second registration fails harmlessly
}

}  // namespace

// Neighbouring pixels differ, so a shift shows up. The pattern repeats after 251 columns and 241
// rows: (300, 250) gives 49 and 9.
PatternColor PatternAt(int x, int y) {
    return {static_cast<std::uint8_t>(x % 251), static_cast<std::uint8_t>(y % 241), 0x5A};
}

TestWindow::TestWindow(const RECT& screenRect, bool pattern, COLORREF solid) {
    RegisterOnce();
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"test", WS_POPUP,
                              screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                              screenRect.bottom - screenRect.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), new WindowLook{pattern, solid});
    if (window_ != nullptr) {
        // Shown without taking the focus; UpdateWindow then paints at once instead of waiting for
        // the queue.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        UpdateWindow(window_);
        PumpMessagesFor(300);
    }
}

TestWindow::~TestWindow() {
    if (window_ != nullptr)
        DestroyWindow(window_);
    PumpMessagesFor(50);
}

// Empties the queue at least once, even for 0 milliseconds. The time is checked only between
// rounds, so a call can run somewhat over.
void PumpMessagesFor(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount64() >= end)
            break;
        Sleep(10);
    }
}

}  // namespace Glimtak::Testing
