// The engine's companion thread: one thread, the tray icon, the hotkey, posted jobs and shutdown.
// The cases run in order in one process, as the engine's start and shutdown are once per process.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/host_hooks_win.h"
#include "engine/native_companion.h"
#include "engine/run_ui_command.h"
#include "tests/capture/companion_support_win.h"
#include "tests/support/files_and_input_win.h"

namespace Glimtak {
namespace {

using namespace Testing;

PageEventLog pageEvents;

int RunCommand(const wchar_t* command) {
    std::wstring reply(4096, L'\0');
    return RunUiCommand(command, reply.data(), 4096);
}

class Companion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RecordPageEventsInto(pageEvents); }
};

TEST_F(Companion, TwoQuickCommandsStartOneThread) {
    std::thread first([] { RunCommand(L"--ui state"); });
    std::thread second([] { RunCommand(L"--ui state"); });
    first.join();
    second.join();
    EXPECT_EQ(CompanionWindows().size(), 1u);
    EXPECT_TRUE(TrayIconExists(CompanionWindows().at(0)));
    EXPECT_NE(WebView2ToolHost::EngineShutdownHook.load(), nullptr);
}

TEST_F(Companion, JobsFromTheCompanionThreadRunInline) {
    std::atomic<int> inner{0};
    ASSERT_TRUE(
        RunOnNativeThread([&inner] { RunOnNativeThread([&inner] { ++inner; }, 1000); }, 5000));
    EXPECT_EQ(inner.load(), 1);
}

TEST_F(Companion, AJobThatOutlivesItsTimeOutRunsOnceAndIsFreedOnce) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto frees = std::make_shared<std::atomic<int>>(0);
    {
        // The token is freed together with the job.
        std::shared_ptr<void> token(nullptr, [frees](void*) { ++*frees; });
        EXPECT_FALSE(RunOnNativeThread(
            [runs, token] {
                Sleep(400);
                ++*runs;
            },
            50));
    }
    for (int i = 0; i < 200 && frees->load() == 0; ++i)
        Sleep(10);
    EXPECT_EQ(runs->load(), 1);
    EXPECT_EQ(frees->load(), 1);
}

TEST_F(Companion, HotkeyPressedForRealReachesThePage) {
    // Keys reach the display's focused window; a window of ours takes it, as the user's
    // application would.
    const HWND focus = CreateWindowExW(0, L"STATIC", L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                       10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(focus);
    SetFocus(focus);
    // Without a window manager the display gives keys to the window under the pointer.
    SetCursorPos(100, 50);
    Sleep(200);
    const size_t before = pageEvents.Count();
    Xdotool(L"key ctrl+alt+s");
    const bool delivered = WaitForPageEvents(pageEvents, before + 1);
    DestroyWindow(focus);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(pageEvents.Last(), kCaptureEvent);
}

TEST_F(Companion, TrayMenuCaptureReachesThePage) {
    const HWND companion = CompanionWindows().at(0);
    const size_t before = pageEvents.Count();
    ASSERT_TRUE(PickTrayCapture(companion));
    ASSERT_TRUE(WaitForPageEvents(pageEvents, before + 1));
}

TEST_F(Companion, ShutdownRemovesTheIconAndFreesTheHotkey) {
    const HWND companion = CompanionWindows().at(0);
    const auto icon = static_cast<HICON>(CompanionTrayIcon());
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    std::wstring reply(64, L'\0');
    EXPECT_EQ(RunUiCommand(L"--ui shutdown", reply.data(), 64), 0);
    EXPECT_EQ(CompanionTrayIcon(), nullptr);
    EXPECT_FALSE(GetIconInfo(icon, &info)) << "the icon loaded for the tray is destroyed";
    EXPECT_EQ(std::wstring(reply.c_str()), L"{\"ok\":true}");
    EXPECT_TRUE(CompanionWindows().empty());
    EXPECT_FALSE(TrayIconExists(companion));
    // The combination is free for another window now.
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr);
    EXPECT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT, 'S'));
    UnregisterHotKey(other, 7);
    DestroyWindow(other);
    // Commands, captures among them, still work, and the thread is not started again.
    EXPECT_EQ(RunCommand(L"--ui state"), 0);
    EXPECT_EQ(RunCommand(L"--ui capture --mode 0 --delay 0"), 0);
    EXPECT_TRUE(CompanionWindows().empty());
}

}  // namespace
}  // namespace Glimtak
