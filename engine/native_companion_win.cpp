#include "engine/native_companion.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/hotkey_combo.h"
#include "engine/hotkey_status.h"
#include "engine/run_ui_command.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "common/host_hooks_win.h"

namespace Glimtak {
namespace {

constexpr UINT WM_NATIVE_RUN_ITEM = WM_APP + 0x110;
constexpr UINT WM_NATIVE_TRAY = WM_APP + 0x111;
constexpr UINT WM_HOST_QUIT = WM_APP + 7;
constexpr int kCaptureHotkeyId = 3601;
constexpr int kRegionHotkeyId = 3602;
// While a hotkey the user wants belongs to another program, it is asked for again this often:
// the other program may end or give it up at any time, and nothing tells us when.
constexpr UINT_PTR kHotkeyRetryTimer = 1;
constexpr UINT kHotkeyRetryMs = 3000;
constexpr UINT kTrayIconId = 1;
constexpr int kTrayIconResource = 101;
constexpr char kCaptureEvent[] = R"({"type":"glimtak","event":"capture"})";
constexpr char kRepeatRegionEvent[] = R"({"type":"glimtak","event":"repeatRegion"})";

enum MenuCommand : UINT { kMenuCapture = 1, kMenuShowWindow = 2, kMenuExit = 3 };

// One global hotkey as the companion window holds it. Companion thread only.
struct HotkeySlot {
    int id;
    const char* name;   // as replies name it
    const char* event;  // what a press sends to the page
    std::string text;   // the canonical combination wanted; empty for none
    bool registered = false;
    std::string reason;  // why it is not registered (UTF-8)
};

using CompanionHandler = LRESULT (*)(LONG_PTR context, HWND, UINT, WPARAM, LPARAM);

struct NativeCompanion;
void StopCompanionThread(NativeCompanion& companion);

// One process-wide record. The window handle is published and cleared atomically because the
// companion thread writes it while command threads and the host's closing thread read it. The
// tray flag and the hotkey slots are touched only on the companion thread; what replies report of
// the hotkeys is copied out under statusLock.
struct NativeCompanion {
    CompanionHandler handler = nullptr;
    LONG_PTR context = 0;
    const wchar_t* className = L"Orvane.Glimtak.Native";
    std::atomic<HWND> window{nullptr};
    HANDLE thread = nullptr;
    std::mutex readyLock;  // guards readyEvent against a signal after the starter closed it
    HANDLE readyEvent = nullptr;
    DWORD threadId = 0;
    bool trayAdded = false;
    HotkeySlot hotkeys[2] = {{kCaptureHotkeyId, "capture", kCaptureEvent, {}, false, {}},
                             {kRegionHotkeyId, "region", kRepeatRegionEvent, {}, false, {}}};
    std::mutex statusLock;
    std::vector<HotkeyStatus> status;  // guarded by statusLock

    // A thread still running when the process ends is stopped here, before any member is gone:
    // a separate static teardown could run after this record was destroyed (statics end in the
    // reverse order of their construction), and the thread's WM_DESTROY would then walk freed
    // hotkey slots.
    ~NativeCompanion() { StopCompanionThread(*this); }
};

NativeCompanion& Companion() {
    static NativeCompanion companion;
    return companion;
}

bool engineStarted = false;                       // set once under EngineLock, never cleared
std::atomic<bool> trayAndHotkeyInstalled{false};  // set under EngineLock, cleared by ShutdownEngine
std::atomic<bool> trayIconShown{false};           // the companion thread adds and removes it
HICON trayIcon = nullptr;                         // companion thread only
bool trayIconOwned = false;  // loaded from our resources, so ours to destroy; else the shared one

void ReleaseTrayIcon() {
    if (trayIconOwned && trayIcon != nullptr)
        DestroyIcon(trayIcon);
    trayIcon = nullptr;
    trayIconOwned = false;
}

// A job posted to the companion thread. Whoever drops the last reference closes the event and
// frees the item, so a time-out on the posting side never frees an item still to be run.
struct NativeWorkItem {
    std::function<void()> job;
    HANDLE done = nullptr;
    std::atomic<long> references{1};

    void AddReference() { references.fetch_add(1); }
    void Release() {
        if (references.fetch_sub(1) == 1) {
            if (done != nullptr)
                CloseHandle(done);
            delete this;
        }
    }
};

void SignalReady(NativeCompanion& companion) {
    const std::lock_guard guard(companion.readyLock);
    if (companion.readyEvent != nullptr)
        SetEvent(companion.readyEvent);
}

// Companion thread. Unregistered slots are what the retry timer works on.
bool AnyHotkeyMissing(const NativeCompanion& companion) {
    for (const HotkeySlot& slot : companion.hotkeys) {
        if (!slot.text.empty() && !slot.registered)
            return true;
    }
    return false;
}

std::atomic<bool> hotkeyMissing{false};  // written on the companion thread, read by commands

// Companion thread: copies the slots out for replies, tells the page when that changed (unless
// the window is going away), and runs the retry timer exactly while a wanted hotkey is missing.
void PublishHotkeys(NativeCompanion& companion, HWND window, bool tellPage) {
    std::vector<HotkeyStatus> now;
    for (const HotkeySlot& slot : companion.hotkeys)
        now.push_back({slot.name, slot.text, slot.registered, slot.reason});
    bool changed = false;
    {
        const std::lock_guard guard(companion.statusLock);
        changed = companion.status != now;
        companion.status = now;
    }
    const bool missing = AnyHotkeyMissing(companion);
    hotkeyMissing.store(missing);
    if (tellPage) {
        if (missing)
            SetTimer(window, kHotkeyRetryTimer, kHotkeyRetryMs, nullptr);
        else
            KillTimer(window, kHotkeyRetryTimer);
        if (changed)
            PostPageEvent(HotkeyEventJson(now));
    }
}

void ReleaseHotkey(HWND window, HotkeySlot& slot) {
    if (slot.registered)
        UnregisterHotKey(window, slot.id);
    slot.registered = false;
    slot.reason.clear();
}

void TryRegisterHotkey(HWND window, HotkeySlot& slot) {
    if (slot.registered || slot.text.empty())
        return;
    const HotkeyCombo combo = ReadHotkey(slot.text).combo;
    if (combo.key == 0)
        return;
    if (RegisterHotKey(window, slot.id, combo.modifiers, combo.key)) {
        slot.registered = true;
        slot.reason.clear();
        return;
    }
    const DWORD error = GetLastError();
    slot.reason = error == ERROR_HOTKEY_ALREADY_REGISTERED
                      ? slot.text + " 已被其他程序占用，空出后自动启用"
                      : "系统拒绝注册 " + slot.text + "（错误 " + std::to_string(error) + "）";
}

// Companion thread. Changed combinations are all released before any is registered, so two
// hotkeys can trade places. The old combination is never kept as a fallback: the user asked for
// the new one, which is retried until it is free.
void SetHotkeys(NativeCompanion& companion, HWND window, const std::string& capture,
                const std::string& region) {
    const std::string* wanted[] = {&capture, &region};
    for (int i = 0; i < 2; ++i) {
        HotkeySlot& slot = companion.hotkeys[i];
        if (slot.text != *wanted[i]) {
            ReleaseHotkey(window, slot);
            slot.text = *wanted[i];
        }
    }
    for (HotkeySlot& slot : companion.hotkeys)
        TryRegisterHotkey(window, slot);
    PublishHotkeys(companion, window, true);
}

void RetryHotkeys(NativeCompanion& companion, HWND window) {
    for (HotkeySlot& slot : companion.hotkeys)
        TryRegisterHotkey(window, slot);
    PublishHotkeys(companion, window, true);
}

void ShowHostWindow() {
    if (const HWND host = WebView2ToolHost::HostMainWindow.load()) {
        ShowWindow(host, SW_SHOW);
        SetForegroundWindow(host);
    }
    // The user looks at the window's hotkey badge now: make it as fresh as it can be.
    NativeCompanion& companion = Companion();
    if (const HWND window = companion.window.load())
        RetryHotkeys(companion, window);
}

void ShowTrayMenu(HWND window) {
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    AppendMenuW(menu, MF_STRING, kMenuCapture, L"立即截图(&S)");
    AppendMenuW(menu, MF_STRING, kMenuShowWindow, L"显示主窗口(&O)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuExit, L"退出(&X)");
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                         cursor.x, cursor.y, 0, window, nullptr));
    DestroyMenu(menu);
    switch (chosen) {
        case kMenuCapture:
            PostPageEvent(kCaptureEvent);
            break;
        case kMenuShowWindow:
            ShowHostWindow();
            break;
        case kMenuExit: {
            const HWND host = WebView2ToolHost::HostMainWindow.load();
            if (host != nullptr && IsWindow(host))
                PostMessageW(host, WM_HOST_QUIT, 0, 0);
            break;
        }
        default:
            break;
    }
}

LRESULT OnTrayNotification(HWND window, LPARAM lParam) {
    switch (static_cast<short>(LOWORD(lParam))) {
        case WM_CONTEXTMENU:
        case WM_RBUTTONUP:
            ShowTrayMenu(window);
            break;
        case WM_LBUTTONDBLCLK:
            ShowHostWindow();
            break;
        default:
            break;
    }
    return 0;
}

LRESULT TrayAndHotkeyHandler(LONG_PTR, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            ReleaseTrayIcon();
            return 0;
        case WM_HOTKEY:
            for (const HotkeySlot& slot : Companion().hotkeys) {
                if (slot.id == static_cast<int>(wParam))
                    PostPageEvent(slot.event);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kHotkeyRetryTimer)
                RetryHotkeys(Companion(), window);
            return 0;
        case WM_NATIVE_TRAY:
            return OnTrayNotification(window, lParam);
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void OnCompanionDestroy(NativeCompanion& companion, HWND window) {
    if (companion.trayAdded) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uID = kTrayIconId;
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    companion.trayAdded = false;
    trayIconShown.store(false);
    KillTimer(window, kHotkeyRetryTimer);
    for (HotkeySlot& slot : companion.hotkeys) {
        ReleaseHotkey(window, slot);
        if (!slot.text.empty())
            slot.reason = "后台已停止，快捷键不再可用";
    }
    PublishHotkeys(companion, window, false);
    PostQuitMessage(0);
}

void RunWorkItem(LPARAM lParam) {
    auto* item = reinterpret_cast<NativeWorkItem*>(lParam);
    if (item == nullptr)
        return;
    if (item->job)
        item->job();
    SetEvent(item->done);
    item->Release();
}

LRESULT CALLBACK CompanionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* companion = reinterpret_cast<NativeCompanion*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (companion == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            if (companion->handler != nullptr)
                companion->handler(companion->context, window, message, wParam, lParam);
            OnCompanionDestroy(*companion, window);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_NATIVE_RUN_ITEM:
            RunWorkItem(lParam);
            return 0;
        default:
            if (companion->handler != nullptr)
                return companion->handler(companion->context, window, message, wParam, lParam);
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The companion thread: owns the hidden window and pumps its messages; takes no engine lock.
DWORD WINAPI CompanionThread(void* parameter) {
    auto& companion = *static_cast<NativeCompanion*>(parameter);
    companion.threadId = GetCurrentThreadId();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CompanionProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = companion.className;
    RegisterClassExW(&windowClass);  // an existing class of that name serves as well

    const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, companion.className, L"", WS_POPUP, 0, 0,
                                        1, 1, nullptr, nullptr, module, &companion);
    if (window == nullptr) {
        SignalReady(companion);
        return 1;
    }
    companion.window.exchange(window);
    SignalReady(companion);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    companion.window.exchange(nullptr);
    return 0;
}

bool InstallTrayAndHotkey(const std::string& captureHotkey, const std::string& regionHotkey) {
    NativeCompanion& companion = Companion();
    ReleaseTrayIcon();
    trayIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(kTrayIconResource), IMAGE_ICON, 32,
                                             32, LR_DEFAULTCOLOR));
    trayIconOwned = trayIcon != nullptr;
    if (trayIcon == nullptr)
        trayIcon = LoadIconW(nullptr, IDI_APPLICATION);
    const HWND window = companion.window.load();
    if (window == nullptr)
        return false;

    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_NATIVE_TRAY;
    data.hIcon = trayIcon;
    lstrcpynW(data.szTip, L"截图工具", 128);
    if (companion.trayAdded) {
        Shell_NotifyIconW(NIM_MODIFY, &data);
    } else {
        companion.trayAdded = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
        trayIconShown.store(companion.trayAdded);
    }

    // A combination that belongs to another program is reported and retried; the tray works
    // meanwhile.
    SetHotkeys(companion, window, captureHotkey, regionHotkey);
    return true;
}

// Closes the window, waits for the thread and forgets it. Used by ShutdownEngine and at exit.
void StopCompanionThread(NativeCompanion& companion) {
    if (companion.thread == nullptr)
        return;
    const HWND window = companion.window.load();
    if (window != nullptr && IsWindow(window)) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_BLOCK, 4000, &ignored);
    }
    WaitForSingleObject(companion.thread, 4000);
    CloseHandle(companion.thread);
    companion.thread = nullptr;
    companion.window.exchange(nullptr);
    companion.threadId = 0;
}

}  // namespace

void EnsureEngineStarted() {
    if (engineStarted)
        return;
    engineStarted = true;
    WebView2ToolHost::EngineShutdownHook.store(
        [] { ShutdownEngineWhenIdle(kCloseEngineLockWait); });
    WebView2ToolHost::TrayIconShownHook.store([] { return trayIconShown.load(); });
    StartNativeThread();
}

void StartNativeThread() {
    NativeCompanion& companion = Companion();
    if (companion.window.load() != nullptr)
        return;
    if (companion.thread == nullptr) {
        companion.context = 0;
        companion.handler = TrayAndHotkeyHandler;
        const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ready == nullptr)
            return;
        {
            const std::lock_guard guard(companion.readyLock);
            companion.readyEvent = ready;
        }
        companion.thread = CreateThread(nullptr, 0, CompanionThread, &companion, 0, nullptr);
        if (companion.thread == nullptr) {
            const std::lock_guard guard(companion.readyLock);
            CloseHandle(ready);
            companion.readyEvent = nullptr;
            return;
        }
        WaitForSingleObject(ready, 10000);
        {
            // A thread that signals later finds no event rather than a closed handle.
            const std::lock_guard guard(companion.readyLock);
            CloseHandle(ready);
            companion.readyEvent = nullptr;
        }
        if (companion.window.load() == nullptr)
            return;
    }
    EnsureTrayAndHotkey();
}

void EnsureTrayAndHotkey() {
    if (trayAndHotkeyInstalled)
        return;
    // The job may still run after the time-out, so its result lives as long as the job does.
    const auto installed = std::make_shared<std::atomic<bool>>(false);
    const HotkeySettings& hotkeys = Engine().hotkeys;
    auto install = [installed, capture = hotkeys.capture, region = hotkeys.region] {
        installed->store(InstallTrayAndHotkey(capture, region));
    };
    if (RunOnNativeThread(install, 8000) && installed->load()) {
        trayAndHotkeyInstalled = true;
    }
}

bool RunOnNativeThread(std::function<void()> job, unsigned timeoutMs) {
    NativeCompanion& companion = Companion();
    const HWND window = companion.window.load();
    if (window == nullptr)
        return false;
    if (GetCurrentThreadId() == companion.threadId) {
        job();
        return true;
    }
    auto* item = new (std::nothrow) NativeWorkItem;
    if (item == nullptr)
        return false;
    item->job = std::move(job);
    item->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (item->done == nullptr) {
        item->Release();
        return false;
    }
    item->AddReference();
    if (!PostMessageW(window, WM_NATIVE_RUN_ITEM, 0, reinterpret_cast<LPARAM>(item))) {
        item->Release();
        item->Release();
        return false;
    }
    const bool ran = WaitForSingleObject(item->done, timeoutMs) == WAIT_OBJECT_0;
    item->Release();
    return ran;
}

void PostPageEvent(std::string_view json) {
    const WebView2ToolHost::PageEventSinkFunction sink = WebView2ToolHost::PageEventSinkHook.load();
    if (sink == nullptr)
        return;
    const std::wstring text = ToWide(Utf8ToUtf16(json));
    sink(WebView2ToolHost::PageEventSinkContext.load(), text.c_str());
}

void ApplyHotkeys(const std::string& captureHotkey, const std::string& regionHotkey) {
    RunOnNativeThread(
        [captureHotkey, regionHotkey] {
            NativeCompanion& companion = Companion();
            if (const HWND window = companion.window.load())
                SetHotkeys(companion, window, captureHotkey, regionHotkey);
        },
        8000);
}

void RetryMissingHotkeys() {
    if (!hotkeyMissing.load())
        return;
    RunOnNativeThread(
        [] {
            NativeCompanion& companion = Companion();
            if (const HWND window = companion.window.load())
                RetryHotkeys(companion, window);
        },
        8000);
}

std::vector<HotkeyStatus> CurrentHotkeyStatuses() {
    NativeCompanion& companion = Companion();
    const std::lock_guard guard(companion.statusLock);
    return companion.status;
}

void* CompanionTrayIcon() {
    return trayIcon;
}

void ShutdownEngine() {
    StopCompanionThread(Companion());
    trayAndHotkeyInstalled = false;
    ForgetCurrentImage(Engine());
}

}  // namespace Glimtak
