/*
 * Runs a modal picker over a frozen capture: it turns mouse and key messages into a rectangle in
 * screen coordinates and an action for it. OverlayProc passes messages to the handlers, which
 * change the RegionOverlay and then call InvalidateOverlayChanges; that measures where the new
 * state draws, compares it with the areas shown before and invalidates the difference. WM_PAINT
 * then has PaintOverlayFrame compose the frame in the back buffer and copies the invalid
 * rectangles to the window. Measuring and painting share the same layout helpers, so a change to
 * what is drawn has to show up in both. Confirm and Cancel clear running, which ends the loop in
 * SelectRegion. Handlers store the pointer in overlay.mouse before anything else, because hit
 * tests, DPI lookups and layouts read it from there.
 */
#include "imaging/region_overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/dpi.h"
#include "imaging/overlay_layout.h"
#include "imaging/pixel_image_pool.h"
#include "common/scoped_win.h"
#include "imaging/region_edit.h"
#include "imaging/screen_capture.h"

namespace Glimtak {
namespace {

constexpr COLORREF kHoverFrame = RGB(64, 200, 255);
constexpr COLORREF kSelectionColor = RGB(255, 64, 64);
constexpr COLORREF kCrosshair = RGB(255, 80, 80);
constexpr COLORREF kReadoutFill = RGB(30, 30, 30);
constexpr COLORREF kReadoutBorder = RGB(90, 90, 90);
constexpr COLORREF kReadoutText = RGB(240, 240, 240);
constexpr COLORREF kHandleFill = RGB(255, 255, 255);
constexpr UINT_PTR kHintTimer = 1;
// Counted from the latest copy: SetTimer with the same window and id replaces a running timer, so
// pressing C again gives the message its full 1.5 seconds.
constexpr UINT kColorConfirmationMs = 1500;
// Entry i labels bar.buttons[i], and kActions in OnLeftButtonUp lists Take, Copy and Save in this
// same order. Reordering one of them without the others would make a button do what its neighbour
// says.
constexpr const wchar_t* kBarButtonTexts[kBarButtonCount] = {L"确定", L"复制", L"保存"};

// Shell surfaces and our own overlays are never a window to take.
bool IsExcludedClass(HWND window) {
    // The comparison below ignores case. The overlay's own class is listed so that another overlay
    // of this kind is skipped as well as the current one, which FindWindowUnderPoint already knows
    // by its handle.
    static const wchar_t* const kExcluded[] = {L"Progman", L"WorkerW", L"Shell_TrayWnd",
                                               L"Shell_SecondaryTrayWnd", kRegionOverlayClass};
    wchar_t name[128] = {};
    // When the call fails the name stays empty and matches no entry, so the window counts as one
    // that may be taken.
    GetClassNameW(window, name, 128);
    for (const wchar_t* excluded : kExcluded) {
        if (lstrcmpiW(name, excluded) == 0)
            return true;
    }
    return false;
}

// Taken from screenRect and not from the window, because layouts are measured before the window
// exists. The two agree, since the window is a borderless popup created with exactly this size.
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

// The virtual screen may start left of or above the primary monitor: with screenRect.left at
// -1920, client x 100 is screen x -1820.
POINT ToScreen(const RegionOverlay& overlay, POINT client) {
    return {client.x + overlay.screenRect.left, client.y + overlay.screenRect.top};
}

int DpiAt(const RegionOverlay& overlay, POINT client) {
    return GetMonitorDpi(MonitorFromPoint(ToScreen(overlay, client), MONITOR_DEFAULTTONEAREST));
}

// The words must be read as signed. While the mouse is captured the pointer can lie left of or
// above the window, and 0xFFFB then has to become -5 and not 65531.
POINT PointFromLParam(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Carries the question into the EnumWindows callback and the answer back. It lives on the stack of
// UpdateHover, which is enough because EnumWindows returns only after the last callback.
struct HoverSearch {
    const RegionOverlay* overlay;
    POINT screenPoint;
    HWND found;
};

// EnumWindows goes through the top-level windows from the top of the z-order down, so the first
// one containing the point is the one the user sees there. TRUE goes on to the next window, FALSE
// ends the search. The overlay itself has to be skipped because it covers the whole screen and
// would be found at every point.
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
    // Once the loop has been told to end, a later call changes nothing, so a result already set by
    // Confirm cannot be wiped by a message that arrives afterwards.
    if (!overlay.running)
        return;
    overlay.result = {};
    overlay.running = false;
}

// Ends the loop with the selection, if there is one that survives clipping.
void Confirm(RegionOverlay& overlay, RegionAction action = RegionAction::Take) {
    if (!overlay.running)
        return;
    overlay.result = {};
    // The loop ends even when no usable rectangle exists; the result then stays unconfirmed, which
    // the caller sees just like a cancel. Clipping happens in client coordinates and the screen
    // offset is added afterwards: with screenRect.left at -1920, a selection from 100 to 300 is
    // returned as -1820 to -1620.
    PixelRect chosen = ToPixelRect(overlay.selection);
    if (overlay.selecting && !IsEmptyRect(chosen) &&
        ClipToArea(&chosen, ClientWidth(overlay), ClientHeight(overlay))) {
        overlay.result.confirmed = true;
        overlay.result.rect = {
            chosen.left + overlay.screenRect.left, chosen.top + overlay.screenRect.top,
            chosen.right + overlay.screenRect.left, chosen.bottom + overlay.screenRect.top};
        overlay.result.action = action;
    }
    overlay.running = false;
}

// Alt as this window's own key messages tell it: some systems lose the key's state when the
// pointer moves while it is held.
bool SnappingHeldOff(const RegionOverlay& overlay) {
    // Either source is enough. GetKeyState sets the high bit of its 16-bit result for a key that
    // is down, which makes the value negative.
    return overlay.altHeld || GetKeyState(VK_MENU) < 0;
}

// Client rectangle of the monitor nearest a client point: where the bar and the hint stay.
PixelRect MonitorAreaAt(const RegionOverlay& overlay, POINT client) {
    // GetMonitorInfoW refuses the structure unless cbSize is set. When it fails, or when clipping
    // reports failure, the whole client area stands in, so callers get an area to place things in
    // either way.
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    const HMONITOR monitor = MonitorFromPoint(ToScreen(overlay, client), MONITOR_DEFAULTTONEAREST);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info))
        return {0, 0, ClientWidth(overlay), ClientHeight(overlay)};
    PixelRect area = {info.rcMonitor.left - overlay.screenRect.left,
                      info.rcMonitor.top - overlay.screenRect.top,
                      info.rcMonitor.right - overlay.screenRect.left,
                      info.rcMonitor.bottom - overlay.screenRect.top};
    if (!ClipToArea(&area, ClientWidth(overlay), ClientHeight(overlay)))
        return {0, 0, ClientWidth(overlay), ClientHeight(overlay)};
    return area;
}

// Opposite sides and opposite corners share a cursor because they resize along the same line.
// SelectionPart::None falls to the default, the cross for drawing a new rectangle.
LPCWSTR CursorFor(SelectionPart part) {
    switch (part) {
        case SelectionPart::Inside: return IDC_SIZEALL;
        case SelectionPart::Left:
        case SelectionPart::Right: return IDC_SIZEWE;
        case SelectionPart::Top:
        case SelectionPart::Bottom: return IDC_SIZENS;
        case SelectionPart::TopLeft:
        case SelectionPart::BottomRight: return IDC_SIZENWSE;
        case SelectionPart::TopRight:
        case SelectionPart::BottomLeft: return IDC_SIZENESW;
        default: return IDC_CROSS;
    }
}

// Tests overlay.mouse, so a handler must have stored the message's point first. Before a selection
// is adjustable the answer is None, which lets a press start a new rectangle anywhere.
SelectionPart PartUnderPointer(const RegionOverlay& overlay) {
    if (!overlay.adjusting)
        return SelectionPart::None;
    return HitSelectionPart(ToPixelRect(overlay.selection), {overlay.mouse.x, overlay.mouse.y},
                            HandleReach(DpiAt(overlay, overlay.mouse)));
}

void SnapSelectionToEdges(RegionOverlay& overlay) {
    // The distance comes from the monitor where the drag began, so it stays the same when the
    // pointer crosses to a monitor with another DPI. The window found at the press can close
    // during the drag; its edges are offered for snapping only while its handle is still valid.
    const int distance = SnapDistance(DpiAt(overlay, overlay.dragStart));
    const bool pressed = overlay.pressWindow != nullptr && IsWindow(overlay.pressWindow);
    const PixelRect press = ToPixelRect(overlay.pressRect);
    overlay.selection =
        ToRect(SnapSelection(ToPixelRect(overlay.selection), pressed ? &press : nullptr,
                             ClientWidth(overlay), ClientHeight(overlay), distance));
}

// Holding Alt draws the rectangle exactly where the pointer is, without snapping.
void SelectSpan(RegionOverlay& overlay, POINT end) {
    // Set even when the span turns out empty. Code that uses the selection therefore tests both
    // this flag and IsEmptyRect.
    overlay.selecting = true;
    PixelRect span = SpanRect({overlay.dragStart.x, overlay.dragStart.y}, {end.x, end.y});
    // Without snapping the span still has to be clipped here, because under capture the pointer
    // may leave the client area; if nothing remains the selection becomes empty.
    if (SnappingHeldOff(overlay)) {
        if (!ClipToArea(&span, ClientWidth(overlay), ClientHeight(overlay)))
            span = {};
        overlay.selection = ToRect(span);
        return;
    }
    overlay.selection = ToRect(span);
    SnapSelectionToEdges(overlay);
}

// Moves or resizes the grabbed selection for the pointer at overlay.mouse; its edges snap to the
// window under the pointer and to the screen's edges unless Alt is held.
void DragGrabbedPart(RegionOverlay& overlay) {
    // Each call starts again from grabRect and the whole distance since the press, not from the
    // previous position. A press at (500, 400) with the pointer now at (530, 390) gives +30 and
    // -10. Adding small steps to an already snapped rectangle would instead let the snapping
    // errors build up.
    const bool snapping = !SnappingHeldOff(overlay);
    PixelRect window;
    const PixelRect* snapWindow = nullptr;
    if (snapping) {
        // Refreshes the hover state just to get edges to snap to. Nothing is highlighted by it,
        // since the frame painter draws the selection instead of the hovered window while
        // selecting is set.
        UpdateHover(overlay, overlay.mouse);
        if (overlay.hoverValid) {
            window = ToPixelRect(overlay.hoverRect);
            snapWindow = &window;
        }
    }
    // With Alt held, the call below gets a null window and -1 in place of a real distance.
    const int distance = snapping ? SnapDistance(DpiAt(overlay, overlay.mouse)) : -1;
    overlay.selection = ToRect(DragSelectionPart(
        ToPixelRect(overlay.grabRect), overlay.grabbed, overlay.mouse.x - overlay.grabStart.x,
        overlay.mouse.y - overlay.grabStart.y, ClientWidth(overlay), ClientHeight(overlay),
        snapWindow, distance));
}

// The gesture in progress, worked out again for the pointer where it is (after a move, or when
// Alt went down or up).
void FollowPointer(RegionOverlay& overlay, bool buttonDown) {
    // A grabbed part comes before a new span, and the hovered window is looked up only when
    // neither applies and no selection waits to be adjusted. That spares the walk through all
    // top-level windows on moves around a finished selection.
    if (buttonDown && overlay.grabbed != SelectionPart::None)
        DragGrabbedPart(overlay);
    else if (buttonDown && overlay.dragging)
        SelectSpan(overlay, overlay.mouse);
    else if (!overlay.adjusting)
        UpdateHover(overlay, overlay.mouse);
    // Needed even when no gesture is under way, because the magnifier, the read-out and the hint
    // depend on the pointer's position.
    InvalidateOverlayChanges(overlay);
}

void OnMouseMove(RegionOverlay& overlay, WPARAM wParam, LPARAM lParam) {
    overlay.mouse = PointFromLParam(lParam);
    // MK_LBUTTON tells whether the button was down when this message was made. Key messages carry
    // no such flag, so the Alt handlers ask GetKeyState instead.
    FollowPointer(overlay, (wParam & MK_LBUTTON) != 0);
}

// A press on the bar's buttons acts when the button comes up over the same one.
bool PressBar(RegionOverlay& overlay, HWND window, POINT point) {
    if (!overlay.adjusting)
        return false;
    const BarButton button = BarButtonAt(MeasureSelectionBar(overlay), {point.x, point.y});
    if (button == BarButton::None)
        return false;
    // Only remembered here; OnLeftButtonUp decides. The capture makes the release arrive at this
    // window even when the pointer has left it by then.
    overlay.pressedButton = button;
    SetCapture(window);
    return true;
}

// A press on the adjustable selection grabs its inside, an edge or a corner.
bool GrabSelection(RegionOverlay& overlay, HWND window, POINT point) {
    const SelectionPart part = PartUnderPointer(overlay);
    if (part == SelectionPart::None)
        return false;
    // These three values are the fixed starting point DragGrabbedPart works from. The flags
    // selecting and adjusting stay set, so the handles and the bar remain visible during the drag.
    overlay.grabbed = part;
    overlay.grabStart = point;
    overlay.grabRect = overlay.selection;
    SetCapture(window);
    return true;
}

void OnLeftButtonDown(RegionOverlay& overlay, HWND window, LPARAM lParam) {
    if (overlay.screen == nullptr)
        return;
    overlay.mouse = PointFromLParam(lParam);
    // The bar is asked first, so where it overlaps the selection or the reach of a handle, its
    // buttons win. The second test runs only when the press was not on a button.
    if (PressBar(overlay, window, overlay.mouse) || GrabSelection(overlay, window, overlay.mouse)) {
        InvalidateOverlayChanges(overlay);
        return;
    }
    // A press beside an adjusted selection starts a new one; a mere click gives the old one back.
    overlay.keepingSelection = overlay.adjusting;
    overlay.keptSelection = overlay.selection;
    // Leaving the adjustable state hides the bar and the handles. With selecting also cleared
    // below, no rectangle is drawn until the pointer moves and SelectSpan builds one from
    // dragStart.
    overlay.adjusting = false;
    overlay.dragStart = overlay.mouse;
    overlay.dragging = true;
    overlay.selecting = false;
    // Looks up the window at the press point. Its frame is kept in pressRect for the whole drag,
    // so the new rectangle snaps to the window the drag started in and not to those it passes
    // over.
    UpdateHover(overlay, overlay.dragStart);
    if (overlay.hoverValid) {
        overlay.pressWindow = overlay.hoverWindow;
        overlay.pressRect = overlay.hoverRect;
    } else {
        // The old pressRect may stay, because SnapSelectionToEdges uses it only together with a
        // non-null pressWindow.
        overlay.pressWindow = nullptr;
    }
    SetCapture(window);
    InvalidateOverlayChanges(overlay);
}

// Shared end of a drag, for a fresh rectangle and for the previous one given back. Clearing
// keepingSelection makes the next press decide anew what there is to return to.
void KeepAdjusting(RegionOverlay& overlay, const RECT& selection) {
    overlay.selection = selection;
    overlay.selecting = true;
    overlay.adjusting = true;
    overlay.keepingSelection = false;
    InvalidateOverlayChanges(overlay);
}

void OnLeftButtonUp(RegionOverlay& overlay, LPARAM lParam) {
    overlay.mouse = PointFromLParam(lParam);
    // The three gestures are tried in the order in which a press can start them: a bar button, a
    // grabbed part, a new rectangle. At most one is active, and each branch clears its own state
    // before returning.
    if (overlay.pressedButton != BarButton::None) {
        ReleaseCapture();
        const BarButton pressed = overlay.pressedButton;
        overlay.pressedButton = BarButton::None;
        // Letting go anywhere else drops the press and leaves the selection adjustable, the usual
        // way to back out of a button.
        if (BarButtonAt(MeasureSelectionBar(overlay), {overlay.mouse.x, overlay.mouse.y}) ==
            pressed) {
            static const RegionAction kActions[] = {RegionAction::Take, RegionAction::Copy,
                                                    RegionAction::Save};
            // The index cannot be that of BarButton::None, since this branch is entered only with
            // a real button and pressed was copied before the field was cleared.
            Confirm(overlay, kActions[static_cast<int>(pressed)]);
        }
        return;
    }
    if (overlay.grabbed != SelectionPart::None) {
        ReleaseCapture();
        // Applies the release point itself, which may differ from the last move message. It must
        // run before grabbed is cleared, because it reads which part to move.
        DragGrabbedPart(overlay);
        overlay.grabbed = SelectionPart::None;
        InvalidateOverlayChanges(overlay);
        return;
    }
    if (!overlay.dragging)
        return;
    ReleaseCapture();
    overlay.dragging = false;
    // Too little movement counts as a click. Beside an adjusted selection a click brings that
    // selection back; otherwise it takes the window under the pointer at once, without the
    // adjusting stage, and over no window it cancels.
    if (IsClickGesture({overlay.dragStart.x, overlay.dragStart.y},
                       {overlay.mouse.x, overlay.mouse.y})) {
        if (overlay.keepingSelection) {
            KeepAdjusting(overlay, overlay.keptSelection);
            return;
        }
        // Asked again at the release, because the window found at the press may have moved or
        // closed in between.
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
    // A real drag can still leave an empty rectangle, for example when clipping leaves nothing of
    // it. Then the earlier selection returns if there was one, and otherwise the overlay closes
    // without a result.
    if (!IsEmptyRect(ToPixelRect(overlay.selection)))
        KeepAdjusting(overlay, overlay.selection);
    else if (overlay.keepingSelection)
        KeepAdjusting(overlay, overlay.keptSelection);
    else
        Cancel(overlay);
}

// The window class asks for double clicks, so the second press of a quick pair arrives as this
// message in place of WM_LBUTTONDOWN. Outside the selection's inside it has to be passed on as an
// ordinary press, or that press would be lost.
void OnDoubleClick(RegionOverlay& overlay, HWND window, LPARAM lParam) {
    overlay.mouse = PointFromLParam(lParam);
    if (PartUnderPointer(overlay) == SelectionPart::Inside) {
        Confirm(overlay);
        return;
    }
    OnLeftButtonDown(overlay, window, lParam);
}

// Arrow keys adjust the selection between gestures: 1 pixel, 10 with Shift, resizing with Ctrl.
bool NudgeByKey(RegionOverlay& overlay, WPARAM key) {
    // The return value says whether the key was an arrow, not whether anything moved: true keeps
    // OnKeyDown from trying its other keys.
    ArrowKey arrow;
    switch (key) {
        case VK_LEFT: arrow = ArrowKey::Left; break;
        case VK_UP: arrow = ArrowKey::Up; break;
        case VK_RIGHT: arrow = ArrowKey::Right; break;
        case VK_DOWN: arrow = ArrowKey::Down; break;
        default: return false;
    }
    // Arrows are swallowed during a gesture. A nudge made while a part is grabbed would be undone
    // by the next mouse move, which works the rectangle out from grabRect again.
    if (!overlay.adjusting || overlay.grabbed != SelectionPart::None ||
        overlay.pressedButton != BarButton::None) {
        return true;
    }
    overlay.selection = ToRect(NudgeSelection(ToPixelRect(overlay.selection), arrow,
                                              GetKeyState(VK_SHIFT) < 0,
                                              GetKeyState(VK_CONTROL) < 0, ClientWidth(overlay),
                                              ClientHeight(overlay)));
    InvalidateOverlayChanges(overlay);
    return true;
}

void ConfirmColorCopied(RegionOverlay& overlay) {
    overlay.colorCopied = true;
    // The colour is stored, not looked up later, because the pointer may move on to other pixels
    // while the message is still showing.
    overlay.copiedColor = overlay.screen->ColorAt(overlay.mouse.x, overlay.mouse.y);
    if (overlay.window != nullptr)
        SetTimer(overlay.window, kHintTimer, kColorConfirmationMs, nullptr);
    InvalidateOverlayChanges(overlay);
}

bool OnKeyDown(RegionOverlay& overlay, WPARAM key) {
    if (key == VK_ESCAPE) {
        Cancel(overlay);
        return true;
    }
    if (key == VK_MENU) {
        // Alt turns snapping off at once, also for the gesture under way.
        overlay.altHeld = true;
        // Reapplies the gesture at the current pointer, so a snapped edge jumps to its exact place
        // when Alt goes down, without waiting for the mouse to move.
        FollowPointer(overlay, GetKeyState(VK_LBUTTON) < 0);
        return true;
    }
    if (NudgeByKey(overlay, key))
        return true;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Must come before the plain C test below, since both arrive with the same key code. Without
    // an adjustable selection the shortcut is swallowed and does not fall through to copying a
    // colour.
    if (ctrl && (key == 'C' || key == 'S')) {
        if (overlay.adjusting)
            Confirm(overlay, key == 'C' ? RegionAction::Copy : RegionAction::Save);
        return true;
    }
    if (key == 'C') {
        if (CopyColorUnderPointer(overlay))
            ConfirmColorCopied(overlay);
        return true;
    }
    if (key == VK_RETURN) {
        if (overlay.adjusting) {
            Confirm(overlay);
            return true;
        }
        // Enter with nothing drawn takes the highlighted window. If nothing is highlighted either,
        // Confirm finds no selection and ends the loop unconfirmed; during a drag it takes the
        // rectangle as it stands.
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
    // The update region has to be fetched before BeginPaint, which validates the window and would
    // leave it empty. If the region cannot be created or read, kind is ERROR and the whole frame
    // is drawn, then copied within the paint rectangle.
    ScopedRegion area(CreateRectRgn(0, 0, 0, 0));
    const int kind = area ? GetUpdateRgn(window, area.Get(), FALSE) : ERROR;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (kind == ERROR) {
        PaintOverlayFrame(overlay);
        const RECT& box = paint.rcPaint;
        BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
               overlay.backBuffer.dc, box.left, box.top, SRCCOPY);
    } else if (kind != NULLREGION) {
        PaintOverlayFrame(overlay, area.Get());
        // Rectangle by rectangle: the thin edges of a large selection must not cost its inside.
        const DWORD bytes = GetRegionData(area.Get(), 0, nullptr);
        // The first GetRegionData call, without a buffer, returns the size needed. The second one
        // fills the buffer with a header followed by the rectangles.
        std::vector<std::uint8_t> data(bytes);
        auto* region = reinterpret_cast<RGNDATA*>(data.data());
        if (bytes != 0 && GetRegionData(area.Get(), bytes, region) == bytes) {
            const auto* rects = reinterpret_cast<const RECT*>(region->Buffer);
            for (DWORD i = 0; i < region->rdh.nCount; ++i) {
                const RECT& r = rects[i];
                // Source and target positions are equal because the update region is in client
                // coordinates, and those are the pixel coordinates of the back buffer.
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, overlay.backBuffer.dc,
                       r.left, r.top, SRCCOPY);
            }
        }
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK OverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE brings the pointer given to CreateWindowExW. Messages that arrive earlier find
    // no pointer and get the default handling. This message itself also goes on to DefWindowProcW,
    // whose answer lets the creation continue.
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
        case WM_LBUTTONDBLCLK:
            OnDoubleClick(*overlay, window, lParam);
            return 0;
        case WM_RBUTTONDOWN:
            Cancel(*overlay);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Keys the overlay does not use go to the default procedure, so system combinations
            // such as Alt+F4 keep working; closing that way reaches WM_DESTROY below.
            if (OnKeyDown(*overlay, wParam))
                return 0;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam == VK_MENU) {
                // Alt released: snapping again, and no menu mode for a window without a menu.
                overlay->altHeld = false;
                FollowPointer(*overlay, GetKeyState(VK_LBUTTON) < 0);
                return 0;
            }
            break;
        case WM_KILLFOCUS:
            // Once the focus is gone, the release of Alt is reported to another window. Without
            // this the flag would stay set and snapping would remain off after the user comes
            // back.
            overlay->altHeld = false;
            break;
        case WM_TIMER:
            if (wParam == kHintTimer) {
                // A window timer repeats until it is killed, and the confirmation should end just
                // once.
                KillTimer(window, kHintTimer);
                overlay->colorCopied = false;
                InvalidateOverlayChanges(*overlay);
                return 0;
            }
            break;
        case WM_SETCURSOR: {
            if (LOWORD(lParam) != HTCLIENT)
                break;
            // The bar is tested before the selection's parts, the same order a press uses, so the
            // cursor announces what a click would do.
            const bool onBar =
                overlay->adjusting && overlay->grabbed == SelectionPart::None &&
                BarButtonAt(MeasureSelectionBar(*overlay), {overlay->mouse.x, overlay->mouse.y}) !=
                    BarButton::None;
            const SelectionPart part = overlay->grabbed != SelectionPart::None
                                           ? overlay->grabbed
                                           : PartUnderPointer(*overlay);
            SetCursor(LoadCursorW(nullptr, onBar ? IDC_HAND : CursorFor(part)));
            // TRUE ends the handling of the message. Passing it on would let the default procedure
            // put the class cursor back.
            return TRUE;
        }
        case WM_ERASEBKGND:
            // Claims the background is erased. WM_PAINT copies finished pixels over the invalid
            // area, so erasing first would only make it flicker.
            return 1;
        case WM_PAINT:
            OnPaint(*overlay, window);
            return 0;
        case WM_DESTROY:
            // Ends the modal loop when the window goes away by another route than Confirm or
            // Cancel. The result is left alone, so it is still unconfirmed unless Confirm had set
            // it.
            overlay->running = false;
            return 0;
        case WM_NCDESTROY:
            // The window does not own the RegionOverlay. Clearing the pointer sends any later
            // message to the default procedure.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Called for every overlay opened, so a class left from an earlier one counts as success.
// CS_DBLCLKS is what makes OnDoubleClick reachable. The error code is read only after a failed
// registration.
bool RegisterOverlayClass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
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
    // The old font may be deleted only while no DC has it selected. Layout helpers call each other
    // with the font selected, as LayOutHint does with MeasureSelectionBar, and that works because
    // the font depends on overlay.mouse alone: with an unmoved pointer the inner call returns the
    // same handle.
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
    // The right and bottom edges are exclusive, as FillRect leaves them out: 10 to 14 fills four
    // pixels.
    const RECT box = {left, top, right, bottom};
    FillRect(dc, &box, brush.Get());
}

void OutlineBox(HDC dc, int left, int top, int right, int bottom, int width, COLORREF color) {
    // The order of declaration matters. The scoped objects end in reverse, so the old brush and
    // pen are back in the DC before the new pen is deleted. The hollow brush keeps Rectangle from
    // painting over the inside.
    ScopedPen pen(CreatePen(PS_SOLID, width, color));
    ScopedSelection penSelection(dc, pen.Get());
    ScopedSelection brushSelection(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, left, top, right, bottom);
}

// One rectangle serves both images, because the back buffer has the size of the frozen screen. A
// clip region set on the back buffer limits this copy too.
void CopyUndimmed(const RegionOverlay& overlay, const RECT& area) {
    BitBlt(overlay.backBuffer.dc, area.left, area.top, area.right - area.left,
           area.bottom - area.top, overlay.screen->dc, area.left, area.top, SRCCOPY);
}

// Computed by one function for both measuring and painting, so the area invalidated for the
// read-out and the area it is drawn in cannot drift apart.
struct ReadoutLayout {
    ReadoutColor color;
    std::wstring text;
    PixelPoint at;
    int boxWidth = 0;
    int boxHeight = 0;
    MagnifierLayout magnifier;
};

// The read-out's text and the magnifier with the read-out's box beside it for the pointer; the
// text also goes to overlay.readout.
ReadoutLayout LayOutReadout(RegionOverlay& overlay) {
    ReadoutLayout layout;
    layout.color = ReadoutColorOf(overlay.screen->ColorAt(overlay.mouse.x, overlay.mouse.y));
    // The text shows the position in screen coordinates, while the colour is looked up in client
    // coordinates, which index the frozen image.
    const POINT screenPoint = ToScreen(overlay, overlay.mouse);
    FormatReadout(overlay.readout, sizeof(overlay.readout), {screenPoint.x, screenPoint.y},
                  layout.color);
    layout.text = WideLabel(overlay.readout);
    HDC dc = overlay.backBuffer.dc;
    ScopedSelection font(dc, LabelFont(overlay));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, layout.text.c_str(), static_cast<int>(layout.text.size()), &extent);
    // The text starts 34 pixels from the left, behind the swatch, which leaves 6 pixels on the
    // right. A text 100 wide and 15 high gives a box of 140 by 34, since 15 + 12 = 27 is below the
    // minimum.
    layout.boxWidth = extent.cx + 40;
    // Tall enough for the 22-pixel colour swatch under a small font too.
    layout.boxHeight = std::max(static_cast<int>(extent.cy) + 12, 34);
    layout.magnifier =
        PlaceMagnifier({overlay.mouse.x, overlay.mouse.y}, ClientWidth(overlay),
                       ClientHeight(overlay), DpiAt(overlay, overlay.mouse), layout.boxWidth,
                       layout.boxHeight);
    layout.at = {layout.magnifier.readout.left, layout.magnifier.readout.top};
    return layout;
}

struct HintLayout {
    std::wstring text;
    PixelRect box;  // empty when nothing leaves room for it
};

// The hint's text (or the confirmation of a copied colour) and where it keeps clear of the
// selection, its bar and the pointer, on the monitor under the pointer.
HintLayout LayOutHint(RegionOverlay& overlay) {
    HintLayout layout;
    layout.text = kOverlayHint;
    if (overlay.colorCopied) {
        char hex[16];
        FormatHexColor(hex, sizeof(hex), overlay.copiedColor);
        layout.text = std::wstring(kColorCopiedPrefix) + WideLabel(hex);
    }
    HDC dc = overlay.backBuffer.dc;
    ScopedSelection font(dc, LabelFont(overlay));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, layout.text.c_str(), static_cast<int>(layout.text.size()), &extent);
    const int dpi = DpiAt(overlay, overlay.mouse);
    // Keeps 32 pixels at 96 DPI free on every side of the pointer, which is 48 at 144 DPI.
    const int reach = MulDivRounded(32, dpi > 0 ? dpi : 96, 96);
    // Room for exactly the three obstacles added below: the pointer, the selection with its
    // handles, and the bar. Another obstacle needs a larger array.
    PixelRect avoid[3];
    std::size_t count = 0;
    avoid[count++] = {overlay.mouse.x - reach, overlay.mouse.y - reach, overlay.mouse.x + reach,
                      overlay.mouse.y + reach};
    if (overlay.selecting && !IsEmptyRect(ToPixelRect(overlay.selection))) {
        avoid[count++] = Inflate(ToPixelRect(overlay.selection), HandleHalfSize(dpi) + 3);
        if (overlay.adjusting)
            avoid[count++] = MeasureSelectionBar(overlay).bar;
    }
    // The text is centred in its box, so the added 24 and 10 become 12 pixels on the left and
    // right and 5 above and below.
    layout.box = PlaceHint(extent.cx + 24, extent.cy + 10, MonitorAreaAt(overlay, overlay.mouse),
                           avoid, count, dpi);
    return layout;
}

struct SizeLabelLayout {
    std::wstring text;
    SizeLabelPlacement place;
    SIZE extent = {};
};

// The placement depends on the selection alone. The extent is measured for MeasureFrameAreas,
// which needs to know how far the drawn text reaches.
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
    // Rectangle leaves out its right and bottom edge, so the pen's path runs just outside the
    // selection: for 100 to 200 it follows x = 99 and x = 200.
    OutlineBox(dc, area.left - 1, area.top - 1, area.right + 1, area.bottom + 1, 2,
               kSelectionColor);
    if (overlay.adjusting) {
        // The bar shows the size; the handles show where to resize.
        const int half = HandleHalfSize(DpiAt(overlay, overlay.mouse));
        PixelPoint centers[kHandleCount];
        SelectionHandleCenters(ToPixelRect(area), centers);
        // Two squares make a white handle with a thin red rim. With half = 4 the outer one covers
        // 9 pixels and the inner one 7, both centred on c.
        for (const PixelPoint c : centers) {
            FillBox(dc, c.x - half, c.y - half, c.x + half + 1, c.y + half + 1, kSelectionColor);
            FillBox(dc, c.x - half + 1, c.y - half + 1, c.x + half, c.y + half, kHandleFill);
        }
        // The corner mark and the size label below belong to a rectangle still being drawn, so an
        // adjustable one stops here.
        return;
    }
    FillBox(dc, area.left - 4, area.top - 4, area.left + 4, area.top + 4, kSelectionColor);

    const SizeLabelLayout label = LayOutSizeLabel(overlay);
    const SizeLabelPlacement& place = label.place;
    const std::wstring& text = label.text;
    ScopedSelection font(dc, LabelFont(overlay));
    SetBkMode(dc, TRANSPARENT);
    // The black copy goes first, one pixel to the right, so that the white text lies on top and
    // stays readable on a bright picture.
    TextAt(dc, place.x + 1, place.shadowY, text, RGB(0, 0, 0));
    TextAt(dc, place.x, place.textY, text, RGB(255, 255, 255));
}

struct BarTexts {
    std::wstring size;
    SIZE sizeExtent = {};
    int buttonWidth = 0;
    int height = 0;
};

BarTexts MeasureBarTexts(RegionOverlay& overlay) {
    BarTexts texts;
    char size[64];
    FormatSelectionSize(size, sizeof(size), ToPixelRect(overlay.selection));
    texts.size = WideLabel(size);
    HDC dc = overlay.backBuffer.dc;
    ScopedSelection font(dc, LabelFont(overlay));
    GetTextExtentPoint32W(dc, texts.size.c_str(), static_cast<int>(texts.size.size()),
                          &texts.sizeExtent);
    texts.height = texts.sizeExtent.cy;
    for (const wchar_t* label : kBarButtonTexts) {
        SIZE extent = {};
        GetTextExtentPoint32W(dc, label, lstrlenW(label), &extent);
        // Every button gets the width of the widest label, and the bar the height of its tallest
        // text. Widths of 24, 24 and 30 give three buttons laid out for 30.
        texts.buttonWidth = std::max(texts.buttonWidth, static_cast<int>(extent.cx));
        texts.height = std::max(texts.height, static_cast<int>(extent.cy));
    }
    return texts;
}

SelectionBarLayout PlaceBar(RegionOverlay& overlay, const BarTexts& texts) {
    // The right and bottom edges are exclusive, so the last pixel inside the selection picks the
    // monitor. A selection ending at x = 1920 is judged at 1919; 1920 could already belong to the
    // monitor next to it.
    const POINT corner = {overlay.selection.right - 1, overlay.selection.bottom - 1};
    return PlaceSelectionBar(ToPixelRect(overlay.selection), texts.sizeExtent.cx,
                             texts.buttonWidth, texts.height, DpiAt(overlay, corner),
                             MonitorAreaAt(overlay, corner));
}

void CenteredText(HDC dc, const PixelRect& box, const wchar_t* text, COLORREF color) {
    // DrawTextW takes a rectangle it may write to, hence the copy. DT_VCENTER works only together
    // with DT_SINGLELINE, and DT_NOPREFIX shows an ampersand as it is.
    RECT rect = ToRect(box);
    SetTextColor(dc, color);
    DrawTextW(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintBar(RegionOverlay& overlay) {
    if (!overlay.adjusting || IsEmptyRect(ToPixelRect(overlay.selection)))
        return;
    HDC dc = overlay.backBuffer.dc;
    // The texts are measured once and handed to PlaceBar, because the size text is needed again
    // for drawing. MeasureSelectionBar takes the same two steps, so hit tests match the painted
    // buttons.
    const BarTexts texts = MeasureBarTexts(overlay);
    const SelectionBarLayout bar = PlaceBar(overlay, texts);
    const PixelRect& box = bar.bar;
    FillBox(dc, box.left, box.top, box.right, box.bottom, kReadoutFill);
    OutlineBox(dc, box.left, box.top, box.right, box.bottom, 1, kReadoutBorder);
    ScopedSelection font(dc, LabelFont(overlay));
    SetBkMode(dc, TRANSPARENT);
    CenteredText(dc, bar.sizeText, texts.size.c_str(), kReadoutText);
    for (int i = 0; i < kBarButtonCount; ++i) {
        const PixelRect& button = bar.buttons[i];
        // A line one pixel wide at the button's left edge, stopping 3 pixels short of its top and
        // bottom, separates it from what comes before.
        FillBox(dc, button.left, button.top + 3, button.left + 1, button.bottom - 3,
                kReadoutBorder);
        // Taking is what most picks end with: its text stands out.
        CenteredText(dc, button, kBarButtonTexts[i], i == 0 ? RGB(255, 120, 120) : kReadoutText);
    }
}

void PaintHint(RegionOverlay& overlay) {
    const HintLayout hint = LayOutHint(overlay);
    if (IsEmptyRect(hint.box))
        return;
    HDC dc = overlay.backBuffer.dc;
    const PixelRect& box = hint.box;
    FillBox(dc, box.left, box.top, box.right, box.bottom, kReadoutFill);
    OutlineBox(dc, box.left, box.top, box.right, box.bottom, 1, kReadoutBorder);
    ScopedSelection font(dc, LabelFont(overlay));
    SetBkMode(dc, TRANSPARENT);
    CenteredText(dc, box, hint.text.c_str(), kReadoutText);
}

void PaintMagnifier(RegionOverlay& overlay, const MagnifierLayout& layout) {
    HDC dc = overlay.backBuffer.dc;
    const PixelRect& box = layout.box;
    // GDI requires the brush origin to be set again after HALFTONE is chosen, or brushes may come
    // out misaligned.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, box.left, box.top, nullptr);
    // Near the edge of the screen the source is clipped and fills only part of the box, or none of
    // it. The black underneath shows where there is no picture.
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
    // LineTo leaves out its end point, so each arm of the cross covers 32 pixels, from 16 before
    // the centre to 15 after it.
    MoveToEx(dc, center.x - 16, center.y, nullptr);
    LineTo(dc, center.x + 16, center.y);
    MoveToEx(dc, center.x, center.y - 16, nullptr);
    LineTo(dc, center.x, center.y + 16);
}

void PaintReadout(RegionOverlay& overlay, const ReadoutLayout& layout) {
    HDC dc = overlay.backBuffer.dc;
    const ReadoutColor& color = layout.color;
    const std::wstring& text = layout.text;
    const PixelPoint at = layout.at;
    const int boxWidth = layout.boxWidth;
    const int boxHeight = layout.boxHeight;
    ScopedSelection font(dc, LabelFont(overlay));
    FillBox(dc, at.x, at.y, at.x + boxWidth, at.y + boxHeight, kReadoutFill);
    OutlineBox(dc, at.x, at.y, at.x + boxWidth, at.y + boxHeight, 1, kReadoutBorder);
    // A 22-pixel square, 6 pixels from the box's left and top edges; the minimum height of 34
    // leaves 6 below it as well.
    FillBox(dc, at.x + 6, at.y + 6, at.x + 28, at.y + 28, RGB(color.red, color.green, color.blue));
    SetBkMode(dc, TRANSPARENT);
    TextAt(dc, at.x + 35, at.y + 7, text, RGB(0, 0, 0));
    TextAt(dc, at.x + 34, at.y + 6, text, kReadoutText);
}

}  // namespace

void RegionOverlay::Reset() {
    // Has to come before the fields are cleared, while the font handle is still known. The window
    // handle is merely forgotten here; CloseRegionOverlay is what destroys the window.
    // repaintEverything is left as it is, so a caller can set it before opening the overlay.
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
    adjusting = false;
    grabbed = SelectionPart::None;
    grabStart = {};
    grabRect = {};
    keptSelection = {};
    keepingSelection = false;
    pressedButton = BarButton::None;
    colorCopied = false;
    copiedColor = 0;
    altHeld = false;
    result = {};
    labelFontDpi = 0;
    readout[0] = 0;
}

void RegionOverlay::Release() {
    if (labelFont != nullptr)
        DeleteObject(labelFont);
    // Nulling the handle makes a second call harmless for the font. The destructor runs this after
    // CloseRegionOverlay has already given both images back, so Give has to accept an image it was
    // given before.
    labelFont = nullptr;
    labelFontDpi = 0;
    // Both are screen-sized: the next capture or overlay takes them again.
    FullSizeImages().Give(backBuffer);
    FullSizeImages().Give(dimmedScreen);
}

void UpdateHover(RegionOverlay& overlay, POINT clientPoint) {
    // Cleared first, so that every early return below means that nothing is highlighted.
    overlay.hoverValid = false;
    overlay.hoverRect = {};
    overlay.hoverWindow = nullptr;
    if (overlay.screen == nullptr)
        return;
    HoverSearch search = {&overlay, ToScreen(overlay, clientPoint), nullptr};
    EnumWindows(FindWindowUnderPoint, reinterpret_cast<LPARAM>(&search));
    // The window belongs to another program and can change after the search, so its class and
    // visibility are checked again.
    if (search.found == nullptr || IsExcludedClass(search.found) ||
        !IsWindowVisible(search.found)) {
        return;
    }
    RECT frame;
    // The search tested the window rectangle, but what gets highlighted and taken is the frame
    // reported here.
    if (!GetWindowBounds(search.found, &frame))
        return;
    PixelRect client = {frame.left - overlay.screenRect.left, frame.top - overlay.screenRect.top,
                        frame.right - overlay.screenRect.left,
                        frame.bottom - overlay.screenRect.top};
    // A window may reach beyond the captured area: a left edge at client x -8 is cut to 0. The
    // hover fields are set only after this has succeeded.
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
    // A failure can leave one of the images already taken. OpenRegionOverlay cleans that up
    // through Release, and another caller has to do the same.
    if (!pool.Take(screen->width, screen->height, overlay.backBuffer) ||
        !pool.Take(screen->width, screen->height, overlay.dimmedScreen) || !dimPixel.Create(1, 1)) {
        return false;
    }
    dimPixel.bits[3] = 128;  // bytes 0, 0, 0, 128: black at half alpha
    HDC dc = overlay.dimmedScreen.dc;
    BitBlt(dc, 0, 0, screen->width, screen->height, screen->dc, 0, 0, SRCCOPY);
    // Black at alpha 128, premultiplied: every pixel becomes its colour x 127 / 255.
    const BLENDFUNCTION dim = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Stretches the single black pixel over the whole image. The constant alpha of 255 leaves the
    // strength to the pixel's own alpha, so a channel of 200 ends near 100.
    AlphaBlend(dc, 0, 0, screen->width, screen->height, dimPixel.dc, 0, 0, 1, 1, dim);
    // GDI may hold drawing calls back in a batch. Flushing makes sure the pixels are finished
    // before the memory is read directly.
    GdiFlush();
    return true;
}

OverlayFrameAreas MeasureFrameAreas(RegionOverlay& overlay) {
    // Lists where elements are drawn, so that two states can be compared. An element painted
    // outside its area here would leave stale pixels behind when it moves.
    OverlayFrameAreas areas;
    if (overlay.screen == nullptr || !overlay.backBuffer.IsValid())
        return areas;
    const PixelRect selection = ToPixelRect(overlay.selection);
    if (overlay.selecting && !IsEmptyRect(selection) && overlay.adjusting) {
        areas.hasUndimmed = true;
        areas.undimmed = selection;
        // The outline with the handles centred on it.
        const int half = HandleHalfSize(DpiAt(overlay, overlay.mouse));
        // The handles reach half pixels to both sides of the edge, so the bands extend two more
        // than that inward and outward.
        OutlineBands(selection, half + 2, half + 2, areas.frame);
        const BarTexts texts = MeasureBarTexts(overlay);
        areas.bar = Inflate(PlaceBar(overlay, texts).bar, 1);
        // Width and height packed into one number, 800 x 600 as 800 in the upper half and 600 in
        // the lower. It tells that the size text changed even when the bar itself stayed in place.
        areas.barText = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                             selection.right - selection.left))
                         << 32) |
                        static_cast<std::uint32_t>(selection.bottom - selection.top);
    } else if (overlay.selecting && !IsEmptyRect(selection)) {
        areas.hasUndimmed = true;
        areas.undimmed = selection;
        // A 2-pixel pen centred on a path one pixel outside the selection.
        OutlineBands(selection, 2, 4, areas.frame);
        areas.corner = Inflate(
            {selection.left - 4, selection.top - 4, selection.left + 4, selection.top + 4}, 1);
        const SizeLabelLayout label = LayOutSizeLabel(overlay);
        // The text and its shadow are drawn at different heights, so the area runs from the higher
        // top to the lower bottom.
        const int top = std::min(label.place.textY, label.place.shadowY);
        const int bottom = std::max(label.place.textY, label.place.shadowY) + label.extent.cy;
        // Room for the shadow's extra pixel and for glyphs that overhang their advance.
        areas.label = Inflate({label.place.x, top, label.place.x + 1 + label.extent.cx, bottom}, 3);
    } else if (overlay.hoverValid && !overlay.dragging) {
        areas.hasUndimmed = true;
        areas.undimmed = ToPixelRect(overlay.hoverRect);
        OutlineBands(areas.undimmed, 2, 2, areas.frame);
    }
    const ReadoutLayout readout = LayOutReadout(overlay);
    areas.magnifier = Inflate(readout.magnifier.box, 2);
    areas.readout = Inflate(readout.magnifier.readout, 1);
    const HintLayout hint = LayOutHint(overlay);
    areas.hint = IsEmptyRect(hint.box) ? PixelRect{} : Inflate(hint.box, 1);
    // Bit 32 marks that a confirmation is shown. Without it, a copied black with value 0 would
    // look the same as the ordinary hint and the text would not be repainted.
    areas.hintText = overlay.colorCopied
                         ? (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(overlay.copiedColor)
                         : 0;
    return areas;
}

void InvalidateOverlayChanges(RegionOverlay& overlay) {
    if (overlay.window == nullptr)
        return;
    const OverlayFrameAreas next = MeasureFrameAreas(overlay);
    if (overlay.repaintEverything) {
        InvalidateRect(overlay.window, nullptr, FALSE);
    } else {
        // Windows adds each rectangle to the update region and delivers one WM_PAINT for them, so
        // several changes before a paint are not lost. That is also why shownAreas may move on at
        // once, without waiting for the paint.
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
    // Without an area the whole buffer is composed again. With one, only its bounding box is
    // copied from the dimmed image, and the clip region narrows that to the area's exact shape.
    RECT box = {0, 0, overlay.backBuffer.width, overlay.backBuffer.height};
    if (area != nullptr) {
        // Everything below lands only inside the area; GDI clips each call.
        SelectClipRgn(dc, area);
        GetRgnBox(area, &box);
    }
    // The dimming is the same for every frame, so it was done once; a frame starts as a copy.
    BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
           overlay.dimmedScreen.dc, box.left, box.top, SRCCOPY);
    // Later elements cover earlier ones: first the selection or the highlighted window, then the
    // bar, the hint, the magnifier and the read-out on top.
    if (overlay.selecting) {
        PaintSelection(overlay);
    } else if (overlay.hoverValid && !overlay.dragging) {
        CopyUndimmed(overlay, overlay.hoverRect);
        const RECT& frame = overlay.hoverRect;
        OutlineBox(dc, frame.left, frame.top, frame.right, frame.bottom, 1, kHoverFrame);
    }
    PaintBar(overlay);
    PaintHint(overlay);
    const ReadoutLayout readout = LayOutReadout(overlay);
    PaintMagnifier(overlay, readout.magnifier);
    PaintReadout(overlay, readout);
    GdiFlush();
    // The back buffer's DC lives on after this call. A clip region left in it would cut off the
    // next frame.
    if (area != nullptr)
        SelectClipRgn(dc, nullptr);
}

bool OpenRegionOverlay(RegionOverlay& overlay, HWND owner, const PixelImage& screen,
                       const RECT& screenRect) {
    overlay.Reset();
    if (!screen.IsValid())
        return false;
    // Only the address is kept, so the capture has to stay alive and unchanged until
    // CloseRegionOverlay drops the pointer.
    overlay.screen = &screen;
    overlay.screenRect = screenRect;
    overlay.owner = owner;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;

    // Used before a window exists, so there is nothing to destroy. Dropping the screen pointer
    // also makes the painting and measuring functions return early for this overlay.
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
    // Set before the window is created, so that a WM_DESTROY handled from then on can clear it and
    // is not overruled afterwards.
    overlay.running = true;
    // No mouse message has come yet, so the middle of the screen stands in for the pointer and
    // decides the DPI, the magnifier's place and the hint's monitor until the first move.
    overlay.mouse = overlay.dragStart = {width / 2, height / 2};
    // The window's first paint covers everything; later ones only what changed since.
    overlay.shownAreas = MeasureFrameAreas(overlay);
    // Created without WS_VISIBLE and shown by SetWindowPos below. Messages sent during creation
    // already reach the handlers, while overlay.window is still null; InvalidateOverlayChanges
    // does nothing in that state.
    overlay.window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kRegionOverlayClass, L"选区",
                                     WS_POPUP, screenRect.left, screenRect.top, width, height,
                                     owner, nullptr, GetModuleHandleW(nullptr), &overlay);
    if (overlay.window == nullptr)
        return fail();
    SetWindowPos(overlay.window, HWND_TOPMOST, screenRect.left, screenRect.top, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The window was shown without activation, so the foreground and the focus are requested
    // separately. Escape, Enter and the arrows arrive only with the focus.
    SetForegroundWindow(overlay.window);
    SetFocus(overlay.window);
    return true;
}

SelectionBarLayout MeasureSelectionBar(RegionOverlay& overlay) {
    if (overlay.screen == nullptr || !overlay.backBuffer.IsValid())
        return {};
    return PlaceBar(overlay, MeasureBarTexts(overlay));
}

bool CopyColorUnderPointer(RegionOverlay& overlay) {
    if (overlay.screen == nullptr)
        return false;
    char hex[16];
    if (FormatHexColor(hex, sizeof(hex), overlay.screen->ColorAt(overlay.mouse.x,
                                                                 overlay.mouse.y)) < 0) {
        return false;
    }
    const std::wstring text = WideLabel(hex);
    // The clipboard format needs the terminating zero, so it is counted in: seven characters such
    // as #40C8FF take 16 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard accepts only movable memory, which has to be locked for writing and unlocked
    // again before it is handed over.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    } else {
        GlobalFree(memory);
        return false;
    }
    // Fails while another program has the clipboard open. The memory is still ours then and has to
    // be freed, and the hint will not claim a copy.
    if (!OpenClipboard(overlay.window)) {
        GlobalFree(memory);
        return false;
    }
    // Required before setting data, as it makes the overlay's window the owner. From here the
    // previous content is gone, even if the new text is then refused.
    EmptyClipboard();
    // The clipboard owns the memory once it took it; only a refusal leaves it with us.
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!placed)
        GlobalFree(memory);
    CloseClipboard();
    return placed;
}

void CloseRegionOverlay(RegionOverlay& overlay) {
    overlay.running = false;
    if (overlay.window != nullptr)
        KillTimer(overlay.window, kHintTimer);
    // DestroyWindow sends its final messages to OverlayProc before it returns, so the window goes
    // first, while the images and the screen pointer it may use still exist.
    if (overlay.window != nullptr)
        DestroyWindow(overlay.window);
    overlay.window = nullptr;
    // The images go back at once because they are as large as the screen. The small label font
    // stays until the next Reset or the destructor, and the result stays for the caller to read.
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
        // Zero means WM_QUIT and a negative value an error; both leave the loop with the result
        // still unconfirmed.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseRegionOverlay(overlay);
    // Read after closing, which leaves the overlay's result untouched. Without a confirmation the
    // caller keeps the empty result set at the start.
    if (overlay.result.confirmed)
        *result = overlay.result;
    return overlay.result.confirmed;
}

}  // namespace Glimtak
