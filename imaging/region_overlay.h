#pragma once
// The region selection overlay: a top-most window over the whole virtual screen showing a frozen,
// dimmed capture, where the user clicks a window, drags a snapped rectangle or presses Enter on
// the highlighted window. A dragged rectangle stays on the overlay to be moved and resized (by
// its handles, inside it or by the arrow keys) until it is taken, copied or saved from its bar,
// by Enter, a double click, Ctrl+C or Ctrl+S. It runs its own modal loop on the calling thread.

#include <windows.h>

#include <cstdint>

#include "imaging/overlay_repaint.h"
#include "imaging/pixel_image.h"
#include "imaging/region_action.h"
#include "imaging/region_edit.h"

namespace Glimtak {

constexpr wchar_t kRegionOverlayClass[] = L"FramletSelectOverlay";

struct RegionResult {
    bool confirmed = false;
    RECT rect = {};  // screen coordinates
    RegionAction action = RegionAction::Take;
};

// The hint line shown on the overlay, and what it says for a moment after C copied a colour.
inline constexpr wchar_t kOverlayHint[] =
    L"拖动选择区域 · 方向键微调 · Enter 确定 · Esc 取消 · Alt 关闭吸附 · C 复制颜色";
inline constexpr wchar_t kColorCopiedPrefix[] = L"已复制颜色 ";

// The state of one selection, declared by the caller and reached from the window procedure.
// Client coordinates of the overlay are pixel coordinates of the frozen screen.
struct RegionOverlay {
    const PixelImage* screen = nullptr;  // the frozen virtual screen, read only
    RECT screenRect = {};
    HWND window = nullptr;
    HWND owner = nullptr;  // never highlighted
    bool running = false;
    bool dragging = false;   // left button went down here and is still down
    bool selecting = false;  // a selection rectangle exists
    POINT dragStart = {};
    POINT mouse = {};
    RECT selection = {};
    bool adjusting = false;  // the dragged selection waits, adjustable, to be taken
    SelectionPart grabbed = SelectionPart::None;  // what the pressed button moves
    POINT grabStart = {};
    RECT grabRect = {};              // the selection when it was grabbed
    RECT keptSelection = {};         // an adjusted selection a new press may yet give back
    bool keepingSelection = false;
    BarButton pressedButton = BarButton::None;
    bool altHeld = false;      // snapping is off while Alt is down
    bool colorCopied = false;  // the hint confirms the copied colour for a moment
    std::int32_t copiedColor = 0;
    bool hoverValid = false;
    HWND hoverWindow = nullptr;
    RECT hoverRect = {};  // visible frame, clipped to the client area
    HWND pressWindow = nullptr;
    RECT pressRect = {};
    RegionResult result;
    PixelImage backBuffer;
    PixelImage dimmedScreen;  // the frozen screen, dimmed once for every frame
    HFONT labelFont = nullptr;
    int labelFontDpi = 0;
    char readout[256] = {};
    OverlayFrameAreas shownAreas;    // what the window shows, to find what the next change touches
    bool repaintEverything = false;  // every change repaints the whole screen (for comparison)

    RegionOverlay() = default;
    ~RegionOverlay() { Release(); }
    RegionOverlay(const RegionOverlay&) = delete;
    RegionOverlay& operator=(const RegionOverlay&) = delete;

    // Back to the all-empty state (anything still held is released first).
    void Reset();
    // Deletes the label font and releases both images.
    void Release();
};

// Shows the overlay over screenRect with screen (its capture) and waits for the user. True only
// when a non-empty rectangle was confirmed; result then holds it in screen coordinates, else
// (false, all zero). False at once when the overlay cannot be shown.
bool SelectRegion(RegionOverlay& overlay, HWND owner, const PixelImage& screen,
                  const RECT& screenRect, RegionResult* result);

// Finds the window under a client point and highlights its visible frame, or nothing.
void UpdateHover(RegionOverlay& overlay, POINT clientPoint);

// Makes the back buffer and the dimmed copy of overlay.screen; again after the screen changed.
bool PrepareOverlayBuffers(RegionOverlay& overlay);

// Draws the frame for the current state into overlay.backBuffer: all of it, or only inside area.
void PaintOverlayFrame(RegionOverlay& overlay, HRGN area = nullptr);

// Where the current state draws its elements (text is measured in the label font).
OverlayFrameAreas MeasureFrameAreas(RegionOverlay& overlay);

// The selection bar for the current selection (measured in the label font).
SelectionBarLayout MeasureSelectionBar(RegionOverlay& overlay);

// Puts the colour under the pointer on the clipboard as "#RRGGBB" text; true when it is there.
bool CopyColorUnderPointer(RegionOverlay& overlay);

// After a change of state: marks what differs from the shown frame as needing paint.
void InvalidateOverlayChanges(RegionOverlay& overlay);

// The overlay window without its modal loop (SelectRegion uses these around its loop; the
// benchmark drives the window directly). Open fails, leaving nothing behind, when the buffers,
// the class or the window cannot be made.
bool OpenRegionOverlay(RegionOverlay& overlay, HWND owner, const PixelImage& screen,
                       const RECT& screenRect);
void CloseRegionOverlay(RegionOverlay& overlay);

}  // namespace Glimtak
