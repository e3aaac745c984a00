#include "host/bridge/command_runner.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "host/bridge/json_fields.h"

namespace WebView2ToolHost {

bool StartStdThread(std::function<void()> body, std::thread& thread) {
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

namespace {

using detail::RunOutcome;
using detail::RunTask;
using TaskPtr = std::shared_ptr<RunTask>;

constexpr auto kWatchdogStep = std::chrono::milliseconds(25);
constexpr std::u16string_view kExecuteFailedText = u"命令执行失败";

std::unique_ptr<RunResult> ResultOf(const RunTask& task, std::int32_t code,
                                    std::u16string_view output) {
    auto result = std::make_unique<RunResult>();
    result->id = task.id;
    result->output.assign(output);
    result->code = code;
    result->canceled = code == -2;
    result->timeout = code == -3;
    return result;
}

// Takes the task's lock: ends a child process that is still recorded.
void TerminateRecordedProcess(CommandRunner& runner, RunTask& task) {
    const std::lock_guard<std::mutex> guard(task.lock);
    if (task.process != nullptr && runner.platform.terminateProcess)
        runner.platform.terminateProcess(task.process);
}

bool StartThread(CommandRunner& runner, std::function<void()> body, std::thread& thread) {
    return runner.platform.startThread ? runner.platform.startThread(std::move(body), thread)
                                       : StartStdThread(std::move(body), thread);
}

bool StartDetached(CommandRunner& runner, std::function<void()> body) {
    std::thread thread;
    if (!StartThread(runner, std::move(body), thread))
        return false;
    if (thread.joinable())
        thread.detach();
    return true;
}

// Watchdog thread, one per timed task: takes the task's lock only. The time-out counts from the
// start of execution; the result is posted before the abort mark is set, so a command that ends
// at the same moment cannot turn the time-out into a cancel.
void RunWatchdog(CommandRunner& runner, const TaskPtr& task) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(task->timeoutMs);
    while (!task->finished.load() && !task->abortRequested.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kWatchdogStep, deadline - now));
    }
    if (task->finished.load() || task->abortRequested.load())
        return;
    PostRunResult(runner, *task, -3, kRunTimedOutText);
    task->abortRequested.store(true);
    TerminateRecordedProcess(runner, *task);
}

// Starts the watchdog when the task has a time-out, then executes the task. A task whose
// watchdog cannot start is not run: its time-out could not be kept.
RunOutcome ExecuteWithWatchdog(CommandRunner& runner, const TaskPtr& task) {
    if (task->timeoutMs != 0 &&
        !StartDetached(runner, [&runner, task] { RunWatchdog(runner, task); }))
        return {-1, std::u16string(kThreadFailedText)};
    RunOutcome outcome;
    try {
        outcome = runner.platform.execute(*task);
    } catch (const std::exception&) {
        outcome = {-1, std::u16string(kExecuteFailedText)};
    }
    return outcome;
}

// An in-process command cannot be stopped safely (a save in mid-write, say), so one that was
// answered as cancelled or timed out, or aborted by the close, runs to its end. Its result then
// said something other than what happened; what it really gave follows as a late outcome, so
// that the page is not left believing that a file it asked for was never written.
void PostOutcome(CommandRunner& runner, RunTask& task, const RunOutcome& outcome) {
    if (!task.abortRequested.load() && PostRunResult(runner, task, outcome.code, outcome.output))
        return;
    // Aborted by the close: its one result, unless a cancel or time-out gave it already.
    PostRunResult(runner, task, -2, kRunCanceledText);
    // A command that was stopped, a child process ended say, has nothing more to tell.
    if (outcome.code == -2)
        return;
    auto late = ResultOf(task, outcome.code, outcome.output);
    late->late = true;
    if (runner.platform.postResult)
        runner.platform.postResult(task.window, std::move(late));
}

void ForgetRunningEntry(CommandRunner& runner, const TaskPtr& task) {
    const std::lock_guard<std::mutex> guard(runner.runLock);
    const auto entry = runner.runningTasks.find(task->id);
    if (entry != runner.runningTasks.end() && entry->second == task)
        runner.runningTasks.erase(entry);
}

// One query task on a pool thread: takes runLock.
void RunQueryTask(CommandRunner& runner, const TaskPtr& task) {
    if (runner.stopping.load() || task->abortRequested.load()) {
        PostRunResult(runner, *task, -2, kRunCanceledText);
        ForgetRunningEntry(runner, task);
        return;
    }
    const RunOutcome outcome = ExecuteWithWatchdog(runner, task);
    task->finished.store(true);
    {
        // Whatever task the entry now holds: a newer request with the same id that is still
        // running can no longer be cancelled by id.
        const std::lock_guard<std::mutex> guard(runner.runLock);
        runner.runningTasks.erase(task->id);
    }
    PostOutcome(runner, *task, outcome);
}

// A query pool thread: takes queueLock, then (released) runLock; never both. It runs queued query
// tasks until it finds the queue empty and ends; the count of live pool threads drops under the
// same lock that a new request is queued under, so no request is left without a thread.
void QueryWorker(CommandRunner& runner) {
    for (;;) {
        TaskPtr task;
        {
            const std::lock_guard<std::mutex> guard(runner.queueLock);
            if (runner.queryQueue.empty()) {
                --runner.queryWorkers;
                return;
            }
            task = std::move(runner.queryQueue.front());
            runner.queryQueue.pop_front();
        }
        RunQueryTask(runner, task);
    }
}

// Queues the task for the pool, starting a pool thread while fewer than the limit are alive.
void SubmitQueryTask(CommandRunner& runner, TaskPtr task) {
    {
        // Cancellable by id from its arrival, also while it waits for a pool thread.
        const std::lock_guard<std::mutex> guard(runner.runLock);
        runner.runningTasks[task->id] = task;
    }
    bool startWorker = false;
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        runner.queryQueue.push_back(task);
        if (runner.queryWorkers < std::max<std::size_t>(runner.queryWorkerLimit, 1)) {
            ++runner.queryWorkers;
            startWorker = true;
        }
    }
    if (!startWorker || StartDetached(runner, [&runner] { QueryWorker(runner); }))
        return;
    // Threads already alive serve the queue; with none, nothing ever would.
    std::deque<TaskPtr> stranded;
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        if (--runner.queryWorkers == 0)
            stranded.swap(runner.queryQueue);
    }
    for (const TaskPtr& waiting : stranded) {
        ForgetRunningEntry(runner, waiting);
        PostRunResult(runner, *waiting, -1, kThreadFailedText);
    }
}

// The control worker: takes queueLock, then (released) runLock; never both.
void ControlWorker(CommandRunner& runner) {
    for (;;) {
        TaskPtr task;
        {
            std::unique_lock<std::mutex> queue(runner.queueLock);
            runner.queueSignal.wait(
                queue, [&runner] { return !runner.controlQueue.empty() || runner.workerStop; });
            if (runner.controlQueue.empty())
                return;
            task = std::move(runner.controlQueue.front());
            runner.controlQueue.pop_front();
        }
        if (runner.stopping.load() || task->abortRequested.load()) {
            PostRunResult(runner, *task, -2, kRunCanceledText);
            continue;
        }
        {
            const std::lock_guard<std::mutex> guard(runner.runLock);
            runner.runningTasks[task->id] = task;
            runner.currentControl = task;
        }
        const RunOutcome outcome = ExecuteWithWatchdog(runner, task);
        task->finished.store(true);
        {
            const std::lock_guard<std::mutex> guard(runner.runLock);
            runner.runningTasks.erase(task->id);
            if (runner.currentControl == task)
                runner.currentControl.reset();
        }
        runner.controlDone.notify_all();
        PostOutcome(runner, *task, outcome);
    }
}

}  // namespace

std::size_t QueryPoolSize(unsigned usableCores) {
    return std::min<std::size_t>(std::max(2u, usableCores), 8);
}

std::shared_ptr<detail::RunTask> ParseRunRequest(std::u16string_view message) {
    auto task = std::make_shared<RunTask>();
    task->id = JsonStringField(message, u"id");
    task->args = JsonStringField(message, u"args");
    task->queryLane = JsonStringField(message, u"lane") == u"query";
    const std::int64_t timeout = JsonIntField(message, u"timeoutMs", 0);
    task->timeoutMs =
        timeout >= 1 && timeout <= kMaxRunTimeoutMs ? static_cast<std::uint32_t>(timeout) : 0;
    return task;
}

bool PostRunResult(CommandRunner& runner, detail::RunTask& task, std::int32_t code,
                   std::u16string_view output) {
    if (task.resultPosted.exchange(true))
        return false;
    if (runner.platform.postResult)
        runner.platform.postResult(task.window, ResultOf(task, code, output));
    return true;
}

bool StartControlWorker(CommandRunner& runner) {
    if (runner.workerRunning)
        return true;
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        runner.workerStop = false;
    }
    runner.workerRunning = StartThread(
        runner, [&runner] { ControlWorker(runner); }, runner.worker);
    return runner.workerRunning;
}

void SubmitRunTask(CommandRunner& runner, std::shared_ptr<detail::RunTask> task) {
    if (!task)
        return;
    if (runner.stopping.load()) {
        PostRunResult(runner, *task, -4, kRunClosingText);
        return;
    }
    if (task->queryLane) {
        SubmitQueryTask(runner, std::move(task));
        return;
    }
    // A worker that could not start before gets another chance with each control request.
    if (!StartControlWorker(runner)) {
        PostRunResult(runner, *task, -1, kThreadFailedText);
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        runner.controlQueue.push_back(std::move(task));
    }
    runner.queueSignal.notify_one();
}

void CancelRun(CommandRunner& runner, std::u16string_view id) {
    if (id.empty())
        return;
    TaskPtr task;
    {
        const std::lock_guard<std::mutex> guard(runner.runLock);
        const auto entry = runner.runningTasks.find(std::u16string(id));
        if (entry != runner.runningTasks.end())
            task = entry->second;
    }
    if (!task) {
        // A queued task stays in the queue and is skipped, unrun, when its turn comes.
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        const auto queued =
            std::find_if(runner.controlQueue.begin(), runner.controlQueue.end(),
                         [id](const TaskPtr& candidate) { return candidate->id == id; });
        if (queued != runner.controlQueue.end())
            task = *queued;
    }
    if (!task)
        return;
    task->abortRequested.store(true);
    TerminateRecordedProcess(runner, *task);
    PostRunResult(runner, *task, -2, kRunCanceledText);
}

void AbortAllRuns(CommandRunner& runner) {
    std::deque<TaskPtr> queued;
    std::deque<TaskPtr> queuedQueries;
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        queued.swap(runner.controlQueue);
        queuedQueries.swap(runner.queryQueue);
    }
    for (const TaskPtr& task : queuedQueries) {
        ForgetRunningEntry(runner, task);
        queued.push_back(task);
    }
    for (const TaskPtr& task : queued) {
        task->abortRequested.store(true);
        PostRunResult(runner, *task, -4, kRunClosingText);
    }
    std::vector<TaskPtr> running;
    {
        const std::lock_guard<std::mutex> guard(runner.runLock);
        for (const auto& entry : runner.runningTasks)
            running.push_back(entry.second);
        // The executing control task even when a same-id query request took its entry.
        if (runner.currentControl &&
            std::find(running.begin(), running.end(), runner.currentControl) == running.end())
            running.push_back(runner.currentControl);
    }
    for (const TaskPtr& task : running) {
        task->abortRequested.store(true);
        TerminateRecordedProcess(runner, *task);
    }
}

void StopControlWorker(CommandRunner& runner, std::chrono::milliseconds stopWait) {
    // Nothing is delivered any more: requests still queued are skipped instead of run.
    runner.stopping.store(true);
    {
        const std::lock_guard<std::mutex> guard(runner.queueLock);
        runner.workerStop = true;
    }
    runner.queueSignal.notify_all();
    if (!runner.workerRunning)
        return;
    bool idle = false;
    {
        std::unique_lock<std::mutex> guard(runner.runLock);
        idle = runner.controlDone.wait_for(guard, stopWait,
                                           [&runner] { return !runner.currentControl; });
    }
    if (idle && runner.worker.joinable())
        runner.worker.join();
    else if (runner.worker.joinable())
        runner.worker.detach();  // a command that does not end must not hold the exit
    runner.workerRunning = false;
}

bool StartCloseWaiter(CommandRunner& runner, std::chrono::milliseconds timeout,
                      std::function<void()> then) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Close waiter thread: takes runLock only while waiting.
    return StartDetached(runner, [&runner, deadline, then = std::move(then)] {
        {
            std::unique_lock<std::mutex> guard(runner.runLock);
            runner.controlDone.wait_until(guard, deadline,
                                          [&runner] { return !runner.currentControl; });
        }
        if (then)
            then();
    });
}

}  // namespace WebView2ToolHost
