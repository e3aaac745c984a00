#include "imaging/screen_capture.h"

#include <dwmapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "imaging/dpi.h"
#include "imaging/monitor_cover.h"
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

// Large captures are copied from the screen in horizontal strips on a few threads at once. Under
// Wine each thread has its own display connection and converts its own pixels, and that
// conversion, not the transfer, is most of a screen blit: four strips take about half the time
// of one blit at 4K. Small captures are not worth the threads.
constexpr long long kStripMinimumPixels = 1 << 20;
std::atomic<unsigned> maxStrips{4};

// One strip through a DIB of its own, then into the image's rows (which no other strip touches).
bool BlitStripThroughOwnBuffer(const PixelImage& image, int x0, int y0, int top, int rows) {
    ScopedWindowDc screen(nullptr);
    ScopedMemoryDc memory(CreateCompatibleDC(nullptr));
    if (screen.Get() == nullptr || !memory)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    ScopedBitmap strip(CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (!strip || pixels == nullptr)
        return false;
    BOOL copied = FALSE;
    {
        ScopedSelection selection(memory.Get(), strip.Get());
        copied = BitBlt(memory.Get(), 0, 0, image.width, rows, screen.Get(), x0, y0 + top,
                        SRCCOPY | CAPTUREBLT);
        GdiFlush();
    }
    if (!copied)
        return false;
    std::memcpy(image.bits + static_cast<std::ptrdiff_t>(top) * image.stride, pixels,
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(image.stride));
    return true;
}

// The screen rectangle at (x0, y0) into the whole image; the first strip goes straight into the
// image's own DC on this thread.
bool BlitScreen(PixelImage& image, int x0, int y0) {
    unsigned strips = std::min(maxStrips.load(), std::max(1u, std::thread::hardware_concurrency()));
    if (static_cast<long long>(image.width) * image.height < kStripMinimumPixels ||
        image.height < static_cast<int>(strips) * 64) {
        strips = 1;
    }
    const int firstRows = image.height / static_cast<int>(strips);
    if (strips > 1) {
        // This thread's drawing may still wait in its own display queue, where the other
        // threads' reads would not see it: one pixel read here puts it on the screen first.
        ScopedWindowDc screen(nullptr);
        if (screen.Get() == nullptr ||
            !BitBlt(image.dc, 0, 0, 1, 1, screen.Get(), x0, y0, SRCCOPY | CAPTUREBLT)) {
            return false;
        }
        GdiFlush();
    }
    std::atomic<bool> allCopied{true};
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < strips; ++i) {
        const int top = image.height * static_cast<int>(i) / static_cast<int>(strips);
        const int bottom = image.height * static_cast<int>(i + 1) / static_cast<int>(strips);
        auto copyStrip = [&image, &allCopied, x0, y0, top, rows = bottom - top] {
            if (!BlitStripThroughOwnBuffer(image, x0, y0, top, rows))
                allCopied = false;
        };
        try {
            helpers.emplace_back(copyStrip);
        } catch (...) {
            copyStrip();  // no thread to be had: this one does the strip
        }
    }
    BOOL copied = FALSE;
    {
        ScopedWindowDc screen(nullptr);
        if (screen.Get() != nullptr) {
            // CAPTUREBLT brings layered windows into the copy.
            copied = BitBlt(image.dc, 0, 0, image.width, firstRows, screen.Get(), x0, y0,
                            SRCCOPY | CAPTUREBLT);
            GdiFlush();
        }
    }
    for (std::thread& helper : helpers)
        helper.join();
    return copied && allCopied;
}

BOOL CALLBACK AddMonitorBox(HMONITOR, HDC, LPRECT rect, LPARAM boxes) {
    reinterpret_cast<std::vector<MonitorBox>*>(boxes)->push_back(
        {rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
}

// What lies between monitors is read back as black on Windows but as stale pixels elsewhere:
// blacken it here so every platform saves the same picture. Asked at every capture, since
// monitors come and go while the program runs. Without an answer the pixels stay as read.
void BlackenWhereNoMonitorIs(PixelImage& image, int x0, int y0) {
    std::vector<MonitorBox> monitors;
    if (!EnumDisplayMonitors(nullptr, nullptr, AddMonitorBox,
                             reinterpret_cast<LPARAM>(&monitors)) ||
        monitors.empty() ||
        MonitorsCoverRect(x0, y0, x0 + image.width, y0 + image.height, monitors)) {
        return;
    }
    BlackenUncoveredPixels(image.bits, image.width, image.height, image.stride, x0, y0, monitors);
}

}  // namespace

void SetScreenCaptureStrips(unsigned strips) {
    maxStrips = std::max(1u, strips);
}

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
    {
        ScopedWindowDc screen(nullptr);
        if (screen.Get() == nullptr) {
            image->Release();
            ReportError(error, "无法获取屏幕 DC");
            return false;
        }
    }
    if (!BlitScreen(*image, x0, y0)) {
        image->Release();
        ReportError(error, "BitBlt 截屏失败");
        return false;
    }
    BlackenWhereNoMonitorIs(*image, x0, y0);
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
