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

#include "engine/host_link_win.h"
#include "engine/native_companion.h"
#include "engine/run_ui_command.h"

namespace Glimtak {
namespace {

constexpr UINT WM_NATIVE_TRAY = WM_APP + 0x111;
constexpr wchar_t kCaptureEvent[] = LR"({"type":"glimtak","event":"capture"})";

struct EventLog {
    std::mutex lock;
    std::vector<std::wstring> events;

    size_t Count() {
        const std::lock_guard guard(lock);
        return events.size();
    }
};
EventLog pageEvents;

bool RecordPageEvent(void* context, const wchar_t* json) {
    auto* log = static_cast<EventLog*>(context);
    const std::lock_guard guard(log->lock);
    log->events.emplace_back(json);
    return true;
}

// Pumps this thread's messages while waiting: keys typed into a window of this thread are
// turned into the hotkey only when this thread reads its input.
bool WaitForEvents(size_t count) {
    for (int i = 0; i < 300 && pageEvents.Count() < count; ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return pageEvents.Count() >= count;
}

int RunCommand(const wchar_t* command) {
    std::wstring reply(4096, L'\0');
    return RunUiCommand(command, reply.data(), 4096);
}

std::vector<HWND> CompanionWindows() {
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"Orvane.Glimtak.Native", nullptr)) !=
           nullptr) {
        windows.push_back(window);
    }
    return windows;
}

bool TrayIconExists(HWND companion) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = companion;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    lstrcpynW(data.szTip, L"截图工具", 128);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Presses keys for real through the X server's test extension.
void XdoKey(const char* keys) {
    std::wstring command = L"Z:\\usr\\bin\\xdotool key ";
    for (const char* c = keys; *c != 0; ++c)
        command.push_back(static_cast<wchar_t>(*c));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

class Companion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PublishPageEventSink(RecordPageEvent, &pageEvents); }
};

TEST_F(Companion, TwoQuickCommandsStartOneThread) {
    std::thread first([] { RunCommand(L"--ui state"); });
    std::thread second([] { RunCommand(L"--ui state"); });
    first.join();
    second.join();
    EXPECT_EQ(CompanionWindows().size(), 1u);
    EXPECT_TRUE(TrayIconExists(CompanionWindows().at(0)));
    EXPECT_NE(EngineShutdownHook(), nullptr);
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
    XdoKey("ctrl+alt+s");
    const bool delivered = WaitForEvents(before + 1);
    DestroyWindow(focus);
    ASSERT_TRUE(delivered);
    const std::lock_guard guard(pageEvents.lock);
    EXPECT_EQ(pageEvents.events.back(), kCaptureEvent);
}

TEST_F(Companion, TrayMenuCaptureReachesThePage) {
    const HWND companion = CompanionWindows().at(0);
    const size_t before = pageEvents.Count();
    PostMessageW(companion, WM_NATIVE_TRAY, 1, WM_RBUTTONUP);
    // Wait for the pop-up menu, then pick its entry by its access key.
    HWND menu = nullptr;
    for (int i = 0; i < 300 && menu == nullptr; ++i, Sleep(10))
        menu = FindWindowW(L"#32768", nullptr);
    ASSERT_NE(menu, nullptr);
    XdoKey("s");
    ASSERT_TRUE(WaitForEvents(before + 1));
}

TEST_F(Companion, ShutdownRemovesTheIconAndFreesTheHotkey) {
    const HWND companion = CompanionWindows().at(0);
    std::wstring reply(64, L'\0');
    EXPECT_EQ(RunUiCommand(L"--ui shutdown", reply.data(), 64), 0);
    EXPECT_EQ(std::wstring(reply.c_str()), L"{\"ok\":true}");
    EXPECT_TRUE(CompanionWindows().empty());
    EXPECT_FALSE(TrayIconExists(companion));
    // The combination is free for another window now.
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr);
    EXPECT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT, 'S'));
    UnregisterHotKey(other, 7);
    DestroyWindow(other);
    // Commands still work, and the thread is not started again.
    EXPECT_EQ(RunCommand(L"--ui state"), 0);
    EXPECT_TRUE(CompanionWindows().empty());
}

}  // namespace
}  // namespace Glimtak
