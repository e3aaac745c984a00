/*
 * Turns hotkey text into modifier bits and a key code, checks the result against the rules for
 * global hotkeys, and turns combinations back into one canonical spelling. ReadHotkey splits the
 * text at "+", classifies each part as modifier or key, and applies the rules only once the whole
 * combination is known. HotkeyText is the reverse direction and also supplies the combination
 * quoted in refusals. A null problem marks success, including for empty text, which yields a zero
 * combination.
 */
#include "engine/hotkey_combo.h"

#include <cstddef>

namespace Glimtak {
namespace {

struct KeyName {
    std::string_view name;  // the canonical spelling
    unsigned key;
};

// Named keys beyond letters, digits, F1-F24 and Num0-Num9, which are computed.
constexpr KeyName kNamedKeys[] = {
    {"Space", 0x20},       {"Enter", 0x0D},  {"Tab", 0x09},  {"Backspace", 0x08}, {"Escape", 0x1B},
    {"Insert", 0x2D},      {"Delete", 0x2E}, {"Home", 0x24}, {"End", 0x23},       {"PageUp", 0x21},
    {"PageDown", 0x22},    {"Left", 0x25},   {"Up", 0x26},   {"Right", 0x27},     {"Down", 0x28},
    {"PrintScreen", 0x2C}, {"Pause", 0x13},  {"-", 0xBD},    {"=", 0xBB},         {"[", 0xDB},
    {"]", 0xDD},           {";", 0xBA},      {"'", 0xDE},    {",", 0xBC},         {".", 0xBE},
    {"/", 0xBF},           {"\\", 0xDC},     {"`", 0xC0},
};

// Accepted when reading but never written: KeyText searches only kNamedKeys, so "Esc" comes back
// as "Escape".
constexpr KeyName kAliases[] = {
    {"Esc", 0x1B}, {"Return", 0x0D}, {"Del", 0x2E}, {"Ins", 0x2D}, {"PgUp", 0x21}, {"PgDn", 0x22},
};

constexpr std::size_t kLongestHotkeyText = 64;
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF12 = 0x7B;
constexpr unsigned kF24 = 0x87;
constexpr unsigned kNum0 = 0x60;

// Matched on exactly these modifiers, so adding another one to a listed combination makes it a
// different, unlisted one.
struct Reserved {
    unsigned modifiers;
    unsigned key;
};

// Combinations the system handles before any program sees them, or that every user relies on.
constexpr Reserved kReserved[] = {
    {kHotkeyCtrl | kHotkeyAlt, 0x2E},    // Ctrl+Alt+Delete
    {kHotkeyCtrl | kHotkeyShift, 0x1B},  // Ctrl+Shift+Escape
    {kHotkeyCtrl, 0x1B},                 // Ctrl+Escape
    {kHotkeyAlt, 0x09},                  // Alt+Tab
    {kHotkeyAlt | kHotkeyShift, 0x09},   // Alt+Shift+Tab
    {kHotkeyAlt, 0x1B},                  // Alt+Escape
    {kHotkeyAlt, 0x73},                  // Alt+F4
    {kHotkeyWin, 'L'},                   // Win+L
};

// Folds ASCII letters only, independent of locale; other bytes, such as those of UTF-8 sequences,
// must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Returns 0 for anything that is not a modifier, which ReadHotkey takes as the cue to try the part
// as a key.
unsigned ModifierBit(std::string_view part) {
    if (SameName(part, "Ctrl") || SameName(part, "Control"))
        return kHotkeyCtrl;
    if (SameName(part, "Alt"))
        return kHotkeyAlt;
    if (SameName(part, "Shift"))
        return kHotkeyShift;
    if (SameName(part, "Win"))
        return kHotkeyWin;
    return 0;
}

// A number from 1 to max written with one or two digits and no leading zero, or 0.
unsigned SmallNumber(std::string_view digits, unsigned max) {
    // Refusing a leading zero leaves one spelling per number: "F5" is read, "F05" and "F0" are
    // not.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0')
        return 0;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max ? value : 0;
}

// Returns 0 for an unknown name, which is unambiguous because no key here has code 0. The computed
// ranges are tried before the tables: "f5" gives 0x70 + 5 - 1 = 0x74 and "num7" gives 0x67.
unsigned KeyCode(std::string_view part) {
    if (part.size() == 1) {
        const char c = part[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<unsigned>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return static_cast<unsigned>(c);
    }
    // The length test leaves a lone "F" to be the letter key handled above.
    if (part.size() >= 2 && Lower(part[0]) == 'f') {
        if (const unsigned n = SmallNumber(part.substr(1), 24))
            return kF1 + n - 1;
    }
    if (part.size() == 4 && SameName(part.substr(0, 3), "Num") && part[3] >= '0' && part[3] <= '9')
        return kNum0 + static_cast<unsigned>(part[3] - '0');
    for (const KeyName& named : kNamedKeys) {
        if (SameName(part, named.name))
            return named.key;
    }
    for (const KeyName& alias : kAliases) {
        if (SameName(part, alias.name))
            return alias.key;
    }
    return 0;
}

// The inverse of KeyCode for every key that it can return; other codes give an empty text.
std::string KeyText(unsigned key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= kF1 && key <= kF24)
        return "F" + std::to_string(key - kF1 + 1);
    if (key >= kNum0 && key <= kNum0 + 9)
        return "Num" + std::to_string(key - kNum0);
    for (const KeyName& named : kNamedKeys) {
        if (named.key == key)
            return std::string(named.name);
    }
    return {};
}

bool IsFunctionKey(unsigned key) {
    return key >= kF1 && key <= kF24;
}

// Keys that put text into a field: with Shift alone as the modifier they would swallow capitals
// and symbols in every program.
bool TypesText(unsigned key) {
    // The last two ranges cover the punctuation keys in kNamedKeys. Enter, Tab and the arrows are
    // left out, so they may be used with Shift alone.
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == 0x20 ||
           (key >= kNum0 && key <= kNum0 + 9) || (key >= 0xBA && key <= 0xC0) ||
           (key >= 0xDB && key <= 0xDE);
}

// The combination stays zero in a refusal, so callers must look at problem before they take it for
// "no hotkey".
HotkeyReading Refuse(const char* problem, std::string detail) {
    HotkeyReading reading;
    reading.problem = problem;
    reading.detail = std::move(detail);
    return reading;
}

}  // namespace

HotkeyReading ReadHotkey(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return {};
    // The longest valid text, "Ctrl+Alt+Shift+Win+PrintScreen", has 30 characters.
    if (text.size() > kLongestHotkeyText)
        return Refuse("快捷键写法过长", "");
    HotkeyCombo combo;
    std::size_t start = 0;
    // The limit includes the end of the text so that a trailing "+" yields an empty part and a
    // format refusal. "Ctrl+Alt+S" is cut with start at 0, 5 and 9; "Ctrl+" gives start 5, equal
    // to its size, where substr is still valid.
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
        const std::string_view part = Trim(text.substr(start, end - start));
        if (part.empty())
            return Refuse("快捷键格式不对，应写成 Ctrl+Alt+S 这样：", std::string(text));
        if (const unsigned bit = ModifierBit(part)) {
            // Repeating a modifier is harmless: "Ctrl+Ctrl+S" reads as Ctrl+S.
            combo.modifiers |= bit;
        } else if (const unsigned key = KeyCode(part)) {
            // A second key is refused even if it equals the first, as in "S+S".
            if (combo.key != 0)
                return Refuse("快捷键只能有一个主键：", std::string(text));
            combo.key = key;
        } else {
            return Refuse("无法识别的按键：", std::string(part));
        }
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    // With no key the combination text holds just the modifiers, so "alt+ctrl" is reported as
    // "Ctrl+Alt".
    if (combo.key == 0)
        return Refuse("快捷键还缺一个主键（如 S 或 F5）：", HotkeyText({combo.modifiers, 0}));
    const std::string canonical = HotkeyText(combo);
    // Applies with or without modifiers, and comes before the next rule because that one lets
    // function keys stand alone.
    if (combo.key == kF12)
        return Refuse("F12 留给调试器，不能用作全局快捷键：", canonical);
    if (combo.modifiers == 0 && !IsFunctionKey(combo.key))
        return Refuse("快捷键需要 Ctrl、Alt、Shift 或 Win 中至少一个（F1–F24 可单独使用）：",
                      canonical);
    // Compares for equality, so Shift together with another modifier passes: Ctrl+Shift+A is
    // accepted, Shift+A is not.
    if (combo.modifiers == kHotkeyShift && TypesText(combo.key))
        return Refuse("只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：", canonical);
    for (const Reserved& reserved : kReserved) {
        if (reserved.modifiers == combo.modifiers && reserved.key == combo.key)
            return Refuse("这个组合由系统保留：", canonical);
    }
    HotkeyReading reading;
    reading.combo = combo;
    return reading;
}

// The fixed order makes equal combinations give equal texts: "alt+ctrl+pgup" is read and written
// back as "Ctrl+Alt+PageUp".
std::string HotkeyText(const HotkeyCombo& combo) {
    std::string text;
    const auto add = [&text](std::string_view part) {
        if (!text.empty())
            text += '+';
        text += part;
    };
    if (combo.modifiers & kHotkeyCtrl)
        add("Ctrl");
    if (combo.modifiers & kHotkeyAlt)
        add("Alt");
    if (combo.modifiers & kHotkeyShift)
        add("Shift");
    if (combo.modifiers & kHotkeyWin)
        add("Win");
    if (combo.key != 0)
        add(KeyText(combo.key));
    return text;
}

std::string HotkeyProblemMessage(const HotkeyReading& reading) {
    return reading.problem == nullptr ? std::string() : reading.problem + reading.detail;
}

// Only one output is written: canonical keeps its old value on refusal and problem keeps its own
// on success. Empty text succeeds and sets canonical to empty.
bool CanonicalHotkey(std::string_view text, std::string& canonical, std::string& problem) {
    const HotkeyReading reading = ReadHotkey(text);
    if (reading.problem != nullptr) {
        problem = HotkeyProblemMessage(reading);
        return false;
    }
    canonical = HotkeyText(reading.combo);
    return true;
}

}  // namespace Glimtak
