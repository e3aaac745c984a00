#include "host/bridge/command_runner_win.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "host/bridge/json_text.h"
#include "common/host_hooks_win.h"
#include "host/host_messages.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {
namespace {

using detail::RunOutcome;
using detail::RunTask;

constexpr DWORD kPipeChunkBytes = 4096;
constexpr DWORD kPipePollMs = 20;
constexpr std::u16string_view kNoMemoryText = u"内存不足，命令未执行";

// Any thread: the record belongs to the window once posted, and is freed here otherwise.
bool PostResultToWindow(void* window, std::unique_ptr<RunResult> result) {
    const HWND target = static_cast<HWND>(window);
    if (target == nullptr || !result)
        return false;
    if (!PostMessageW(target, WM_HOST_RUN_DONE, 0, reinterpret_cast<LPARAM>(result.get())))
        return false;
    result.release();
    return true;
}

RunOutcome ExecuteInProcess(const RunTask& task, CommandCallback handler) {
    const std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[kRunOutputCapacity]);
    if (!buffer)
        return {-1, std::u16string(kNoMemoryText)};
    buffer[0] = L'\0';
    const std::wstring args = Glimtak::ToWide(task.args);
    const int code = handler(args.c_str(), buffer.get(), kRunOutputCapacity);
    // A handler that forgot the terminator still cannot make us read past the buffer.
    const std::size_t length = wcsnlen(buffer.get(), kRunOutputCapacity);
    return {code, Glimtak::FromWide(std::wstring_view(buffer.get(), length))};
}

// Appends what the pipe holds now; false once every write end is closed and all was read.
bool ReadAvailable(HANDLE reader, std::string& bytes) {
    char chunk[kPipeChunkBytes];
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available == 0)
            return true;
        DWORD got = 0;
        if (!ReadFile(reader, chunk, std::min(available, kPipeChunkBytes), &got, nullptr) ||
            got == 0)
            return false;
        bytes.append(chunk, got);
    }
}

// Reads the child's output while it runs, so that it never blocks on a full pipe, and stops once
// the child has ended and the pipe is drained. The pipe's end alone is not enough: a process that
// inherited the write end (a grandchild, or a killed child whose handles Wine's server keeps a
// while) can hold it open long after the child is gone, and the lane would wait for good.
std::string ReadChildOutput(HANDLE reader, HANDLE process) {
    std::string bytes;
    while (ReadAvailable(reader, bytes)) {
        if (WaitForSingleObject(process, kPipePollMs) == WAIT_OBJECT_0) {
            // Whatever the child wrote before it ended is in the pipe by now.
            ReadAvailable(reader, bytes);
            break;
        }
    }
    return bytes;
}

RunOutcome ExecuteChildProcess(RunTask& task, const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return {-1, std::u16string(kPipeFailedText)};
    Glimtak::ScopedFileHandle reader(readEnd);
    Glimtak::ScopedFileHandle writer(writeEnd);
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writer.Get();
    startup.hStdError = writer.Get();
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    const std::wstring folder = Glimtak::ToWide(task.exeFolder);
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // Only the child may hold the write end now, or the pipe never reports its end.
    writer.Reset();
    if (!started)
        return {-1, std::u16string(kStartFailedText) + task.cliName};
    Glimtak::ScopedKernelHandle process(info.hProcess);
    const Glimtak::ScopedKernelHandle thread(info.hThread);
    {
        const std::lock_guard<std::mutex> guard(task.lock);
        task.process = process.Get();
        if (task.abortRequested.load())
            TerminateProcess(process.Get(), 1);
    }

    const std::string bytes = ReadChildOutput(reader.Get(), process.Get());
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    std::int32_t code =
        GetExitCodeProcess(process.Get(), &exitCode) ? static_cast<std::int32_t>(exitCode) : -1;
    if (task.abortRequested.load())
        code = -2;
    {
        const std::lock_guard<std::mutex> guard(task.lock);
        if (task.process == process.Get())
            task.process = nullptr;
    }
    return {code, Glimtak::Utf8ToUtf16(bytes)};
}

}  // namespace

RunOutcome ExecuteRunTask(RunTask& task, CommandCallback handler) {
    if (handler != nullptr)
        return ExecuteInProcess(task, handler);
    const std::wstring commandLine = L"\"" + Glimtak::ToWide(task.exeFolder) + L"\\" +
                                     Glimtak::ToWide(task.cliName) + L"\" " +
                                     Glimtak::ToWide(task.args);
    return ExecuteChildProcess(task, commandLine);
}

RunnerPlatform WindowRunnerPlatform(CommandCallback handler) {
    RunnerPlatform platform;
    platform.postResult = PostResultToWindow;
    platform.execute = [handler](RunTask& task) { return ExecuteRunTask(task, handler); };
    platform.terminateProcess = [](void* process) { TerminateProcess(process, 1); };
    platform.startThread = StartStdThread;
    return platform;
}

void HandleRunRequest(HostApp& app, std::u16string_view message) {
    auto task = ParseRunRequest(message);
    task->window = app.window;
    task->exeFolder = Glimtak::FromWide(app.exeFolder);
    task->cliName = Glimtak::FromWide(app.cliExeName);
    SubmitRunTask(app.runner, std::move(task));
}

// ---- The main window's calls into the runner. ----

namespace {

// The cores this process may run on; 0 when the system does not say.
unsigned UsableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 0;
    unsigned cores = 0;
    for (; process != 0; process &= process - 1)
        ++cores;
    return cores;
}

}  // namespace

void StartControlWorker(HostApp& app) {
    app.runner.platform = WindowRunnerPlatform(app.config.commandHandler);
    app.runner.queryWorkerLimit = QueryPoolSize(UsableCores());
    StartControlWorker(app.runner);
}

void StopControlWorker(HostApp& app) {
    StopControlWorker(app.runner);
}

void AbortAllRuns(HostApp& app) {
    AbortAllRuns(app.runner);
}

bool StartCloseWaiter(HostApp& app, HWND window) {
    const std::chrono::milliseconds wait(app.config.closeTimeoutMs != 0 ? app.config.closeTimeoutMs
                                                                        : 2500);
    // Runs on the close waiter's thread once the control command has ended or the wait ran out.
    return StartCloseWaiter(app.runner, wait, [window] {
        if (const EngineShutdownFunction shutdown = EngineShutdownHook.load())
            shutdown();
        if (IsWindow(window))
            PostMessageW(window, WM_HOST_CLOSE_DONE, 0, 0);
    });
}

void DeliverRunResult(HostApp* app, LPARAM record) {
    const std::unique_ptr<RunResult> result(reinterpret_cast<RunResult*>(record));
    if (app == nullptr || !result || !app->webView || app->window == nullptr)
        return;
    const std::wstring json =
        Glimtak::ToWide(result->late ? LateRunResultJson(result->id, result->code, result->output)
                                     : RunResultJson(result->id, result->code, result->output));
    PostJsonToPage(*app, json.c_str());
}

}  // namespace WebView2ToolHost
