#pragma once
// Repeating the last region picked on the overlay: the same virtual-screen rectangle, captured
// again from the screen as it is now, without the overlay.

#include <windows.h>

#include <string>

#include "engine/engine_state.h"
#include "imaging/error_text.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// Keeps rect as the last region, in memory and in the store. Caller holds engineLock.
void RememberRegion(EngineState& state, const RECT& rect);

// Why the last region cannot be captured now (UTF-8), or null: there is none yet, or it no
// longer lies wholly on the screens (a monitor was removed or rearranged).
const char* LastRegionProblem(const ScreenRegion& region);

// Fills local with the region's pixels, the pointer drawn in when asked. On false, message says
// why (may be empty).
bool CaptureLastRegion(const ScreenRegion& region, bool drawPointer, PixelImage& local,
                       ErrorText message);

}  // namespace Glimtak
