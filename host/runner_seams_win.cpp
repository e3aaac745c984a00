// The command runner's side of the main window, before the runner itself exists: there are no
// queued or running commands, so closing only has to run the engine's shut-down hook.

#include <thread>

#include "host/host_hooks.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {

void StartControlWorker(HostApp&) {}

void StopControlWorker(HostApp&) {}

void AbortAllRuns(HostApp&) {}

bool StartCloseWaiter(HostApp&, HWND window) {
    // Close waiter thread: takes no lock; calls the engine's hook, then reports back by post.
    std::thread waiter([window] {
        if (const EngineShutdownFunction shutdown = EngineShutdownHook.load())
            shutdown();
        if (IsWindow(window))
            PostMessageW(window, WM_HOST_CLOSE_DONE, 0, 0);
    });
    waiter.detach();
    return true;
}

void DeliverRunResult(HostApp*, LPARAM) {}

}  // namespace WebView2ToolHost
