// Drives the command runner through random interleavings of finishing commands, cancels,
// time-outs, queue skips, child-process aborts, failing thread starts and the close sequence, and
// checks that every request received exactly one result with a code its history allows and the
// flags that belong to that code, and that no more query commands ran at once than the query
// pool holds (a small pool each round, so that query requests queue). Built with ThreadSanitizer;
// prints its figures.
//
//   runner_stress [--requests N] [--seed S]     (default 100000 requests)
//
// Exit code 0 when every check held.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/bridge/command_runner.h"

namespace {

using WebView2ToolHost::CommandRunner;
using WebView2ToolHost::RunResult;
using WebView2ToolHost::detail::RunOutcome;
using WebView2ToolHost::detail::RunTask;

constexpr int kRequestsPerRound = 16;

// What happened to one request, written by the driving thread and the executor.
struct RequestRecord {
    bool query = false;
    std::uint32_t timeoutMs = 0;
    bool childLike = false;
    bool submittedWhileClosing = false;
    bool cancelRequested = false;
    std::atomic<int> executions{0};
    std::atomic<int> results{0};
    std::atomic<int> lateResults{0};
    std::int32_t ownCode = 0;  // what its execution gave, when it ran
    std::int32_t lateCode = 0;
    std::int32_t code = 0;
    bool canceled = false;
    bool timeout = false;
};

// A stand-in child process: ends early when terminated.
struct FakeChild {
    std::atomic<bool> terminated{false};
};

struct Totals {
    long rounds = 0;
    long requests = 0;
    long results = 0;
    long lost = 0;
    long doubled = 0;
    long wrongCode = 0;
    long wrongFlags = 0;
    long doubleExecutions = 0;
    long byCode[6] = {};  // normal, -1, -2, -3, -4, other
    long threadStartFailures = 0;
    long closes = 0;
    long closeWaiterCalls = 0;
    long poolOverruns = 0;  // rounds where more query commands ran at once than the pool holds
    long lateOutcomes = 0;
    long wrongLate = 0;  // a late outcome missing, doubled, or not what the command gave
};

class Round {
public:
    Round(std::mt19937& random, Totals& totals) : random_(random), totals_(totals) {
        records_ = std::vector<RequestRecord>(kRequestsPerRound);
        runner_.queryWorkerLimit = static_cast<std::size_t>(Pick(1, 3));
        runner_.platform.postResult = [this](void*, std::unique_ptr<RunResult> result) {
            const int index = std::atoi(std::string(result->id.begin(), result->id.end()).c_str());
            RequestRecord& record = records_[static_cast<std::size_t>(index)];
            if (result->late) {
                if (record.lateResults.fetch_add(1) == 0)
                    record.lateCode = result->code;
                return (result->code & 7) != 5;
            }
            if (record.results.fetch_add(1) == 0) {
                record.code = result->code;
                record.canceled = result->canceled;
                record.timeout = result->timeout;
            }
            // Now and then the window is gone: the record is freed unsent, still the one result.
            return (result->code & 7) != 5;
        };
        runner_.platform.execute = [this](RunTask& task) { return Execute(task); };
        runner_.platform.terminateProcess = [](void* process) {
            static_cast<FakeChild*>(process)->terminated.store(true);
        };
        runner_.platform.startThread = [this](std::function<void()> body, std::thread& thread) {
            // Every fifth start fails in rounds that test refused threads (counted, not drawn
            // from the driver's random source, which only the driving thread may touch).
            if (failStarts_ && startCount_.fetch_add(1) % 5 == 3) {
                refusedStarts_.fetch_add(1);
                return false;
            }
            {
                const std::lock_guard<std::mutex> guard(threadsLock_);
                ++liveThreads_;
            }
            return WebView2ToolHost::StartStdThread(
                [this, body = std::move(body)] {
                    body();
                    const std::lock_guard<std::mutex> guard(threadsLock_);
                    --liveThreads_;
                    threadsDone_.notify_all();
                },
                thread);
        };
    }

    void Drive() {
        failStarts_ = Chance(10);
        const bool closes = Chance(40);
        const int closeAt = Pick(0, kRequestsPerRound);
        WebView2ToolHost::StartControlWorker(runner_);
        for (int index = 0; index < kRequestsPerRound; ++index) {
            if (closes && index == closeAt)
                Close();
            Submit(index);
            for (int op = Pick(0, 3); op > 0; --op)
                Interleave(index);
        }
        if (closes && closeAt == kRequestsPerRound)
            Close();
        // Without a close every request ends on its own before the worker stops (stopping skips
        // what is still queued, which only a close may do here).
        if (!closes) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!AllAnswered() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        WebView2ToolHost::StopControlWorker(runner_, std::chrono::milliseconds(2000));
        std::unique_lock<std::mutex> guard(threadsLock_);
        threadsDone_.wait(guard, [this] { return liveThreads_ == 0; });
    }

    void Check() {
        ++totals_.rounds;
        totals_.threadStartFailures += refusedStarts_.load();
        if (static_cast<std::size_t>(mostQueriesRunning_.load()) > runner_.queryWorkerLimit)
            ++totals_.poolOverruns;
        if (closed_) {
            ++totals_.closes;
            totals_.closeWaiterCalls += closeWaiterCalls_.load();
            if (closeWaiterStarted_ && closeWaiterCalls_.load() != 1)
                ++totals_.doubled;
        }
        for (RequestRecord& record : records_) {
            ++totals_.requests;
            const int results = record.results.load();
            totals_.results += results;
            if (results == 0) {
                ++totals_.lost;
                continue;
            }
            if (results > 1)
                ++totals_.doubled;
            if (record.executions.load() > 1)
                ++totals_.doubleExecutions;
            totals_.lateOutcomes += record.lateResults.load();
            if (!LateOutcomeAllowed(record))
                ++totals_.wrongLate;
            if (record.canceled != (record.code == -2) || record.timeout != (record.code == -3))
                ++totals_.wrongFlags;
            if (!CodeAllowed(record)) {
                if (++totals_.wrongCode <= 5)
                    std::fprintf(stderr,
                                 "wrong code %d: query %d timeout %u child %d closing %d cancel %d "
                                 "executed %d closed %d refused %d\n",
                                 record.code, record.query, record.timeoutMs, record.childLike,
                                 record.submittedWhileClosing, record.cancelRequested,
                                 record.executions.load(), closed_, failStarts_);
            }
            ++totals_.byCode[CodeSlot(record.code)];
        }
    }

private:
    bool AllAnswered() const {
        for (const RequestRecord& record : records_)
            if (record.results.load() == 0)
                return false;
        return true;
    }

    bool Chance(int percent) { return Pick(0, 99) < percent; }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    static int CodeSlot(std::int32_t code) {
        if (code >= 1000)
            return 0;
        if (code <= -1 && code >= -4)
            return static_cast<int>(-code);
        return 5;
    }

    // A command that ran and was answered with something other than what it gave is followed by
    // exactly one late outcome carrying that, unless it was stopped (a child ended: -2); one that
    // was answered with its own result may have one only when a cancel or time-out crossed its
    // end. A command that never ran has none, unless its thread could not start while it was
    // being cancelled.
    bool LateOutcomeAllowed(const RequestRecord& record) const {
        const int lates = record.lateResults.load();
        if (lates > 1)
            return false;
        if (record.executions.load() == 0)
            return lates == 0 || (failStarts_ && record.lateCode == -1);
        if (lates == 1)
            return record.lateCode == record.ownCode && record.ownCode != -2;
        return record.code == record.ownCode || record.ownCode == -2;
    }

    bool CodeAllowed(const RequestRecord& record) const {
        const bool executed = record.executions.load() > 0;
        if (record.submittedWhileClosing)
            return record.code == -4 && !executed;
        switch (record.code) {
            case -1:
                return failStarts_ && !executed;
            case -2:
                return record.cancelRequested || closed_;
            case -3:
                return record.timeoutMs != 0 && executed;
            case -4:
                return closed_ && !executed;
            default:
                return record.code >= 1000 && executed;
        }
    }

    RunOutcome Execute(RunTask& task) {
        const int index = std::atoi(std::string(task.id.begin(), task.id.end()).c_str());
        RequestRecord& record = records_[static_cast<std::size_t>(index)];
        record.executions.fetch_add(1);
        if (task.queryLane) {
            const int running = queriesRunning_.fetch_add(1) + 1;
            int most = mostQueriesRunning_.load();
            while (running > most && !mostQueriesRunning_.compare_exchange_weak(most, running)) {
            }
        }
        const RunOutcome outcome = Work(task, index, record);
        record.ownCode = outcome.code;
        if (task.queryLane)
            queriesRunning_.fetch_sub(1);
        return outcome;
    }

    RunOutcome Work(RunTask& task, int index, RequestRecord& record) {
        // Each request's own work: a few hundred microseconds at most, sometimes longer than
        // its time-out.
        const int spins = (index * 7919 + static_cast<int>(task.args.size())) % 30;
        if (!record.childLike) {
            for (int i = 0; i < spins; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(10));
            return {1000 + index, task.args};
        }
        FakeChild child;
        {
            const std::lock_guard<std::mutex> guard(task.lock);
            task.process = &child;
            if (task.abortRequested.load())
                child.terminated.store(true);
        }
        for (int i = 0; i < spins && !child.terminated.load(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(10));
        {
            const std::lock_guard<std::mutex> guard(task.lock);
            task.process = nullptr;
        }
        return {task.abortRequested.load() ? -2 : 1000 + index, task.args};
    }

    void Submit(int index) {
        RequestRecord& record = records_[static_cast<std::size_t>(index)];
        record.query = Chance(25);
        record.timeoutMs = Chance(30) ? static_cast<std::uint32_t>(Pick(1, 3)) : 0;
        record.childLike = Chance(30);
        record.submittedWhileClosing = closed_;
        auto task = std::make_shared<RunTask>();
        task->id = std::u16string(u"") + ToText(index);
        task->args = std::u16string(static_cast<std::size_t>(Pick(0, 40)), u'a');
        task->queryLane = record.query;
        task->timeoutMs = record.timeoutMs;
        task->window = this;
        WebView2ToolHost::SubmitRunTask(runner_, std::move(task));
    }

    void Interleave(int lastIndex) {
        switch (Pick(0, 3)) {
            case 0: {
                const int target = Pick(0, lastIndex);
                records_[static_cast<std::size_t>(target)].cancelRequested = true;
                WebView2ToolHost::CancelRun(runner_, ToText(target));
                break;
            }
            case 1:
                WebView2ToolHost::CancelRun(runner_, u"unknown");
                break;
            case 2:
                std::this_thread::yield();
                break;
            default:
                std::this_thread::sleep_for(std::chrono::microseconds(Pick(0, 300)));
                break;
        }
    }

    void Close() {
        closed_ = true;
        runner_.stopping.store(true);
        WebView2ToolHost::AbortAllRuns(runner_);
        closeWaiterStarted_ =
            WebView2ToolHost::StartCloseWaiter(runner_, std::chrono::milliseconds(Pick(0, 3)),
                                               [this] { closeWaiterCalls_.fetch_add(1); });
    }

    static std::u16string ToText(int value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }

    std::mt19937& random_;
    Totals& totals_;
    CommandRunner runner_;
    std::vector<RequestRecord> records_;
    bool failStarts_ = false;
    bool closed_ = false;
    bool closeWaiterStarted_ = false;
    std::atomic<int> closeWaiterCalls_{0};
    std::atomic<int> startCount_{0};
    std::atomic<int> refusedStarts_{0};
    std::atomic<int> queriesRunning_{0};
    std::atomic<int> mostQueriesRunning_{0};
    std::mutex threadsLock_;
    std::condition_variable threadsDone_;
    int liveThreads_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    long requests = 100000;
    unsigned seed = 20261217;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--requests") == 0)
            requests = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    std::mt19937 random(seed);
    Totals totals;
    const auto started = std::chrono::steady_clock::now();
    while (totals.requests < requests) {
        Round round(random, totals);
        round.Drive();
        round.Check();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("runner_stress: seed %u, %ld rounds, %ld requests (interleavings), %.1f s\n", seed,
                totals.rounds, totals.requests, seconds);
    std::printf(
        "  results %ld, lost %ld, doubled %ld, wrong code %ld, wrong flags %ld, "
        "executed twice %ld\n",
        totals.results, totals.lost, totals.doubled, totals.wrongCode, totals.wrongFlags,
        totals.doubleExecutions);
    std::printf("  codes: own %ld, -1 %ld, -2 %ld, -3 %ld, -4 %ld, other %ld\n", totals.byCode[0],
                totals.byCode[1], totals.byCode[2], totals.byCode[3], totals.byCode[4],
                totals.byCode[5]);
    std::printf("  rounds closed %ld (close waiter ran %ld times), refused thread starts %ld\n",
                totals.closes, totals.closeWaiterCalls, totals.threadStartFailures);
    std::printf("  rounds with more query commands running than the pool holds %ld\n",
                totals.poolOverruns);
    std::printf("  late outcomes %ld, wrong or missing %ld\n", totals.lateOutcomes,
                totals.wrongLate);
    const bool clean = totals.lost == 0 && totals.doubled == 0 && totals.wrongCode == 0 &&
                       totals.wrongFlags == 0 && totals.doubleExecutions == 0 &&
                       totals.poolOverruns == 0 && totals.wrongLate == 0 &&
                       totals.results == totals.requests;
    std::printf("%s\n", clean ? "PASS" : "FAIL");
    return clean ? 0 : 1;
}
