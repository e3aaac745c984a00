// The command runner's side of the main window, before the runner itself exists: there are no
// queued or running commands, so closing only has to run the engine's shut-down hook.

#include <windows.h>

#include "common/scoped_win.h"

#include "host/host_hooks.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {

void StartControlWorker(HostApp&) {}

void StopControlWorker(HostApp&) {}

void AbortAllRuns(HostApp&) {}

namespace {

// Close waiter thread: takes no lock; calls the engine's hook, then reports back by post.
DWORD WINAPI CloseWaiterMain(void* parameter) {
    const HWND window = static_cast<HWND>(parameter);
    if (const EngineShutdownFunction shutdown = EngineShutdownHook.load())
        shutdown();
    if (IsWindow(window))
        PostMessageW(window, WM_HOST_CLOSE_DONE, 0, 0);
    return 0;
}

}  // namespace

bool StartCloseWaiter(HostApp&, HWND window) {
    // Detached: the thread handle is not needed, the post is the only answer.
    const Glimtak::ScopedKernelHandle thread(
        CreateThread(nullptr, 0, CloseWaiterMain, window, 0, nullptr));
    return thread.IsValid();
}

void DeliverRunResult(HostApp*, LPARAM) {}

}  // namespace WebView2ToolHost
