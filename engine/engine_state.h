#pragma once
// The engine's process-wide state and the "settings" and "image" members that most replies carry.
// Lock order: engineLock, then imageLock; imageLock is never held while waiting for engineLock.

#include <mutex>
#include <string>

#include "engine/hotkey_settings.h"
#include "engine/snap_settings.h"

namespace Glimtak {

struct EngineState {
    // Serialises commands and guards settings. Timed, so that the host's close can give up on
    // a command that does not end rather than hang.
    std::timed_mutex engineLock;
    SnapSettings settings;
    HotkeySettings hotkeys;     // guarded by engineLock, loaded with the settings
    std::mutex imageLock;       // guards the current capture and the preview paths below
    std::string previewFolder;  // UTF-8; empty until a preview has been written
    std::string previewFile;    // UTF-8 full path of the last preview; empty after "clear"
};

EngineState& Engine();

// What replies report of the current capture. Takes imageLock. The capture itself is kept by the
// platform's capture code.
struct ImageSummary {
    bool has = false;
    int width = 0;
    int height = 0;
};
ImageSummary CurrentImageSummary(EngineState& state);

// "settings":{...},"image":{...} for the given state. Caller holds engineLock.
std::u16string StatePayload(EngineState& state);

// Frees the current capture and empties the preview file path; the preview folder stays.
// Takes imageLock.
void ForgetCurrentImage(EngineState& state);

}  // namespace Glimtak
