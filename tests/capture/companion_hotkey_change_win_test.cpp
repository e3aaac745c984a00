// Changing the hotkeys with the "settings" command: refused combinations with their reasons, the
// new ones stored, held and working with real keys at once, the old ones let go, and a new one
// that another program holds reported and taken once it is free.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hotkey_settings.h"
#include "engine/run_ui_command.h"
#include "engine/settings_store.h"
#include "tests/capture/companion_support_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using namespace Testing;

struct Reply {
    int code = -1;
    std::wstring text;
};

Reply RunEngine(const std::wstring& command) {
    std::wstring out(8192, L'\0');
    Reply reply;
    reply.code = RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size()));
    reply.text = out.c_str();
    return reply;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// Whether another window could take the combination now, that is, whether nobody holds it.
bool Free(UINT modifiers, UINT key) {
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr);
    const bool free = RegisterHotKey(other, 9, modifiers, key) != FALSE;
    if (free)
        UnregisterHotKey(other, 9);
    DestroyWindow(other);
    return free;
}

// The page events since first, without the hotkey state reports.
std::vector<std::wstring> Presses(PageEventLog& log, std::size_t first) {
    std::vector<std::wstring> presses;
    for (const std::wstring& event : log.Since(first)) {
        if (!Contains(event, L"\"event\":\"hotkeys\""))
            presses.push_back(event);
    }
    return presses;
}

class HotkeyChange : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClearStoredSettings();
        RecordPageEventsInto(events);
    }
    static void TearDownTestSuite() { ClearStoredSettings(); }
    static PageEventLog events;
};
PageEventLog HotkeyChange::events;

TEST_F(HotkeyChange, RefusedCombinationsSayWhyAndChangeNothing) {
    ASSERT_EQ(RunEngine(L"--ui state").code, 0);
    const struct {
        const wchar_t* options;
        const wchar_t* message;
    } cases[] = {
        {L"--hotkey Escape",
         L"快捷键需要 Ctrl、Alt、Shift 或 Win 中至少一个（F1–F24 可单独使用）：Escape"},
        {L"--hotkey \"Shift+A\"",
         L"只加 Shift 会挡住大写字母和符号的输入，请再加 Ctrl 或 Alt：Shift+A"},
        {L"--hotkey \"Ctrl+Alt\"", L"快捷键还缺一个主键（如 S 或 F5）：Ctrl+Alt"},
        {L"--hotkey \"Ctrl+Alt+Bogus\"", L"无法识别的按键：Bogus"},
        {L"--regionHotkey \"Ctrl+Alt+S\"", L"截图和重复选区不能用同一个快捷键：Ctrl+Alt+S"},
        {L"--delay 7 --hotkey F12", L"F12 留给调试器，不能用作全局快捷键：F12"},
    };
    for (const auto& c : cases) {
        const Reply reply = RunEngine(std::wstring(L"--ui settings ") + c.options);
        EXPECT_EQ(reply.code, 2) << c.options;
        EXPECT_EQ(reply.text, std::wstring(L"{\"ok\":false,\"message\":\"") + c.message + L"\"}");
    }
    const std::wstring state = RunEngine(L"--ui state").text;
    EXPECT_TRUE(Contains(state, LR"("id":"capture","text":"Ctrl+Alt+S","registered":true)"))
        << state;
    EXPECT_TRUE(Contains(state, LR"("id":"region","text":"Ctrl+Alt+R","registered":true)"))
        << state;
    EXPECT_FALSE(Contains(state, L"\"delay\":7"));
    EXPECT_EQ(ReadStoredHotkeySettings().capture, "Ctrl+Alt+S");
}

TEST_F(HotkeyChange, NewHotkeysAreStoredHeldAndWorkWhileTheOldOnesAreLetGo) {
    ASSERT_FALSE(Free(MOD_CONTROL | MOD_ALT, 'S'));
    const Reply reply =
        RunEngine(L"--ui settings --hotkey \"ctrl+shift+f7\" --regionHotkey \"Ctrl+Shift+F8\"");
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_TRUE(Contains(reply.text, LR"("id":"capture","text":"Ctrl+Shift+F7","registered":true)"))
        << reply.text;
    EXPECT_TRUE(Contains(reply.text, LR"("id":"region","text":"Ctrl+Shift+F8","registered":true)"));
    EXPECT_TRUE(Free(MOD_CONTROL | MOD_ALT, 'S'));
    EXPECT_TRUE(Free(MOD_CONTROL | MOD_ALT, 'R'));
    EXPECT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, VK_F7));

    // What the next start reads.
    const HotkeySettings stored = ReadStoredHotkeySettings();
    EXPECT_EQ(stored.capture, "Ctrl+Shift+F7");
    EXPECT_EQ(stored.region, "Ctrl+Shift+F8");

    // Real keys, in this order: the old capture keys, the new capture keys, the new region keys.
    // The companion reads them in order, so anything the old keys did would come first.
    FocusWindow focus;
    const std::size_t before = events.Count();
    ASSERT_TRUE(focus.Press(L"ctrl+alt+s"));
    ASSERT_TRUE(focus.Press(L"ctrl+shift+F7"));
    ASSERT_TRUE(WaitForPageEventContaining(events, before, kCaptureEvent, 10000));
    ASSERT_TRUE(focus.Press(L"ctrl+shift+F8"));
    ASSERT_TRUE(WaitForPageEventContaining(events, before, kRepeatRegionEvent, 10000));
    EXPECT_EQ(Presses(events, before),
              (std::vector<std::wstring>{kCaptureEvent, kRepeatRegionEvent}));
}

TEST_F(HotkeyChange, ANewHotkeyThatIsTakenIsReportedAndTakenOnceFree) {
    const HWND holder = CreateWindowExW(0, L"STATIC", L"holder", WS_POPUP, 0, 0, 1, 1, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(holder, 1, MOD_CONTROL | MOD_SHIFT, VK_F9));
    const Reply reply = RunEngine(L"--ui settings --hotkey \"Ctrl+Shift+F9\"");
    // Stored all the same: the user chose it, and it is taken the moment it is free.
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_TRUE(Contains(
        reply.text,
        LR"({"id":"capture","text":"Ctrl+Shift+F9","registered":false,"reason":"Ctrl+Shift+F9 已被其他程序占用，空出后自动启用"})"))
        << reply.text;
    EXPECT_EQ(ReadStoredHotkeySettings().capture, "Ctrl+Shift+F9");
    EXPECT_TRUE(Free(MOD_CONTROL | MOD_SHIFT, VK_F7)) << "the old one is not kept";

    const std::size_t before = events.Count();
    UnregisterHotKey(holder, 1);
    DestroyWindow(holder);
    EXPECT_TRUE(WaitForPageEventContaining(
        events, before, LR"({"id":"capture","text":"Ctrl+Shift+F9","registered":true,"reason":""})",
        30000));
    EXPECT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, VK_F9));
}

TEST_F(HotkeyChange, NoHotkeyAtAllIsAChoiceToo) {
    const Reply reply = RunEngine(L"--ui settings --hotkey \"\" --regionHotkey \"\"");
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_TRUE(
        Contains(reply.text, LR"({"id":"capture","text":"","registered":false,"reason":""})"))
        << reply.text;
    EXPECT_TRUE(Free(MOD_CONTROL | MOD_SHIFT, VK_F9));
    EXPECT_TRUE(Free(MOD_CONTROL | MOD_SHIFT, VK_F8));
    EXPECT_EQ(ReadStoredHotkeySettings().capture, "");
}

}  // namespace
}  // namespace Glimtak
