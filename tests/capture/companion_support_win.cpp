/*
 * Records what the engine sends its page and drives the companion with real keys and tray
 * messages. A hook appends each event to a log under its lock. Tests note Count(), act, then wait
 * from that index, so earlier events can't satisfy the wait.
 */
#include "tests/capture/companion_support_win.h"

#include <shellapi.h>

#include "common/host_hooks_win.h"
#include "engine/run_ui_command.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak::Testing {
namespace {

constexpr UINT WM_NATIVE_TRAY = WM_APP + 0x111;

// Runs with the log that RecordPageEventsInto stored as context, and copies the text, so the
// caller's buffer need not outlive the call.
bool Record(void* context, const wchar_t* json) {
    auto* log = static_cast<PageEventLog*>(context);
    const std::lock_guard guard(log->lock);
    log->events.emplace_back(json);
    return true;
}

}  // namespace

std::size_t PageEventLog::Count() {
    const std::lock_guard guard(lock);
    return events.size();
}

std::vector<std::wstring> PageEventLog::Since(std::size_t first) {
    const std::lock_guard guard(lock);
    // After Count() gave 5, Since(5) is empty until a sixth event arrives; a larger index must not
    // reach the iterator arithmetic below.
    if (first >= events.size())
        return {};
    return {events.begin() + static_cast<std::ptrdiff_t>(first), events.end()};
}

bool WaitForPageEventContaining(PageEventLog& log, std::size_t first, const std::wstring& part,
                                unsigned limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (true) {
        for (const std::wstring& event : log.Since(first)) {
            if (event.find(part) != std::wstring::npos)
                return true;
        }
        // Checked after the scan, so even a limit of 0 looks at the log once.
        if (GetTickCount64() > deadline)
            return false;
        PumpMessagesFor(20);
    }
}

std::wstring EngineState() {
    std::wstring reply(8192, L'\0');
    RunUiCommand(L"--ui state", reply.data(), static_cast<int>(reply.size()));
    // Going through c_str() drops the unused rest of the 8192 characters.
    return reply.c_str();
}

FocusWindow::FocusWindow() {
    window = CreateWindowExW(0, L"STATIC", L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                             100, nullptr, nullptr, nullptr, nullptr);
}

FocusWindow::~FocusWindow() {
    if (window != nullptr)
        DestroyWindow(window);
}

bool FocusWindow::Press(const std::wstring& keys) {
    SetForegroundWindow(window);
    SetFocus(window);
    // Without a window manager the display gives keys to the window under the pointer.
    SetCursorPos(100, 50);
    PumpMessagesFor(200);
    return Xdotool(L"key " + keys);
}

std::wstring PageEventLog::Last() {
    const std::lock_guard guard(lock);
    return events.empty() ? std::wstring() : events.back();
}

void RecordPageEventsInto(PageEventLog& log) {
    // Context before hook, so Record never runs without its log. Only the pointer is kept: the log
    // must outlive the recording.
    WebView2ToolHost::PageEventSinkContext.store(&log);
    WebView2ToolHost::PageEventSinkHook.store(Record);
}

bool WaitForPageEvents(PageEventLog& log, std::size_t count) {
    for (int i = 0; i < 150 && log.Count() < count; ++i)
        PumpMessagesFor(20);
    return log.Count() >= count;
}

std::vector<HWND> CompanionWindows() {
    std::vector<HWND> windows;
    HWND window = nullptr;
    // Each search resumes after the previous window; starting from null again would find the first
    // one forever.
    while ((window = FindWindowExW(nullptr, window, L"Orvane.Glimtak.Native", nullptr)) != nullptr)
        windows.push_back(window);
    return windows;
}

bool TrayIconExists(HWND companion) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = companion;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    lstrcpynW(data.szTip, L"截图工具", 128);
    // Modifying fails when no such icon exists, so success proves it is there.
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool PickTrayCapture(HWND companion) {
    // Posted, not sent, because an open menu could hold up a sender until it closes.
    PostMessageW(companion, WM_NATIVE_TRAY, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    for (int i = 0; i < 300 && menu == nullptr; ++i, Sleep(10))
        menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && Xdotool(L"key s");
}

}  // namespace Glimtak::Testing
