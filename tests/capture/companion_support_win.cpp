#include "tests/capture/companion_support_win.h"

#include <shellapi.h>

#include "common/host_hooks_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak::Testing {
namespace {

constexpr UINT WM_NATIVE_TRAY = WM_APP + 0x111;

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

std::wstring PageEventLog::Last() {
    const std::lock_guard guard(lock);
    return events.empty() ? std::wstring() : events.back();
}

void RecordPageEventsInto(PageEventLog& log) {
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
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool PickTrayCapture(HWND companion) {
    PostMessageW(companion, WM_NATIVE_TRAY, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    for (int i = 0; i < 300 && menu == nullptr; ++i, Sleep(10))
        menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && Xdotool(L"key s");
}

}  // namespace Glimtak::Testing
