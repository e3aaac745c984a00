// When another program already holds Ctrl+Alt+S, the engine starts without the hotkey and its
// tray menu still starts captures.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/run_ui_command.h"
#include "tests/capture/companion_support_win.h"
#include "tests/support/files_and_input_win.h"

namespace Glimtak {
namespace {

using namespace Testing;

TEST(CompanionWithHotkeyTaken, TrayStillStartsCaptures) {
    const HWND holder = CreateWindowExW(0, L"STATIC", L"holder", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, 'S'));
    PageEventLog events;
    RecordPageEventsInto(events);

    std::wstring reply(4096, L'\0');
    ASSERT_EQ(RunUiCommand(L"--ui state", reply.data(), 4096), 0);
    ASSERT_EQ(CompanionWindows().size(), 1u);
    const HWND companion = CompanionWindows().at(0);
    EXPECT_TRUE(TrayIconExists(companion));

    ASSERT_TRUE(PickTrayCapture(companion));
    ASSERT_TRUE(WaitForPageEvents(events, 1));
    EXPECT_EQ(events.Last(), kCaptureEvent);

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
    EXPECT_EQ(events.Count(), 1u);
    UnregisterHotKey(holder, 1);
    DestroyWindow(holder);
}

}  // namespace
}  // namespace Glimtak
