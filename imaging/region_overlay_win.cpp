#include "imaging/region_overlay.h"

#include <algorithm>
#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/dpi.h"
#include "imaging/overlay_layout.h"
#include "imaging/pixel_image_pool.h"
#include "common/scoped_win.h"
#include "imaging/screen_capture.h"

namespace Glimtak {
namespace {

constexpr COLORREF kHoverFrame = RGB(64, 200, 255);
constexpr COLORREF kSelectionColor = RGB(255, 64, 64);
constexpr COLORREF kCrosshair = RGB(255, 80, 80);
constexpr COLORREF kReadoutFill = RGB(30, 30, 30);
constexpr COLORREF kReadoutBorder = RGB(90, 90, 90);
constexpr COLORREF kReadoutText = RGB(240, 240, 240);

// Shell surfaces and our own overlays are never a window to take.
bool IsExcludedClass(HWND window) {
    static const wchar_t* const kExcluded[] = {L"Progman", L"WorkerW", L"Shell_TrayWnd",
                                               L"Shell_SecondaryTrayWnd", kRegionOverlayClass};
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    for (const wchar_t* excluded : kExcluded) {
        if (lstrcmpiW(name, excluded) == 0)
            return true;
    }
    return false;
}

int ClientWidth(const RegionOverlay& overlay) {
    return overlay.screenRect.right - overlay.screenRect.left;
}
int ClientHeight(const RegionOverlay& overlay) {
    return overlay.screenRect.bottom - overlay.screenRect.top;
}

PixelRect ToPixelRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}
RECT ToRect(const PixelRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

POINT ToScreen(const RegionOverlay& overlay, POINT client) {
    return {client.x + overlay.screenRect.left, client.y + overlay.screenRect.top};
}

int DpiAt(const RegionOverlay& overlay, POINT client) {
    return GetMonitorDpi(MonitorFromPoint(ToScreen(overlay, client), MONITOR_DEFAULTTONEAREST));
}

POINT PointFromLParam(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

struct HoverSearch {
    const RegionOverlay* overlay;
    POINT screenPoint;
    HWND found;
};

BOOL CALLBACK FindWindowUnderPoint(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<HoverSearch*>(context);
    if (window == search->overlay->window || window == search->overlay->owner ||
        !IsWindowVisible(window) || IsIconic(window) ||
        (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0 ||
        IsExcludedClass(window)) {
        return TRUE;
    }
    RECT rect;
    if (GetWindowRect(window, &rect) && PtInRect(&rect, search->screenPoint)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Ends the loop without a result.
void Cancel(RegionOverlay& overlay) {
    if (!overlay.running)
        return;
    overlay.result = {};
    overlay.running = false;
}

// Ends the loop with the selection, if there is one that survives clipping.
void Confirm(RegionOverlay& overlay) {
    if (!overlay.running)
        return;
    overlay.result = {};
    PixelRect chosen = ToPixelRect(overlay.selection);
    if (overlay.selecting && !IsEmptyRect(chosen) &&
        ClipToArea(&chosen, ClientWidth(overlay), ClientHeight(overlay))) {
        overlay.result.confirmed = true;
        overlay.result.rect = {
            chosen.left + overlay.screenRect.left, chosen.top + overlay.screenRect.top,
            chosen.right + overlay.screenRect.left, chosen.bottom + overlay.screenRect.top};
    }
    overlay.running = false;
}

void SnapSelectionToEdges(RegionOverlay& overlay) {
    const int distance = SnapDistance(DpiAt(overlay, overlay.dragStart));
    const bool pressed = overlay.pressWindow != nullptr && IsWindow(overlay.pressWindow);
    const PixelRect press = ToPixelRect(overlay.pressRect);
    overlay.selection =
        ToRect(SnapSelection(ToPixelRect(overlay.selection), pressed ? &press : nullptr,
                             ClientWidth(overlay), ClientHeight(overlay), distance));
}

void SelectSpan(RegionOverlay& overlay, POINT end) {
    overlay.selecting = true;
    overlay.selection =
        ToRect(SpanRect({overlay.dragStart.x, overlay.dragStart.y}, {end.x, end.y}));
    SnapSelectionToEdges(overlay);
}

void OnMouseMove(RegionOverlay& overlay, WPARAM wParam, LPARAM lParam) {
    overlay.mouse = PointFromLParam(lParam);
    if ((wParam & MK_LBUTTON) != 0 && overlay.dragging)
        SelectSpan(overlay, overlay.mouse);
    else
        UpdateHover(overlay, overlay.mouse);
    InvalidateOverlayChanges(overlay);
}

void OnLeftButtonDown(RegionOverlay& overlay, HWND window, LPARAM lParam) {
    if (overlay.screen == nullptr)
        return;
    overlay.dragStart = overlay.mouse = PointFromLParam(lParam);
    overlay.dragging = true;
    overlay.selecting = false;
    UpdateHover(overlay, overlay.dragStart);
    if (overlay.hoverValid) {
        overlay.pressWindow = overlay.hoverWindow;
        overlay.pressRect = overlay.hoverRect;
    } else {
        overlay.pressWindow = nullptr;
    }
    SetCapture(window);
    InvalidateOverlayChanges(overlay);
}

void OnLeftButtonUp(RegionOverlay& overlay, LPARAM lParam) {
    if (!overlay.dragging)
        return;
    ReleaseCapture();
    overlay.dragging = false;
    overlay.mouse = PointFromLParam(lParam);
    if (IsClickGesture({overlay.dragStart.x, overlay.dragStart.y},
                       {overlay.mouse.x, overlay.mouse.y})) {
        UpdateHover(overlay, overlay.mouse);
        if (overlay.hoverValid) {
            overlay.selection = overlay.hoverRect;
            overlay.selecting = true;
            Confirm(overlay);
        } else {
            Cancel(overlay);
        }
        return;
    }
    SelectSpan(overlay, overlay.mouse);
    if (IsEmptyRect(ToPixelRect(overlay.selection)))
        Cancel(overlay);
    else
        Confirm(overlay);
}

bool OnKeyDown(RegionOverlay& overlay, WPARAM key) {
    if (key == VK_ESCAPE) {
        Cancel(overlay);
        return true;
    }
    if (key == VK_RETURN) {
        if (!overlay.selecting && overlay.hoverValid) {
            overlay.selection = overlay.hoverRect;
            overlay.selecting = true;
        }
        Confirm(overlay);
        return true;
    }
    return false;
}

// Only the invalid part of the window is drawn and copied: a pointer move costs what it changed.
void OnPaint(RegionOverlay& overlay, HWND window) {
    ScopedRegion area(CreateRectRgn(0, 0, 0, 0));
    const int kind = area ? GetUpdateRgn(window, area.Get(), FALSE) : ERROR;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (kind != NULLREGION) {
        PaintOverlayFrame(overlay, kind == ERROR ? nullptr : area.Get());
        const RECT& box = paint.rcPaint;
        BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
               overlay.backBuffer.dc, box.left, box.top, SRCCOPY);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK OverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* overlay = reinterpret_cast<RegionOverlay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (overlay == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_MOUSEMOVE:
            OnMouseMove(*overlay, wParam, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            OnLeftButtonDown(*overlay, window, lParam);
            return 0;
        case WM_LBUTTONUP:
            OnLeftButtonUp(*overlay, lParam);
            return 0;
        case WM_RBUTTONDOWN:
            Cancel(*overlay);
            return 0;
        case WM_KEYDOWN:
            if (OnKeyDown(*overlay, wParam))
                return 0;
            break;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_CROSS));
            return TRUE;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            OnPaint(*overlay, window);
            return 0;
        case WM_DESTROY:
            overlay->running = false;
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterOverlayClass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = OverlayProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    windowClass.lpszClassName = kRegionOverlayClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The label font for the DPI of the monitor under the pointer, made again only when it changes.
HFONT LabelFont(RegionOverlay& overlay) {
    int dpi = DpiAt(overlay, overlay.mouse);
    if (dpi <= 0)
        dpi = 96;
    if (overlay.labelFont != nullptr && overlay.labelFontDpi == dpi)
        return overlay.labelFont;
    if (overlay.labelFont != nullptr)
        DeleteObject(overlay.labelFont);
    overlay.labelFont =
        CreateFontW(LabelFontHeight(dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, L"Microsoft YaHei");
    overlay.labelFontDpi = dpi;
    return overlay.labelFont;
}

void TextAt(HDC dc, int x, int y, const std::wstring& text, COLORREF color) {
    SetTextColor(dc, color);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

std::wstring WideLabel(const char* utf8) {
    return ToWide(Utf8ToUtf16(utf8));
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    ScopedBrush brush(CreateSolidBrush(color));
    const RECT box = {left, top, right, bottom};
    FillRect(dc, &box, brush.Get());
}

void OutlineBox(HDC dc, int left, int top, int right, int bottom, int width, COLORREF color) {
    ScopedPen pen(CreatePen(PS_SOLID, width, color));
    ScopedSelection penSelection(dc, pen.Get());
    ScopedSelection brushSelection(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, left, top, right, bottom);
}

void CopyUndimmed(const RegionOverlay& overlay, const RECT& area) {
    BitBlt(overlay.backBuffer.dc, area.left, area.top, area.right - area.left,
           area.bottom - area.top, overlay.screen->dc, area.left, area.top, SRCCOPY);
}

struct ReadoutLayout {
    ReadoutColor color;
    std::wstring text;
    PixelPoint at;
    int boxWidth = 0;
    int boxHeight = 0;
};

// The read-out's text and box for the pointer; the text also goes to overlay.readout.
ReadoutLayout LayOutReadout(RegionOverlay& overlay) {
    ReadoutLayout layout;
    layout.color = ReadoutColorOf(overlay.screen->ColorAt(overlay.mouse.x, overlay.mouse.y));
    const POINT screenPoint = ToScreen(overlay, overlay.mouse);
    FormatReadout(overlay.readout, sizeof(overlay.readout), {screenPoint.x, screenPoint.y},
                  layout.color);
    layout.text = WideLabel(overlay.readout);
    HDC dc = overlay.backBuffer.dc;
    ScopedSelection font(dc, LabelFont(overlay));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, layout.text.c_str(), static_cast<int>(layout.text.size()), &extent);
    layout.boxWidth = extent.cx + 40;
    layout.boxHeight = extent.cy + 12;
    layout.at = PlaceReadoutBox({overlay.mouse.x, overlay.mouse.y}, layout.boxWidth,
                                layout.boxHeight, ClientWidth(overlay), ClientHeight(overlay));
    return layout;
}

struct SizeLabelLayout {
    std::wstring text;
    SizeLabelPlacement place;
    SIZE extent = {};
};

SizeLabelLayout LayOutSizeLabel(RegionOverlay& overlay) {
    SizeLabelLayout layout;
    char label[64];
    FormatSizeLabel(label, sizeof(label), ToPixelRect(overlay.selection));
    layout.place = PlaceSizeLabel(ToPixelRect(overlay.selection), ClientHeight(overlay));
    layout.text = WideLabel(label);
    HDC dc = overlay.backBuffer.dc;
    ScopedSelection font(dc, LabelFont(overlay));
    GetTextExtentPoint32W(dc, layout.text.c_str(), static_cast<int>(layout.text.size()),
                          &layout.extent);
    return layout;
}

void PaintSelection(RegionOverlay& overlay) {
    const RECT& area = overlay.selection;
    if (!overlay.selecting || IsEmptyRect(ToPixelRect(area)))
        return;
    HDC dc = overlay.backBuffer.dc;
    CopyUndimmed(overlay, area);
    OutlineBox(dc, area.left - 1, area.top - 1, area.right + 1, area.bottom + 1, 2,
               kSelectionColor);
    FillBox(dc, area.left - 4, area.top - 4, area.left + 4, area.top + 4, kSelectionColor);

    const SizeLabelLayout label = LayOutSizeLabel(overlay);
    const SizeLabelPlacement& place = label.place;
    const std::wstring& text = label.text;
    ScopedSelection font(dc, LabelFont(overlay));
    SetBkMode(dc, TRANSPARENT);
    TextAt(dc, place.x + 1, place.shadowY, text, RGB(0, 0, 0));
    TextAt(dc, place.x, place.textY, text, RGB(255, 255, 255));
}

void PaintMagnifier(RegionOverlay& overlay) {
    HDC dc = overlay.backBuffer.dc;
    const MagnifierLayout layout =
        PlaceMagnifier({overlay.mouse.x, overlay.mouse.y}, ClientWidth(overlay),
                       ClientHeight(overlay), DpiAt(overlay, overlay.mouse));
    const PixelRect& box = layout.box;
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, box.left, box.top, nullptr);
    PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, BLACKNESS);
    if (layout.hasSource) {
        const PixelRect& from = layout.clippedSource;
        const PixelRect& to = layout.zoomed;
        StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, overlay.screen->dc,
                   from.left, from.top, from.right - from.left, from.bottom - from.top, SRCCOPY);
    }
    OutlineBox(dc, box.left - 1, box.top - 1, box.right + 1, box.bottom + 1, 1, RGB(255, 255, 255));
    ScopedPen pen(CreatePen(PS_SOLID, 1, kCrosshair));
    ScopedSelection penSelection(dc, pen.Get());
    const PixelPoint center = layout.crossCenter;
    MoveToEx(dc, center.x - 16, center.y, nullptr);
    LineTo(dc, center.x + 16, center.y);
    MoveToEx(dc, center.x, center.y - 16, nullptr);
    LineTo(dc, center.x, center.y + 16);
}

void PaintReadout(RegionOverlay& overlay) {
    HDC dc = overlay.backBuffer.dc;
    const ReadoutLayout layout = LayOutReadout(overlay);
    const ReadoutColor& color = layout.color;
    const std::wstring& text = layout.text;
    const PixelPoint at = layout.at;
    const int boxWidth = layout.boxWidth;
    const int boxHeight = layout.boxHeight;
    ScopedSelection font(dc, LabelFont(overlay));
    FillBox(dc, at.x, at.y, at.x + boxWidth, at.y + boxHeight, kReadoutFill);
    OutlineBox(dc, at.x, at.y, at.x + boxWidth, at.y + boxHeight, 1, kReadoutBorder);
    FillBox(dc, at.x + 6, at.y + 6, at.x + 28, at.y + 28, RGB(color.red, color.green, color.blue));
    SetBkMode(dc, TRANSPARENT);
    TextAt(dc, at.x + 35, at.y + 7, text, RGB(0, 0, 0));
    TextAt(dc, at.x + 34, at.y + 6, text, kReadoutText);
}

}  // namespace

void RegionOverlay::Reset() {
    Release();
    screen = nullptr;
    screenRect = {};
    window = nullptr;
    owner = nullptr;
    running = false;
    dragging = false;
    selecting = false;
    dragStart = {};
    mouse = {};
    selection = {};
    hoverValid = false;
    hoverWindow = nullptr;
    hoverRect = {};
    pressWindow = nullptr;
    pressRect = {};
    result = {};
    labelFontDpi = 0;
    readout[0] = 0;
}

void RegionOverlay::Release() {
    if (labelFont != nullptr)
        DeleteObject(labelFont);
    labelFont = nullptr;
    labelFontDpi = 0;
    // Both are screen-sized: the next capture or overlay takes them again.
    FullSizeImages().Give(backBuffer);
    FullSizeImages().Give(dimmedScreen);
}

void UpdateHover(RegionOverlay& overlay, POINT clientPoint) {
    overlay.hoverValid = false;
    overlay.hoverRect = {};
    overlay.hoverWindow = nullptr;
    if (overlay.screen == nullptr)
        return;
    HoverSearch search = {&overlay, ToScreen(overlay, clientPoint), nullptr};
    EnumWindows(FindWindowUnderPoint, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr || IsExcludedClass(search.found) ||
        !IsWindowVisible(search.found)) {
        return;
    }
    RECT frame;
    if (!GetWindowBounds(search.found, &frame))
        return;
    PixelRect client = {frame.left - overlay.screenRect.left, frame.top - overlay.screenRect.top,
                        frame.right - overlay.screenRect.left,
                        frame.bottom - overlay.screenRect.top};
    if (!ClipToArea(&client, ClientWidth(overlay), ClientHeight(overlay)))
        return;
    overlay.hoverWindow = search.found;
    overlay.hoverValid = true;
    overlay.hoverRect = ToRect(client);
}

bool PrepareOverlayBuffers(RegionOverlay& overlay) {
    const PixelImage* screen = overlay.screen;
    if (screen == nullptr || !screen->IsValid())
        return false;
    PixelImage dimPixel;
    PixelImagePool& pool = FullSizeImages();
    if (!pool.Take(screen->width, screen->height, overlay.backBuffer) ||
        !pool.Take(screen->width, screen->height, overlay.dimmedScreen) || !dimPixel.Create(1, 1)) {
        return false;
    }
    dimPixel.bits[3] = 128;  // bytes 0, 0, 0, 128: black at half alpha
    HDC dc = overlay.dimmedScreen.dc;
    BitBlt(dc, 0, 0, screen->width, screen->height, screen->dc, 0, 0, SRCCOPY);
    // Black at alpha 128, premultiplied: every pixel becomes its colour x 127 / 255.
    const BLENDFUNCTION dim = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 0, 0, screen->width, screen->height, dimPixel.dc, 0, 0, 1, 1, dim);
    GdiFlush();
    return true;
}

OverlayFrameAreas MeasureFrameAreas(RegionOverlay& overlay) {
    OverlayFrameAreas areas;
    if (overlay.screen == nullptr || !overlay.backBuffer.IsValid())
        return areas;
    const PixelRect selection = ToPixelRect(overlay.selection);
    if (overlay.selecting && !IsEmptyRect(selection)) {
        areas.hasUndimmed = true;
        areas.undimmed = selection;
        // A 2-pixel pen centred on a path one pixel outside the selection.
        OutlineBands(selection, 2, 4, areas.frame);
        areas.corner = Inflate({selection.left - 4, selection.top - 4, selection.left + 4,
                                selection.top + 4},
                               1);
        const SizeLabelLayout label = LayOutSizeLabel(overlay);
        const int top = std::min(label.place.textY, label.place.shadowY);
        const int bottom = std::max(label.place.textY, label.place.shadowY) + label.extent.cy;
        // Room for the shadow's extra pixel and for glyphs that overhang their advance.
        areas.label = Inflate({label.place.x, top, label.place.x + 1 + label.extent.cx, bottom}, 3);
    } else if (overlay.hoverValid && !overlay.dragging) {
        areas.hasUndimmed = true;
        areas.undimmed = ToPixelRect(overlay.hoverRect);
        OutlineBands(areas.undimmed, 2, 2, areas.frame);
    }
    const MagnifierLayout magnifier =
        PlaceMagnifier({overlay.mouse.x, overlay.mouse.y}, ClientWidth(overlay),
                       ClientHeight(overlay), DpiAt(overlay, overlay.mouse));
    areas.magnifier = Inflate(magnifier.box, 2);
    const ReadoutLayout readout = LayOutReadout(overlay);
    // The 22-pixel colour swatch reaches below a box made for a small font.
    areas.readout = Inflate({readout.at.x, readout.at.y, readout.at.x + readout.boxWidth,
                             std::max(readout.at.y + readout.boxHeight, readout.at.y + 28)},
                            1);
    return areas;
}

void InvalidateOverlayChanges(RegionOverlay& overlay) {
    if (overlay.window == nullptr)
        return;
    const OverlayFrameAreas next = MeasureFrameAreas(overlay);
    if (overlay.repaintEverything) {
        InvalidateRect(overlay.window, nullptr, FALSE);
    } else {
        for (const PixelRect& area : ChangedAreas(overlay.shownAreas, next)) {
            const RECT rect = ToRect(area);
            InvalidateRect(overlay.window, &rect, FALSE);
        }
    }
    overlay.shownAreas = next;
}

void PaintOverlayFrame(RegionOverlay& overlay, HRGN area) {
    if (overlay.screen == nullptr || !overlay.screen->IsValid() || !overlay.backBuffer.IsValid() ||
        !overlay.dimmedScreen.IsValid()) {
        return;
    }
    HDC dc = overlay.backBuffer.dc;
    RECT box = {0, 0, overlay.backBuffer.width, overlay.backBuffer.height};
    if (area != nullptr) {
        // Everything below lands only inside the area; GDI clips each call.
        SelectClipRgn(dc, area);
        GetRgnBox(area, &box);
    }
    // The dimming is the same for every frame, so it was done once; a frame starts as a copy.
    BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
           overlay.dimmedScreen.dc, box.left, box.top, SRCCOPY);
    if (overlay.selecting) {
        PaintSelection(overlay);
    } else if (overlay.hoverValid && !overlay.dragging) {
        CopyUndimmed(overlay, overlay.hoverRect);
        const RECT& frame = overlay.hoverRect;
        OutlineBox(dc, frame.left, frame.top, frame.right, frame.bottom, 1, kHoverFrame);
    }
    PaintMagnifier(overlay);
    PaintReadout(overlay);
    GdiFlush();
    if (area != nullptr)
        SelectClipRgn(dc, nullptr);
}

bool OpenRegionOverlay(RegionOverlay& overlay, HWND owner, const PixelImage& screen,
                       const RECT& screenRect) {
    overlay.Reset();
    if (!screen.IsValid())
        return false;
    overlay.screen = &screen;
    overlay.screenRect = screenRect;
    overlay.owner = owner;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;

    auto fail = [&overlay] {
        overlay.running = false;
        overlay.Release();
        overlay.screen = nullptr;
        return false;
    };
    if (width <= 0 || height <= 0 || !PrepareOverlayBuffers(overlay))
        return fail();
    if (!RegisterOverlayClass())
        return fail();
    overlay.running = true;
    overlay.mouse = overlay.dragStart = {width / 2, height / 2};
    // The window's first paint covers everything; later ones only what changed since.
    overlay.shownAreas = MeasureFrameAreas(overlay);
    overlay.window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kRegionOverlayClass, L"选区",
                                     WS_POPUP, screenRect.left, screenRect.top, width, height,
                                     owner, nullptr, GetModuleHandleW(nullptr), &overlay);
    if (overlay.window == nullptr)
        return fail();
    SetWindowPos(overlay.window, HWND_TOPMOST, screenRect.left, screenRect.top, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetForegroundWindow(overlay.window);
    SetFocus(overlay.window);
    return true;
}

void CloseRegionOverlay(RegionOverlay& overlay) {
    overlay.running = false;
    if (overlay.window != nullptr)
        DestroyWindow(overlay.window);
    overlay.window = nullptr;
    FullSizeImages().Give(overlay.backBuffer);
    FullSizeImages().Give(overlay.dimmedScreen);
    overlay.screen = nullptr;
}

bool SelectRegion(RegionOverlay& overlay, HWND owner, const PixelImage& screen,
                  const RECT& screenRect, RegionResult* result) {
    if (result == nullptr || !screen.IsValid())
        return false;
    *result = {};
    if (!OpenRegionOverlay(overlay, owner, screen, screenRect))
        return false;
    // The modal loop takes every message of this thread; a WM_QUIT ends it and is not re-posted.
    while (overlay.running) {
        MSG message;
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseRegionOverlay(overlay);
    if (overlay.result.confirmed)
        *result = overlay.result;
    return overlay.result.confirmed;
}

}  // namespace Glimtak
