#pragma once
// The engine's current capture and the capture workflow behind the "capture" command.

#include <string>

#include "engine/engine_state.h"
#include "imaging/pixel_image.h"

namespace Glimtak {

// The last successful capture, empty when there is none. Only under Engine().imageLock.
PixelImage& CurrentImage();

// The mode that captures the last region again, without the overlay.
inline constexpr int kRepeatRegionMode = 3;

// Writes the preview of a capture (the capture at its full size) into the preview folder, named
// in previewFolder, whole or not at all: preview.png is replaced only by a complete file. Takes no
// lock; the capture need not be the engine's yet.
bool WritePreview(const PixelImage& capture, std::string& previewFolder);

// image becomes the engine's current picture, its preview written first; on false (failure says
// why) the current picture and its preview are as they were. Caller holds engineLock, not
// imageLock.
bool MakeCurrentImage(EngineState& state, PixelImage& image, std::string& failure);

// Hides the host window, counts down, captures by mode (0 full screen, 1 active window,
// 2 region, kRepeatRegionMode), shows the host window again on every path, and keeps the result
// with its preview.
// On false, failure says why. Caller holds engineLock.
bool CaptureNow(EngineState& state, int mode, bool drawPointer, int delaySeconds,
                std::string& failure);

}  // namespace Glimtak
