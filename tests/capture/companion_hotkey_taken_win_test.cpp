// When another program already holds Ctrl+Alt+S, the engine starts without the hotkey, says so
// with the reason, keeps starting captures from its tray menu, and takes the hotkey as soon as
// the other program lets it go.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/run_ui_command.h"
#include "engine/settings_store.h"
#include "tests/capture/companion_support_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using namespace Testing;

std::size_t CaptureEvents(PageEventLog& log) {
    const auto events = log.Since(0);
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), kCaptureEvent));
}

TEST(CompanionWithHotkeyTaken, SaysWhyRetriesAndTakesTheHotkeyOnceFree) {
    const HWND holder = CreateWindowExW(0, L"STATIC", L"holder", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, 'S'));
    ClearStoredSettings();  // the default hotkeys
    PageEventLog events;
    RecordPageEventsInto(events);

    std::wstring reply(4096, L'\0');
    ASSERT_EQ(RunUiCommand(L"--ui state", reply.data(), 4096), 0);
    ASSERT_EQ(CompanionWindows().size(), 1u);
    const HWND companion = CompanionWindows().at(0);
    EXPECT_TRUE(TrayIconExists(companion));
    // The reply and the page both hear that the hotkey is taken, and why.
    const std::wstring taken =
        LR"({"id":"capture","text":"Ctrl+Alt+S","registered":false,"reason":"Ctrl+Alt+S 已被其他程序占用，空出后自动启用"})";
    EXPECT_NE(std::wstring(reply.c_str()).find(taken), std::wstring::npos) << reply.c_str();
    EXPECT_TRUE(WaitForPageEventContaining(events, 0, taken, 5000));

    ASSERT_TRUE(PickTrayCapture(companion));
    ASSERT_TRUE(WaitForPageEventContaining(events, 0, kCaptureEvent, 5000));

    // The keys go to the program that holds them, not to the page.
    SetForegroundWindow(holder);
    SetCursorPos(100, 50);
    Xdotool(L"key ctrl+alt+s");
    bool holderGotIt = false;
    for (int i = 0; i < 150 && !holderGotIt; ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_HOTKEY && message.hwnd == holder)
                holderGotIt = true;
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
    EXPECT_TRUE(holderGotIt);
    EXPECT_EQ(CaptureEvents(events), 1u);

    // The other program lets go. Nothing asks the engine, yet it takes the hotkey within its
    // retry period and tells the page.
    const std::size_t beforeRelease = events.Count();
    UnregisterHotKey(holder, 1);
    ASSERT_TRUE(WaitForPageEventContaining(
        events, beforeRelease,
        LR"({"id":"capture","text":"Ctrl+Alt+S","registered":true,"reason":""})", 30000));
    EXPECT_NE(EngineState().find(LR"("text":"Ctrl+Alt+S","registered":true)"), std::wstring::npos);

    // Now the real keys start a capture.
    const std::size_t beforeKeys = events.Count();
    SetForegroundWindow(holder);
    SetCursorPos(100, 50);
    PumpMessagesFor(200);
    Xdotool(L"key ctrl+alt+s");
    EXPECT_TRUE(WaitForPageEventContaining(events, beforeKeys, kCaptureEvent, 10000));
    DestroyWindow(holder);
}

}  // namespace
}  // namespace Glimtak
