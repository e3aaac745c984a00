#pragma once
// Filling a PixelImage from the screen: a rectangle of the virtual screen, the whole virtual
// screen, one top-level window, the active window; and drawing the mouse pointer into a capture.
// Coordinates are physical pixels of the virtual screen. Failures fill the ErrorText.

#include <windows.h>

#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// Large captures are copied in up to this many strips on as many threads (4 unless set; 1 is a
// single blit, as benchmarks compare).
void SetScreenCaptureStrips(unsigned strips);

// Copies rect (normalised when right < left or bottom < top) into image, re-created to its size.
bool CaptureScreenRect(const RECT& rect, PixelImage* image, ErrorText error);

bool CaptureVirtualScreen(PixelImage* image, ErrorText error);

// Copies the on-screen part of window. bounds (may be null) receives the window's frame before
// it is clipped to the virtual screen.
bool CaptureWindow(HWND window, PixelImage* image, RECT* bounds, ErrorText error);

// The foreground window when it is visible and not minimised, else the whole virtual screen
// (and bounds is left alone).
bool CaptureActiveWindow(PixelImage* image, RECT* bounds, ErrorText error);

void GetVirtualScreenRect(RECT* rect);

// The window's visible frame: the DWM extended frame bounds, else its window rectangle.
bool GetWindowBounds(HWND window, RECT* rect);

// Draws the current pointer into image, whose top-left pixel shows the screen point
// (origin.left, origin.top). True without drawing when the pointer is hidden.
bool DrawCursorInto(PixelImage& image, const RECT& origin);

}  // namespace Glimtak
