#pragma once
// The seven capture choices the engine persists per user.

#include <string>

#include "engine/command_split.h"
#include "imaging/output_path.h"

namespace Glimtak {

struct SnapSettings {
    int mode = 2;   // 0 full screen, 1 active window, 2 region
    int delay = 3;  // seconds of countdown, 0..60
    bool cursor = false;
    int format = 0;                                   // 0 PNG, 1 JPEG, 2 BMP
    int quality = 90;                                 // JPEG quality, 1..100
    std::string saveDir;                              // UTF-8; empty means the default folder
    std::string nameTemplate = kDefaultNameTemplate;  // UTF-8 file-name template, never empty
};

// Brings every number into its range and restores the default template when it is empty.
void ClampSettings(SnapSettings& settings);

// Reads every value that the store holds with the right type over the defaults, then clamps.
SnapSettings ReadStoredSettings();

// The first call in the process reads the store into settings; later calls return at once.
// Caller holds EngineLock.
void LoadSettingsOnce(SnapSettings& settings);

// Writes all seven values, changed or not. Failures are skipped silently.
void StoreSettings(const SnapSettings& settings);

// Applies the "settings" command's options that are present, in field order, then clamps.
void ApplySettingsOptions(const Tokens& tokens, SnapSettings& settings);

}  // namespace Glimtak
