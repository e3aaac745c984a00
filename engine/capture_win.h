#pragma once
// The engine's current capture and the capture workflow behind the "capture" command.

#include <string>

#include "engine/engine_state.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// The last successful capture, empty when there is none. Only under Engine().imageLock.
PixelImage& CurrentImage();

// Writes the current capture's preview (at most 1400 x 900) into the preview folder and keeps its
// path. Caller holds imageLock.
bool WritePreview(EngineState& state);

// Hides the host window, counts down, captures by mode (0 full screen, 1 active window,
// 2 region), shows the host window again on every path, and keeps the result with its preview.
// On false, failure says why. Caller holds engineLock.
bool CaptureNow(EngineState& state, int mode, bool drawPointer, int delaySeconds,
                std::string& failure);

}  // namespace Glimtak
