#pragma once
// The global hotkeys the user chose and the last region picked on the overlay, kept per user in
// the same store as the capture settings. A store written before hotkeys were configurable has
// none of these values and so means the defaults.

#include <string>

#include "engine/command_split.h"
#include "engine/hotkey_combo.h"

namespace Glimtak {

// A rectangle of the virtual screen in physical pixels; empty until a region has been picked.
struct ScreenRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ScreenRegion&) const = default;
};

struct HotkeySettings {
    // Canonical texts (HotkeyText); empty means none.
    std::string capture = kDefaultCaptureHotkey;
    std::string region = kDefaultRegionHotkey;  // captures lastRegion again
    ScreenRegion lastRegion;
};

// Stored values over the defaults: "CaptureHotkey" and "RegionHotkey" (REG_SZ; one that is not
// a valid hotkey today reads as absent) and "LastRegionLeft", "LastRegionTop", "LastRegionWidth",
// "LastRegionHeight" (REG_DWORD, all four or no region).
HotkeySettings ReadStoredHotkeySettings();

// The first call in the process reads the store; later calls return at once. Caller holds
// EngineLock. ForgetLoadedSettings makes the next call read again.
void LoadHotkeySettingsOnce(HotkeySettings& settings);
void ForgetLoadedHotkeySettings();

// Writes both hotkey texts; failures are skipped silently.
void StoreHotkeySettings(const HotkeySettings& settings);

// Writes the four region values.
void StoreLastRegion(const ScreenRegion& region);

// Applies "--hotkey" and "--regionHotkey" when present, in canonical form. A refused text, or the
// same combination for both, changes neither: the result is why (UTF-8), else empty.
std::string ApplyHotkeyOptions(const Tokens& tokens, HotkeySettings& settings);

}  // namespace Glimtak
