#include "imaging/screen_capture.h"

#include <dwmapi.h>

#include <cstdlib>

#include "imaging/dpi.h"
#include "common/scoped_win.h"

namespace Glimtak {
namespace {

bool IsEmptyFrame(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Extended frame bounds leave out the invisible resize borders; where DWM cannot answer (no
// composition, or a platform without it) the window rectangle is the frame.
bool ReadFrame(HWND window, RECT* frame) {
    RECT extended = {};
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &extended,
                                        sizeof(extended))) &&
        !IsEmptyFrame(extended)) {
        *frame = extended;
        return true;
    }
    if (!IsWindow(window) || !GetWindowRect(window, frame))
        return false;
    return !IsEmptyFrame(*frame);
}

}  // namespace

bool CaptureScreenRect(const RECT& rect, PixelImage* image, ErrorText error) {
    if (image == nullptr)
        return false;
    const int x0 = rect.left < rect.right ? rect.left : rect.right;
    const int y0 = rect.top < rect.bottom ? rect.top : rect.bottom;
    const long long width = std::llabs(static_cast<long long>(rect.right) - rect.left);
    const long long height = std::llabs(static_cast<long long>(rect.bottom) - rect.top);
    if (width == 0 || height == 0) {
        ReportError(error, "截图区域为空");
        return false;
    }
    EnsureDpiAwareness();
    // A buffer of the right size is reused: every byte is written below.
    const bool reusable = image->IsValid() && image->width == width && image->height == height;
    if (width > kMaxImageSide || height > kMaxImageSide ||
        (!reusable && !image->Create(static_cast<int>(width), static_cast<int>(height)))) {
        image->Release();
        ReportError(error, "创建截图缓冲失败");
        return false;
    }
    image->MakeOpaque();
    BOOL copied = FALSE;
    {
        ScopedWindowDc screen(nullptr);
        if (screen.Get() == nullptr) {
            image->Release();
            ReportError(error, "无法获取屏幕 DC");
            return false;
        }
        // CAPTUREBLT brings layered windows into the copy.
        copied = BitBlt(image->dc, 0, 0, image->width, image->height, screen.Get(), x0, y0,
                        SRCCOPY | CAPTUREBLT);
        GdiFlush();
    }
    if (!copied) {
        image->Release();
        ReportError(error, "BitBlt 截屏失败");
        return false;
    }
    // The blit may write 0 into the alpha bytes (the screen has no alpha), which would make the
    // saved PNG transparent; a capture is opaque by definition.
    image->MakeOpaque();
    ReportSuccess(error);
    return true;
}

bool CaptureVirtualScreen(PixelImage* image, ErrorText error) {
    RECT screen;
    GetVirtualScreenRect(&screen);
    return CaptureScreenRect(screen, image, error);
}

bool CaptureWindow(HWND window, PixelImage* image, RECT* bounds, ErrorText error) {
    if (window == nullptr || !IsWindow(window)) {
        ReportError(error, "窗口句柄无效");
        return false;
    }
    if (IsIconic(window)) {
        ReportError(error, "窗口已最小化，无法按窗口截图");
        return false;
    }
    RECT frame = {};
    if (!ReadFrame(window, &frame)) {
        ReportError(error, "无法获取窗口边界");
        return false;
    }
    if (bounds != nullptr)
        *bounds = frame;
    RECT screen;
    GetVirtualScreenRect(&screen);
    RECT visible = {};
    if (!IntersectRect(&visible, &frame, &screen) || IsRectEmpty(&visible)) {
        ReportError(error, "窗口不在可见屏幕内");
        return false;
    }
    return CaptureScreenRect(visible, image, error);
}

bool CaptureActiveWindow(PixelImage* image, RECT* bounds, ErrorText error) {
    HWND foreground = GetForegroundWindow();
    if (foreground != nullptr && IsWindow(foreground) && IsWindowVisible(foreground) &&
        !IsIconic(foreground)) {
        return CaptureWindow(foreground, image, bounds, error);
    }
    return CaptureVirtualScreen(image, error);
}

void GetVirtualScreenRect(RECT* rect) {
    if (rect == nullptr)
        return;
    rect->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    rect->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    rect->right = rect->left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    rect->bottom = rect->top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

bool GetWindowBounds(HWND window, RECT* rect) {
    if (window == nullptr || rect == nullptr || !IsWindow(window))
        return false;
    return ReadFrame(window, rect);
}

bool DrawCursorInto(PixelImage& image, const RECT& origin) {
    if (!image.IsValid())
        return false;
    CURSORINFO cursor = {};
    cursor.cbSize = sizeof(cursor);
    if (!GetCursorInfo(&cursor) || cursor.hCursor == nullptr ||
        (cursor.flags & CURSOR_SHOWING) == 0) {
        return true;
    }
    POINT hotSpot = {0, 0};
    ICONINFO icon = {};
    if (GetIconInfo(cursor.hCursor, &icon)) {
        hotSpot = {static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
        // GetIconInfo hands out copies of both bitmaps; only the hot spot is needed.
        ScopedBitmap mask(icon.hbmMask);
        ScopedBitmap color(icon.hbmColor);
    }
    int size = GetSystemMetrics(SM_CXCURSOR);
    if (size <= 0)
        size = 32;
    DrawIconEx(image.dc, cursor.ptScreenPos.x - origin.left - hotSpot.x,
               cursor.ptScreenPos.y - origin.top - hotSpot.y, cursor.hCursor, size, size, 0,
               nullptr, DI_NORMAL);
    GdiFlush();
    return true;
}

}  // namespace Glimtak
