#include <windows.h>

#include <string>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/host_app.h"
#include "host/host_config.h"
#include "host/host_messages.h"
#include "host/main_window_win.h"
#include "host/tool_names.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

// Looked up at run time: older systems lack it, and the manifest asks for the same anyway.
void BecomePerMonitorDpiAware() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return;
    const auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (setContext != nullptr)
        setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// Gives the running instance our launch arguments. False when it did not take them: it is
// closing (it says so), it went away meanwhile, or it did not answer.
bool HandOverLaunchArguments(HWND running, const std::wstring& arguments) {
    COPYDATASTRUCT data{};
    data.dwData = kLaunchCopyDataMarker;
    data.cbData = static_cast<DWORD>((arguments.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(arguments.c_str());
    DWORD_PTR taken = FALSE;
    return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, 2000, &taken) != 0 &&
           taken != FALSE;
}

// A closing instance ends within seconds (its close sequence has a hard deadline).
constexpr DWORD kClosingInstanceWaitMs = 15000;

// True when another instance took over this start.
bool HandedToRunningInstance(const HostConfig& config) {
    const std::u16string toolName = Glimtak::FromWide(ToolName());
    const std::wstring mutexName = Glimtak::ToWide(SingleInstanceMutexName(toolName));
    const std::wstring className =
        Glimtak::ToWide(WindowClassName(Glimtak::FromWide(config.windowClass), toolName, true));
    const ULONGLONG deadline = GetTickCount64() + kClosingInstanceWaitMs;
    for (;;) {
        Glimtak::ScopedKernelHandle mutex(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
        if (!mutex)
            return false;  // unguarded, but running
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            // The mutex marks this instance for the life of the process.
            mutex.Release();
            return false;
        }
        const HWND running = FindWindowW(className.c_str(), nullptr);
        if (running == nullptr)
            return false;  // the other one has no window yet or is gone: run without the mutex
        if (HandOverLaunchArguments(running,
                                    config.commandLine != nullptr ? config.commandLine : L"")) {
            ShowWindow(running, IsIconic(running) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(running);
            return true;
        }
        // The other instance is closing: once it has gone, this start becomes the instance.
        mutex.Reset();
        while (IsWindow(running) && GetTickCount64() < deadline)
            Sleep(50);
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(50);  // its process lets go of the mutex right after the window
    }
}

}  // namespace

int RunHost(const HostConfig* config) {
    const HostConfig empty{};
    const HostConfig& settings = config != nullptr ? *config : empty;
    BecomePerMonitorDpiAware();
    const Glimtak::OleSession ole;
    if (settings.singleInstance != 0 && HandedToRunningInstance(settings))
        return 0;
    // Lives until the process exits: the window procedure and other threads may still
    // reach it while the process winds down.
    HostApp* app = new HostApp;
    InitHostApp(*app, settings);
    return RunMainWindow(*app);
}

}  // namespace WebView2ToolHost
