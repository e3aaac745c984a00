// The hotkey texts the user may choose, and how they and the last region live in the store.

#include "engine/hotkey_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf_text.h"
#include "engine/settings_store.h"
#include "engine/snap_settings.h"

namespace Glimtak {
namespace {

TEST(HotkeyCombo, TextsAreReadIntoOneCanonicalFormOrRefusedWithTheReason) {
    // Modifiers come out in the order Ctrl, Alt, Shift, Win, however they were typed; blanks and
    // letter case do not matter, and other spellings such as CONTROL, esc or PgDn turn into one
    // name.
    const struct {
        const char* text;
        const char* canonical;  // null when refused
        // Once the combination has been read, the refusal quotes its canonical form, so
        // "Ctrl+Alt+Del" is reported as Ctrl+Alt+Delete. An unknown key is quoted alone, and a
        // malformed text as it was typed.
        const char* message;    // the whole refusal, when refused
    } cases[] = {
        {"Ctrl+Alt+S", "Ctrl+Alt+S", nullptr},
        {" alt + CONTROL + s ", "Ctrl+Alt+S", nullptr},
        {"Shift+Win+Ctrl+Alt+PrintScreen", "Ctrl+Alt+Shift+Win+PrintScreen", nullptr},
        {"F5", "F5", nullptr},
        {"f24", "F24", nullptr},
        {"Shift+F9", "Shift+F9", nullptr},
        {"Ctrl+Shift+7", "Ctrl+Shift+7", nullptr},
        {"Alt+num3", "Alt+Num3", nullptr},
        {"Ctrl+esc+Shift", nullptr, "这个组合由系统保留：Ctrl+Shift+Escape"},
        {"Ctrl+Alt+PgDn", "Ctrl+Alt+PageDown", nullptr},
        {"Ctrl+/", "Ctrl+/", nullptr},
        {"", "", nullptr},  // no hotkey
        {"   ", "", nullptr},
        {"Escape", nullptr,
         "快捷键需要 Ctrl、Alt、Shift 或 Win 中至少一个（F1–F24 可单独使用）：Escape"},
        {"S", nullptr, "快捷键需要 Ctrl、Alt、Shift 或 Win 中至少一个（F1–F24 可单独使用）：S"},
        {"Shift+A", nullptr, "只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：Shift+A"},
        {"Shift+Space", nullptr,
         "只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：Shift+Space"},
        {"Ctrl+Alt", nullptr, "快捷键还缺一个主键（如 S 或 F5）：Ctrl+Alt"},
        {"Ctrl+Alt+S+D", nullptr, "快捷键只能有一个主键：Ctrl+Alt+S+D"},
        {"Ctrl+Alt+Foo", nullptr, "无法识别的按键：Foo"},
        {"Ctrl+F25", nullptr, "无法识别的按键：F25"},
        {"Ctrl+F05", nullptr, "无法识别的按键：F05"},
        {"Ctrl++S", nullptr, "快捷键格式不对，应写成 Ctrl+Alt+S 这样：Ctrl++S"},
        {"Ctrl+Alt+", nullptr, "快捷键格式不对，应写成 Ctrl+Alt+S 这样：Ctrl+Alt+"},
        {"F12", nullptr, "F12 留给调试器，不能用作全局快捷键：F12"},
        {"Ctrl+Alt+Del", nullptr, "这个组合由系统保留：Ctrl+Alt+Delete"},
        {"Alt+F4", nullptr, "这个组合由系统保留：Alt+F4"},
        {"Alt+Tab", nullptr, "这个组合由系统保留：Alt+Tab"},
        {"Win+L", nullptr, "这个组合由系统保留：Win+L"},
        {"Ctrl+Alt+截", nullptr, "无法识别的按键：截"},
    };
    for (const auto& c : cases) {
        // The marker shows that a refusal does not touch the output, so a caller keeps the value
        // it had.
        std::string canonical = "unchanged";
        std::string problem;
        const bool ok = CanonicalHotkey(c.text, canonical, problem);
        EXPECT_EQ(ok, c.canonical != nullptr) << c.text;
        if (c.canonical != nullptr) {
            EXPECT_EQ(canonical, c.canonical) << c.text;
            // The canonical text reads back as itself.
            std::string again;
            EXPECT_TRUE(CanonicalHotkey(canonical, again, problem));
            EXPECT_EQ(again, canonical);
        } else {
            EXPECT_EQ(canonical, "unchanged") << c.text;
            EXPECT_EQ(problem, c.message) << c.text;
        }
    }
    std::string canonical;
    std::string problem;
    // The reason for an overlong text does not quote it, which keeps 100000 characters out of the
    // message.
    EXPECT_FALSE(CanonicalHotkey("Ctrl+" + std::string(100000, 'A'), canonical, problem));
    EXPECT_EQ(problem, "快捷键写法过长");
}

TEST(HotkeyCombo, ModifierBitsAndKeysAreWhatTheSystemTakes) {
    const HotkeyCombo combo = ReadHotkey("Ctrl+Alt+Shift+Win+F1").combo;
    // These are the modifier bits of RegisterHotKey, in the order of the text: Ctrl, Alt, Shift,
    // Win.
    EXPECT_EQ(combo.modifiers, 0x2u | 0x1u | 0x4u | 0x8u);
    EXPECT_EQ(combo.key, 0x70u);
    // A letter's virtual-key code is its upper-case ASCII value, so a typed "s" has to be raised
    // to 'S' first.
    EXPECT_EQ(ReadHotkey("Ctrl+Alt+s").combo.key, static_cast<unsigned>('S'));
    // The keypad zero has its own code, apart from the 0x30 of the digit row.
    EXPECT_EQ(ReadHotkey("Ctrl+Alt+Num0").combo.key, 0x60u);
    // Only the plus sign separates parts, so a minus can be the key itself.
    EXPECT_EQ(ReadHotkey("Ctrl+-").combo.key, 0xBDu);
}

TEST(HotkeySettings, OptionsApplyBothOrNeither) {
    // The clash check has to look at the final pair: in the swap row, taking the options one at a
    // time would fail on the first, as Ctrl+Alt+R is still the region's. Two empty texts are equal
    // but do not clash.
    const struct {
        Tokens tokens;
        const char* capture;
        const char* region;
        // Empty when the options were applied. The row with Ctrl+Alt+X and Q has one usable option
        // and still leaves both defaults, so nothing may be assigned before both are checked. The
        // ending in brackets tells which hotkey was refused.
        const char* problem;
    } cases[] = {
        {{u"--ui", u"settings", u"--hotkey", u"ctrl+shift+x"}, "Ctrl+Shift+X", "Ctrl+Alt+R", ""},
        {{u"--ui", u"settings", u"--regionHotkey", u""}, "Ctrl+Alt+S", "", ""},
        {{u"--ui", u"settings", u"--hotkey", u"", u"--regionHotkey", u""}, "", "", ""},
        // The two may trade places in one command.
        {{u"--ui", u"settings", u"--hotkey", u"Ctrl+Alt+R", u"--regionHotkey", u"Ctrl+Alt+S"},
         "Ctrl+Alt+R",
         "Ctrl+Alt+S",
         ""},
        {{u"--ui", u"settings", u"--hotkey", u"Ctrl+Alt+X", u"--regionHotkey", u"Q"},
         "Ctrl+Alt+S",
         "Ctrl+Alt+R",
         "快捷键需要 Ctrl、Alt、Shift 或 Win 中至少一个（F1–F24 可单独使用）：Q（重复选区快捷键）"},
        {{u"--ui", u"settings", u"--hotkey", u"Ctrl+Alt+R"},
         "Ctrl+Alt+S",
         "Ctrl+Alt+R",
         "截图和重复选区不能用同一个快捷键：Ctrl+Alt+R"},
        {{u"--ui", u"settings", u"--mode", u"1"}, "Ctrl+Alt+S", "Ctrl+Alt+R", ""},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that a row starts from the defaults and not from the
        // previous row's result.
        HotkeySettings settings;
        EXPECT_EQ(ApplyHotkeyOptions(c.tokens, settings), c.problem);
        EXPECT_EQ(settings.capture, c.capture);
        EXPECT_EQ(settings.region, c.region);
    }
}

TEST(HotkeySettings, StoredValuesReadBackAndAnOlderStoreMeansTheDefaults) {
    // Values left from earlier would be read as the user's choice, so the store is emptied here
    // and again at the end.
    ClearStoredSettings();
    // What a version without configurable hotkeys stored.
    StoreSettings(SnapSettings{});
    HotkeySettings read = ReadStoredHotkeySettings();
    EXPECT_EQ(read.capture, "Ctrl+Alt+S");
    EXPECT_EQ(read.region, "Ctrl+Alt+R");
    EXPECT_TRUE(read.lastRegion.Empty());

    HotkeySettings chosen;
    chosen.capture = "Ctrl+Shift+F7";
    // An empty text that was stored means no hotkey, while a value that is absent means the
    // default, so the two must stay distinguishable in the store.
    chosen.region = "";
    StoreHotkeySettings(chosen);
    // The first two numbers are negative, as coordinates on a monitor left of or above the primary
    // one are, so the store has to keep the sign.
    StoreLastRegion({-1280, -20, 300, 200});
    read = ReadStoredHotkeySettings();
    EXPECT_EQ(read.capture, "Ctrl+Shift+F7");
    EXPECT_EQ(read.region, "") << "none stays none";
    EXPECT_EQ(read.lastRegion, (ScreenRegion{-1280, -20, 300, 200}));

    // Written by hand or by another program: unusable values fall back.
    WriteStoredText(u"CaptureHotkey", u"Escape");
    WriteStoredText(u"RegionHotkey", u"Ctrl+Alt+R");
    // A zero width is enough to make the whole region empty, although its other numbers are still
    // stored.
    WriteStoredNumber(u"LastRegionWidth", 0);
    read = ReadStoredHotkeySettings();
    EXPECT_EQ(read.capture, "Ctrl+Alt+S");
    EXPECT_EQ(read.region, "Ctrl+Alt+R");
    EXPECT_TRUE(read.lastRegion.Empty());
    WriteStoredText(u"CaptureHotkey", u"Ctrl+Alt+Q");
    // Differs from the capture hotkey in letter case alone, so the two have to be compared in
    // canonical form. Capture keeps the combination and the region ends up with none, not with its
    // default.
    WriteStoredText(u"RegionHotkey", u"ctrl+alt+q");
    read = ReadStoredHotkeySettings();
    EXPECT_EQ(read.capture, "Ctrl+Alt+Q");
    EXPECT_EQ(read.region, "") << "two equal hotkeys cannot both be held";
    ClearStoredSettings();
}

}  // namespace
}  // namespace Glimtak
