#pragma once
// The command runner: the page's "run" requests executed off the user-interface thread, one at a
// time in arrival order on the control lane or side by side on a bounded pool of query threads,
// with cancels, time-outs and the close sequence, so that every request gets exactly one result.
//
// Portable: plain threads, mutexes and condition variables. How a task executes (the in-process
// handler or a child process), how a result reaches the user-interface thread and how threads are
// started come in through RunnerPlatform, so the same code runs natively under ThreadSanitizer.
//
// Locks: queueLock, runLock and each task's lock are never held together.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace WebView2ToolHost {

// Result texts the page shows as they stand.
inline constexpr std::u16string_view kRunCanceledText = u"已取消";
inline constexpr std::u16string_view kRunTimedOutText = u"执行超时";
inline constexpr std::u16string_view kRunClosingText = u"正在关闭，命令未执行";
inline constexpr std::u16string_view kPipeFailedText = u"管道创建失败";
inline constexpr std::u16string_view kStartFailedText = u"启动失败：同目录找不到 ";
inline constexpr std::u16string_view kThreadFailedText = u"无法启动执行线程，命令未执行";

inline constexpr std::uint32_t kMaxRunTimeoutMs = 86400000;

// Query requests run on at most this many threads at once: one per core the process may use,
// at least two and at most eight, so that a burst of requests cannot start a thread each.
std::size_t QueryPoolSize(unsigned usableCores);

namespace detail {

// One run request, shared by every party that may still post its one result.
struct RunTask {
    std::u16string id;
    std::u16string args;
    std::uint32_t timeoutMs = 0;  // 0: none
    bool queryLane = false;
    void* window = nullptr;  // where the result is posted: the main window when it arrived
    std::u16string exeFolder;
    std::u16string cliName;

    std::atomic<bool> abortRequested{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> resultPosted{false};

    // Guards process. The executing thread records its child here while it runs and clears it
    // before closing the handle, so the record never outlives the handle.
    std::mutex lock;
    void* process = nullptr;
};

// What executing a task gave.
struct RunOutcome {
    std::int32_t code = -1;
    std::u16string output;
};

}  // namespace detail

// The one result of a task, as it travels to the user-interface thread; or, marked late, what a
// command that was already answered as cancelled or timed out really gave when it ended.
struct RunResult {
    std::u16string id;
    std::u16string output;
    std::int32_t code = 0;
    bool canceled = false;  // code is -2
    bool timeout = false;   // code is -3
    bool late = false;
};

struct RunnerPlatform {
    // Hands a result to the user-interface thread of window; false when it could not (the record
    // is then freed by whoever holds it). Any thread.
    std::function<bool(void* window, std::unique_ptr<RunResult> result)> postResult;
    // Runs the task to its end: the in-process handler or a child process.
    std::function<detail::RunOutcome(detail::RunTask& task)> execute;
    // Ends a recorded child process with exit code 1; called with the task's lock held.
    std::function<void(void* process)> terminateProcess;
    // Starts a thread running body; false when none could be started (body is then dropped).
    std::function<bool(std::function<void()> body, std::thread& thread)> startThread;
};

// The default thread start: std::thread, false when the system refuses a thread.
bool StartStdThread(std::function<void()> body, std::thread& thread);

// The runner's state, created with the host and living until the process ends: detached query
// threads and watchdogs keep using it after the user-interface thread has moved on.
struct CommandRunner {
    RunnerPlatform platform;
    // Set by the close sequence; from then on new requests are answered at once.
    std::atomic<bool> stopping{false};

    std::mutex queueLock;  // guards controlQueue, workerStop, queryQueue and queryWorkers
    std::condition_variable queueSignal;
    std::deque<std::shared_ptr<detail::RunTask>> controlQueue;
    bool workerStop = false;

    // Query requests waiting for a pool thread, and the pool threads alive. A pool thread ends
    // when it finds the queue empty, so an idle runner keeps none.
    std::deque<std::shared_ptr<detail::RunTask>> queryQueue;
    std::size_t queryWorkers = 0;
    // Set before the first request; the default suits the machine the program runs on.
    std::size_t queryWorkerLimit = QueryPoolSize(std::thread::hardware_concurrency());

    // User-interface thread only.
    std::thread worker;
    bool workerRunning = false;

    std::mutex runLock;  // guards runningTasks and currentControl
    std::condition_variable controlDone;
    // Query requests from their arrival (queued for a pool thread or running), and the control
    // request while it runs; one entry per id.
    std::map<std::u16string, std::shared_ptr<detail::RunTask>> runningTasks;
    std::shared_ptr<detail::RunTask> currentControl;
};

// Reads "id", "args", "lane" and "timeoutMs" of a run request (a time-out outside 1 to
// 86400000 ms means none).
std::shared_ptr<detail::RunTask> ParseRunRequest(std::u16string_view message);

// User-interface thread: queues or starts the task, or answers it at once while closing.
void SubmitRunTask(CommandRunner& runner, std::shared_ptr<detail::RunTask> task);

// User-interface thread: cancels a queued or running request; an unknown id gets no answer.
void CancelRun(CommandRunner& runner, std::u16string_view id);

// Posts the task's one result; every later call for the task does nothing and returns false.
// Any thread.
bool PostRunResult(CommandRunner& runner, detail::RunTask& task, std::int32_t code,
                   std::u16string_view output);

// User-interface thread: starts the control-lane thread; false when it could not start (the
// next control request tries again, and is answered with an error if that fails too).
bool StartControlWorker(CommandRunner& runner);

// User-interface thread, after the message loop: lets the worker end, waiting at most
// stopWait for a running control command before leaving the worker to finish on its own.
void StopControlWorker(CommandRunner& runner,
                       std::chrono::milliseconds stopWait = std::chrono::milliseconds(500));

// User-interface thread, stopping already set: queued requests of both lanes are answered as
// closing, running ones are aborted (a child process is ended; an in-process command runs to its
// end).
void AbortAllRuns(CommandRunner& runner);

// Starts the detached close waiter: it waits up to timeout for a running control command, then
// calls then() on its own thread. False when the thread could not start.
bool StartCloseWaiter(CommandRunner& runner, std::chrono::milliseconds timeout,
                      std::function<void()> then);

}  // namespace WebView2ToolHost
