// The view's child window: draws the latest screencast frame at the controller's size and turns
// mouse, wheel and keyboard messages into DevTools input events for the page.
#include "tools/webview2_standin/standin_keys.h"
#include "tools/webview2_standin/standin_runtime_win.h"

#include <windowsx.h>

#include <cmath>

namespace WebView2Standin {
namespace {

// DevTools modifier bits.
constexpr int kAlt = 1;
constexpr int kControl = 2;
constexpr int kMeta = 4;
constexpr int kShift = 8;

// GetKeyState gives the key state as of the message being handled, and its SHORT is negative while
// the key is down. The bits add up: Ctrl+Shift yields 2 | 8 = 10.
int CurrentModifiers() {
    int modifiers = 0;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= kAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= kControl;
    // The two Windows keys have no shared virtual key, unlike VK_MENU, VK_CONTROL and VK_SHIFT,
    // which cover both sides.
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0)
        modifiers |= kMeta;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= kShift;
    return modifiers;
}

// Keys the platform reports as accelerators before the page sees them: function keys, Escape,
// and every key pressed with Ctrl or Alt.
bool IsAcceleratorKey(UINT virtualKey, bool system) {
    // A modifier on its own is not an accelerator: pressing Ctrl gives false, pressing S while
    // Ctrl is held gives true. The system flag also covers F10, which Windows sends as a system
    // key without Alt.
    if (system || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return virtualKey != VK_CONTROL && virtualKey != VK_MENU && virtualKey != VK_SHIFT;
    return (virtualKey >= VK_F1 && virtualKey <= VK_F24) || virtualKey == VK_ESCAPE;
}

}  // namespace

// The view pointer travels through the last argument of CreateWindowExW into GWLP_USERDATA, where
// later messages find it. The slot is empty before WM_NCCREATE and again once Close or
// WM_NCDESTROY has cleared it; messages then get default handling.
LRESULT CALLBACK StandinView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Messages arrive before CreateWindowExW returns the handle.
        static_cast<StandinView*>(create->lpCreateParams)->window_ = window;
    }
    auto* view = reinterpret_cast<StandinView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return view->OnWindowMessage(message, wParam, lParam);
}

LRESULT StandinView::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            OnPaint();
            return 0;
        // Nonzero claims that the background is erased. OnPaint covers the whole client area in
        // both of its branches, so a separate erase would only flicker.
        case WM_ERASEBKGND:
            return 1;
        // Windows does not focus a child window on a click, and without focus no key messages
        // arrive here. MA_ACTIVATE still lets the click itself through.
        case WM_MOUSEACTIVATE:
            SetFocus(window_);
            return MA_ACTIVATE;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            OnMouse(message, wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            OnWheel(message == WM_MOUSEHWHEEL, GET_WHEEL_DELTA_WPARAM(wParam), lParam);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (OnKey(message, wParam, lParam))
                return 0;
            break;
        // TranslateMessage posts this before the key message is dispatched, so consuming a key in
        // OnKey does not hold it back. Ctrl+R still produces character 0x12, which OnCharacter
        // drops.
        case WM_CHAR:
            OnCharacter(wParam);
            return 0;
        // Returning 0 matters: DefWindowProcW would turn this message into WM_CHAR and the text
        // would be entered twice.
        case WM_IME_CHAR:
            OnCharacter(wParam);
            return 0;
        // This is the last message a window receives. The view object outlives it for as long as
        // references to it remain.
        case WM_NCDESTROY:
            // Destroyed with its parent: later calls find no window instead of a stale handle.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            return 0;
        // Inside a dialog, IsDialogMessage would otherwise keep Tab, the arrows and Enter for
        // moving between controls.
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// BeginPaint validates the update region; without the BeginPaint and EndPaint pair Windows would
// keep sending WM_PAINT.
void StandinView::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    // StretchDIBits trusts the header's dimensions, so the buffer must hold exactly one element
    // per pixel: 800 by 600 needs 480000. Until such a frame exists, the background colour is
    // drawn.
    if (frameWidth_ > 0 && frameHeight_ > 0 &&
        framePixels_.size() == static_cast<size_t>(frameWidth_) * frameHeight_) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = frameWidth_;
        info.bmiHeader.biHeight = -frameHeight_;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // HALFTONE averages pixels when scaling, and Windows asks for the brush origin to be set
        // after choosing it.
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        // The frame may still have the size from before a resize; it is stretched to the client
        // area until a matching one arrives.
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, frameWidth_, frameHeight_,
                      framePixels_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        HBRUSH brush = CreateSolidBrush(RGB(background_.R, background_.G, background_.B));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    EndPaint(window_, &paint);
}

// Window pixels become CSS pixels by dividing by the zoom, the inverse of the layout in
// ApplyMetrics: at zoom 2, x = 300 is sent as 150.
void StandinView::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Usable())
        return;
    // The signed macros matter during a captured drag, when the pointer can be left of or above
    // the window and the coordinates are negative.
    const double x = GET_X_LPARAM(lParam) / zoom_;
    const double y = GET_Y_LPARAM(lParam) / zoom_;
    const char* type = "mouseMoved";
    const char* button = "none";
    int clickCount = 0;
    switch (message) {
        case WM_LBUTTONDOWN:
            type = "mousePressed";
            button = "left";
            clickCount = 1;
            break;
        // Windows sends this in place of the second button-down, so the page sees press 1,
        // release, press 2, release.
        case WM_LBUTTONDBLCLK:
            type = "mousePressed";
            button = "left";
            clickCount = 2;
            break;
        case WM_LBUTTONUP:
            type = "mouseReleased";
            button = "left";
            clickCount = 1;
            break;
        case WM_RBUTTONDOWN:
            type = "mousePressed";
            button = "right";
            clickCount = 1;
            break;
        case WM_RBUTTONDBLCLK:
            type = "mousePressed";
            button = "right";
            clickCount = 2;
            break;
        case WM_RBUTTONUP:
            type = "mouseReleased";
            button = "right";
            clickCount = 1;
            break;
        case WM_MBUTTONDOWN:
            type = "mousePressed";
            button = "middle";
            clickCount = 1;
            break;
        case WM_MBUTTONDBLCLK:
            type = "mousePressed";
            button = "middle";
            clickCount = 2;
            break;
        case WM_MBUTTONUP:
            type = "mouseReleased";
            button = "middle";
            clickCount = 1;
            break;
        default:
            break;
    }
    // The capture keeps moves and the release coming while a drag leaves the window. The type is
    // tested as well because releases also carry a click count.
    if (clickCount > 0 && std::string(type) == "mousePressed") {
        SetFocus(window_);
        SetCapture(window_);
    } else if (std::string(type) == "mouseReleased" &&
               (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
        // On a release, wParam lists the buttons still held. Letting go of left while right is
        // down keeps the capture until right is released too.
        ReleaseCapture();
    }
    // DevTools button mask: left 1, right 2, middle 4.
    int buttons = 0;
    // wParam already reflects the change: a left press sends 1 and its release 0, while left and
    // middle held together send 1 | 4 = 5.
    if (wParam & MK_LBUTTON)
        buttons |= 1;
    if (wParam & MK_RBUTTON)
        buttons |= 2;
    if (wParam & MK_MBUTTON)
        buttons |= 4;
    Send("Input.dispatchMouseEvent",
         std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) +
             ",\"y\":" + std::to_string(y) + ",\"button\":\"" + button + "\",\"buttons\":" +
             std::to_string(buttons) + ",\"clickCount\":" + std::to_string(clickCount) +
             ",\"modifiers\":" + std::to_string(CurrentModifiers()) + "}");
}

// lParam holds the pointer's screen position, as wheel messages carry it.
void StandinView::OnWheel(bool horizontal, int delta, LPARAM lParam) {
    if (!Usable())
        return;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The mouse messages carry client coordinates but the wheel's are screen ones, so they are
    // converted before the zoom division.
    ScreenToClient(window_, &point);
    // Ctrl+wheel changes the zoom by a factor of 1.1 per message and is not passed on as
    // scrolling, even when the zoom control is disabled.
    if (!horizontal && GetKeyState(VK_CONTROL) < 0) {
        if (settings_ && settings_->zoomControlEnabled)
            put_ZoomFactor(zoom_ * (delta > 0 ? 1.1 : 1 / 1.1));
        return;
    }
    // One notch (120) scrolls 100 CSS pixels; the page's down is the wheel's negative.
    const double pixels = -delta * 100.0 / WHEEL_DELTA;
    Send("Input.dispatchMouseEvent",
         "{\"type\":\"mouseWheel\",\"x\":" + std::to_string(point.x / zoom_) +
             ",\"y\":" + std::to_string(point.y / zoom_) +
             ",\"deltaX\":" + std::to_string(horizontal ? -pixels : 0.0) +
             ",\"deltaY\":" + std::to_string(horizontal ? 0.0 : pixels) +
             ",\"modifiers\":" + std::to_string(CurrentModifiers()) + "}");
}

// Returns true when the key was consumed here (handled as an accelerator or sent to the page).
bool StandinView::OnKey(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Usable())
        return false;
    const UINT virtualKey = static_cast<UINT>(wParam);
    const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;

    // Host handlers see the key before the reload keys and the page do. Releases are reported as
    // well as presses.
    if (IsAcceleratorKey(virtualKey, system) && !acceleratorHandlers_.empty()) {
        auto args = MakeObject<StandinAcceleratorKeyArgs>();
        if (args) {
            args->kind = message == WM_KEYDOWN      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
                         : message == WM_KEYUP      ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP
                         : message == WM_SYSKEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                                                    : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
            args->virtualKey = virtualKey;
            args->lParam = static_cast<INT>(lParam);
            InvokeAll(acceleratorHandlers_,
                      [&](ICoreWebView2AcceleratorKeyPressedEventHandler* handler) {
                          handler->Invoke(this, args.Get());
                      });
            // The flag is read right after the handlers return, so a handler has to set it during
            // its Invoke call.
            if (args->handled)
                return true;
        }
    }

    // The browser's own reload keys, which a headless browser does not act on by itself.
    if (down && (virtualKey == VK_F5 || (virtualKey == 'R' && GetKeyState(VK_CONTROL) < 0))) {
        Reload();
        return true;
    }

    // The key and code the page reads (Ctrl+S arrives as key "s", code "KeyS", ctrlKey).
    constexpr LPARAM kExtendedKey = 1 << 24;
    constexpr UINT kRightShiftScanCode = 0x36;
    // The extended bit marks right Ctrl and right Alt. Right Shift does not set it and is
    // recognised by its scan code in bits 16 to 23.
    const bool rightSide =
        (lParam & kExtendedKey) != 0 ||
        (virtualKey == VK_SHIFT && ((lParam >> 16) & 0xFF) == kRightShiftScanCode);
    // For Caps Lock the low bit counts, since it holds the toggle state; the sign bit only says
    // whether the key is pressed now.
    const KeyIdentity identity = IdentifyKey(virtualKey, GetKeyState(VK_SHIFT) < 0,
                                             (GetKeyState(VK_CAPITAL) & 1) != 0, rightSide);
    // Bit 30 says the key was already down. It is also set on every release, hence the test for
    // down.
    const bool repeated = down && (lParam & (1 << 30)) != 0;
    // A rawKeyDown enters no text by itself; the text follows from OnCharacter, so a letter is not
    // typed twice.
    Send("Input.dispatchKeyEvent",
         std::string("{\"type\":\"") + (down ? "rawKeyDown" : "keyUp") +
             "\",\"windowsVirtualKeyCode\":" + std::to_string(virtualKey) +
             ",\"nativeVirtualKeyCode\":" + std::to_string(virtualKey) +
             (identity.key.empty() ? std::string() : ",\"key\":" + JsonQuote(identity.key)) +
             (identity.code.empty() ? std::string() : ",\"code\":" + JsonQuote(identity.code)) +
             ",\"location\":" + std::to_string(identity.location) +
             ",\"autoRepeat\":" + (repeated ? "true" : "false") +
             ",\"modifiers\":" + std::to_string(CurrentModifiers()) +
             ",\"isSystemKey\":" + (system ? "true" : "false") + "}");
    // System keys have gone to the page, yet false is returned so that DefWindowProcW can still
    // act on Alt combinations.
    return !system;
}

// Characters arrive as single UTF-16 units, so one beyond U+FFFF takes two calls: 0xD83D is held
// back, then 0xDE00 completes it and both are sent as one text.
void StandinView::OnCharacter(WPARAM wParam) {
    if (!Usable())
        return;
    const wchar_t unit = static_cast<wchar_t>(wParam);
    std::wstring text;
    if (unit >= 0xD800 && unit < 0xDC00) {
        pendingHighSurrogate_ = unit;
        return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        // A low half with no high half before it has no valid UTF-8 form and is dropped.
        if (pendingHighSurrogate_ == 0)
            return;
        text.push_back(pendingHighSurrogate_);
    }
    pendingHighSurrogate_ = 0;
    text.push_back(unit);
    // Backspace (0x08) and Ctrl+C (0x03) end here. Enter passes, because its rawKeyDown does not
    // insert the line break.
    if (unit < 0x20 && unit != L'\r' && unit != L'\t')
        return;  // control characters were already sent as their key
    if (unit == L'\t')
        return;  // Tab moves focus through its key event
    const std::string utf8 = Utf8FromWide(text.c_str());
    // After a surrogate pair, unit is the low half and so at least 0x80: the whole pair goes to
    // Input.insertText.
    if (unit < 0x80) {
        Send("Input.dispatchKeyEvent", "{\"type\":\"char\",\"text\":" + JsonQuote(utf8) +
                                           ",\"unmodifiedText\":" + JsonQuote(utf8) + "}");
    } else {
        // Text beyond ASCII (Chinese from an input method, for one) is inserted as composed text.
        Send("Input.insertText", "{\"text\":" + JsonQuote(utf8) + "}");
    }
}

}  // namespace WebView2Standin
