#pragma once
// The command runner's Win32 side: results posted to the main window as WM_HOST_RUN_DONE, the
// in-process handler with its output buffer, and the child process with its output pipe.

#include <windows.h>

#include <string_view>

#include "host/bridge/command_runner.h"
#include "host/host_app.h"
#include "host/host_config.h"

namespace WebView2ToolHost {

// The output buffer handed to an in-process handler, in UTF-16 units.
inline constexpr int kRunOutputCapacity = 262144;

// Posting to a window, executing through handler (a child process when it is null), terminating
// child processes, and std::thread.
RunnerPlatform WindowRunnerPlatform(CommandCallback handler);

// Runs the task: the handler when there is one, else "<exeFolder>\<cliName>" args as a hidden
// child process whose standard output and error are collected.
detail::RunOutcome ExecuteRunTask(detail::RunTask& task, CommandCallback handler);

// "run": reads the request and hands it to the runner.
void HandleRunRequest(HostApp& app, std::u16string_view message);

}  // namespace WebView2ToolHost
