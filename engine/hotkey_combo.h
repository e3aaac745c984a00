#pragma once
// Global hotkey combinations as the user writes them ("Ctrl+Alt+S"): reading, the rules a
// combination must meet, and the one canonical text that is stored, replied and shown.

#include <string>
#include <string_view>

namespace Glimtak {

// The modifier bits, with the values RegisterHotKey takes.
inline constexpr unsigned kHotkeyAlt = 0x1;
inline constexpr unsigned kHotkeyCtrl = 0x2;
inline constexpr unsigned kHotkeyShift = 0x4;
inline constexpr unsigned kHotkeyWin = 0x8;

inline constexpr const char* kDefaultCaptureHotkey = "Ctrl+Alt+S";
inline constexpr const char* kDefaultRegionHotkey = "Ctrl+Alt+R";

struct HotkeyCombo {
    unsigned modifiers = 0;  // kHotkey* bits
    unsigned key = 0;        // virtual-key code; 0 means no hotkey at all
};

struct HotkeyReading {
    HotkeyCombo combo;
    const char* problem = nullptr;  // why the text cannot be a hotkey (UTF-8), or null
    std::string detail;             // the key name or combination the problem is about
};

// Reads "Ctrl+Alt+S" and the like: parts joined by "+", names in any letter case, modifiers in
// any order, exactly one key. Empty text (or only spaces) is no hotkey and is accepted. Refused:
// unknown names, no key or two keys, a key without a modifier (F1-F24 excepted), Shift alone
// before a key that types text, F12 (kept for debuggers) and combinations the system keeps.
HotkeyReading ReadHotkey(std::string_view text);

// "Ctrl+Alt+Shift+Win+Key" in that order; empty for no hotkey.
std::string HotkeyText(const HotkeyCombo& combo);

// The message for a refused text: the problem followed by what it is about.
std::string HotkeyProblemMessage(const HotkeyReading& reading);

// The canonical text of a valid text, or nothing (with problem set) for a refused one.
bool CanonicalHotkey(std::string_view text, std::string& canonical, std::string& problem);

}  // namespace Glimtak
