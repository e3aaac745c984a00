// The command runner's rules with real threads and a scripted executor: lanes, order, cancels,
// time-outs, the close sequence and threads that cannot be started. Every case checks that each
// request got exactly one result.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "host/bridge/command_runner.h"

namespace WebView2ToolHost {
namespace {

using namespace std::chrono_literals;
using detail::RunOutcome;
using detail::RunTask;

// A gate that commands named "wait:<name>" hold at until it opens.
struct Gate {
    // Guards open and waiting. It is separate from the fixture's lock_, so a command held here
    // does not block the recording of other results.
    std::mutex lock;
    // Signals both ways: an arriving command wakes the test, and opening wakes the commands. Each
    // waiter therefore checks its own condition again.
    std::condition_variable changed;
    // Never set back to false, so commands that arrive after the opening pass straight through.
    bool open = false;
    // Counts arrivals and is not lowered when commands leave, so it gives how many have ever
    // reached the gate.
    int waiting = 0;
};

// Runs a real CommandRunner with its platform hooks replaced. Submit hands in a task, a runner
// thread calls Execute, and postResult files the answer where AwaitResult finds it. lock_ guards
// the recorded results, ids, gates and scripted starts, and changed_ signals new results and ended
// threads. The runner has locks of its own for its queues and running tasks.
class RunnerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The largest pool any machine gets, so that the cases holding several query commands at
        // once behave the same on a machine of two cores; the pool's own cases set theirs.
        runner_.queryWorkerLimit = QueryPoolSize(64);
        // Copies the result under lock_, because runner threads post while the test thread reads
        // the vectors. Late outcomes go into a list of their own, so that counting results_ shows
        // how many answers a request really got. The window must be the one that Submit put into
        // the task.
        runner_.platform.postResult = [this](void* window, std::unique_ptr<RunResult> result) {
            const std::lock_guard<std::mutex> guard(lock_);
            EXPECT_EQ(window, &window_);
            (result->late ? lateResults_ : results_).push_back(*result);
            changed_.notify_all();
            return true;
        };
        runner_.platform.execute = [this](RunTask& task) { return Execute(task); };
        // The scripted executor starts no process, so there is nothing to end. A command that was
        // cancelled or timed out stays held until its gate opens.
        runner_.platform.terminateProcess = [](void*) {};
        // Takes the next scripted outcome if there is one and otherwise starts a real thread. A
        // scripted failure returns before the count is raised, and the body never runs.
        runner_.platform.startThread = [this](std::function<void()> body, std::thread& thread) {
            {
                const std::lock_guard<std::mutex> guard(lock_);
                if (!startOutcomes_.empty()) {
                    const bool succeeds = startOutcomes_.front();
                    startOutcomes_.pop_front();
                    if (!succeeds)
                        return false;
                }
            }
            // Raised before the thread starts. If the thread counted itself, a waiter could see
            // zero while it was still on its way.
            ++liveThreads_;
            return StartStdThread(
                [this, body = std::move(body)] {
                    // The count falls only after the body has returned, so zero means that no
                    // counted thread still uses the runner. Signalling with lock_ held keeps the
                    // waiter from going on, and the fixture from being destroyed, during the call.
                    body();
                    const std::lock_guard<std::mutex> guard(lock_);
                    --liveThreads_;
                    changed_.notify_all();
                },
                thread);
        };
    }

    void TearDown() override {
        // Gates open first, because a command still held at one would keep its thread from ending
        // and the waits below could not succeed. Open looks up names that already exist, so it
        // adds nothing to the map being walked.
        for (auto& entry : gates_)
            Open(entry.first);
        // This is a second call after a case that used SettleAndCount, and some cases never
        // started a control worker, so stopping has to work in both situations.
        StopControlWorker(runner_);
        // Detached query threads and watchdogs use the runner until they end.
        std::unique_lock<std::mutex> guard(lock_);
        EXPECT_TRUE(changed_.wait_for(guard, 10s, [this] { return liveThreads_.load() == 0; }));
    }

    // Notes the id before the command does anything, so WasExecuted is true from the start of a
    // command and not only from its end.
    RunOutcome Execute(RunTask& task) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            executed_.push_back(task.id);
            // running_ is raised before the comparison, so the peak includes this command.
            maxRunning_ = std::max(maxRunning_, ++running_);
        }
        // Runs without lock_: the command may block until the test opens a gate, and GateNamed
        // takes lock_ itself.
        const RunOutcome outcome = ExecuteScripted(task);
        const std::lock_guard<std::mutex> guard(lock_);
        --running_;
        return outcome;
    }

    // The arguments are the script. "wait:x" holds at gate x and then echoes, "code:-2" returns
    // that code with the output "own", and anything else echoes at once. An echo gives the length
    // as its code: "ccc" returns 3 and "out:ccc", and "wait:one" returns 8 and "out:wait:one".
    RunOutcome ExecuteScripted(RunTask& task) {
        const std::string args = Glimtak::Utf16ToUtf8(task.args);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The 5 below is the length of "wait:", and of "code:" as well.
        if (args.rfind("wait:", 0) == 0) {
            Gate& gate = GateNamed(args.substr(5));
            std::unique_lock<std::mutex> guard(gate.lock);
            ++gate.waiting;
            gate.changed.notify_all();
            gate.changed.wait(guard, [&gate] { return gate.open; });
        }
        if (args.rfind("code:", 0) == 0)
            return {std::atoi(args.c_str() + 5), u"own"};
        return {static_cast<std::int32_t>(args.size()), u"out:" + task.args};
    }

    // Whichever side asks first, test or command, creates the gate. The reference stays valid
    // after lock_ is released, because gates are never removed while a case runs.
    Gate& GateNamed(const std::string& name) {
        const std::lock_guard<std::mutex> guard(lock_);
        auto& gate = gates_[name];
        if (!gate)
            gate = std::make_unique<Gate>();
        return *gate;
    }

    // Must be called without lock_ held, as GateNamed locks it and the mutex is not recursive.
    void Open(const std::string& name) {
        Gate& gate = GateNamed(name);
        const std::lock_guard<std::mutex> guard(gate.lock);
        gate.open = true;
        gate.changed.notify_all();
    }

    // Waits until count commands are held at the gate.
    void AwaitHeld(const std::string& name, int count = 1) {
        Gate& gate = GateNamed(name);
        std::unique_lock<std::mutex> guard(gate.lock);
        ASSERT_TRUE(
            gate.changed.wait_for(guard, 10s, [&gate, count] { return gate.waiting >= count; }));
    }

    // Whether more than count commands reach the gate within the wait.
    bool MoreThanHeld(const std::string& name, int count, std::chrono::milliseconds wait) {
        Gate& gate = GateNamed(name);
        std::unique_lock<std::mutex> guard(gate.lock);
        // A false answer takes the whole wait and says only that no further command arrived in
        // that time.
        return gate.changed.wait_for(guard, wait, [&gate, count] { return gate.waiting > count; });
    }

    // A time-out of 0 means none, as the held commands submitted with it show. Only the address of
    // window_ matters; postResult compares it.
    void Submit(const std::u16string& id, const std::u16string& args, bool query = false,
                std::uint32_t timeoutMs = 0) {
        auto task = std::make_shared<RunTask>();
        task->id = id;
        task->args = args;
        task->queryLane = query;
        task->timeoutMs = timeoutMs;
        task->window = &window_;
        SubmitRunTask(runner_, std::move(task));
    }

    // Copies in order of arrival, without late outcomes. Two requests may share an id, so there
    // can be several.
    std::vector<RunResult> ResultsFor(const std::u16string& id) {
        const std::lock_guard<std::mutex> guard(lock_);
        std::vector<RunResult> found;
        for (const RunResult& result : results_)
            if (result.id == id)
                found.push_back(result);
        return found;
    }

    // Returns a copy of the first result with this id, even if more have come, because a later
    // push_back may move the vector's elements. After 10 seconds without one it records a failure
    // and returns an empty result.
    RunResult AwaitResult(const std::u16string& id) {
        std::unique_lock<std::mutex> guard(lock_);
        const bool arrived = changed_.wait_for(guard, 10s, [&] {
            for (const RunResult& result : results_)
                if (result.id == id)
                    return true;
            return false;
        });
        EXPECT_TRUE(arrived) << Glimtak::Utf16ToUtf8(id);
        for (const RunResult& result : results_)
            if (result.id == id)
                return result;
        return {};
    }

    // Lets every started thread end, then returns what each id received.
    std::map<std::u16string, int> SettleAndCount() {
        // The gates of all submitted commands must be open by now, or the wait below runs out.
        // Late outcomes are not counted, so exactly one answer shows as 1 even for a command that
        // also reported late.
        StopControlWorker(runner_);
        std::unique_lock<std::mutex> guard(lock_);
        EXPECT_TRUE(changed_.wait_for(guard, 10s, [this] { return liveThreads_.load() == 0; }));
        std::map<std::u16string, int> counts;
        for (const RunResult& result : results_)
            ++counts[result.id];
        return counts;
    }

    // While threads still run, false means only "not started yet". To show that a command never
    // ran, ask after SettleAndCount.
    bool WasExecuted(const std::u16string& id) {
        const std::lock_guard<std::mutex> guard(lock_);
        for (const auto& executed : executed_)
            if (executed == id)
                return true;
        return false;
    }

    int window_ = 0;
    CommandRunner runner_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<RunResult> results_;
    std::vector<RunResult> lateResults_;  // what commands answered otherwise really gave
    std::vector<std::u16string> executed_;
    std::map<std::string, std::unique_ptr<Gate>> gates_;
    // Atomic because startThread raises it without holding lock_, although it is lowered under
    // that lock.
    std::atomic<int> liveThreads_{0};
    int running_ = 0;  // commands inside the executor now, and the most at any time
    int maxRunning_ = 0;
    std::deque<bool> startOutcomes_;  // the seam: scripted outcomes of the next thread starts
};

TEST(RunRequest, ReadsIdArgsLaneAndAKeptTimeOut) {
    // Only the exact word "query" selects the query lane; "Query", an empty lane and a missing one
    // all mean control. Time-outs up to 86400000 ms, which is 24 hours, are kept, and anything
    // outside the range becomes 0. 4294967297 is 2^32 + 1: cut to 32 bits before the range check,
    // it would pass as 1.
    const struct {
        const char16_t* message;
        bool query;
        std::uint32_t timeoutMs;
    } cases[] = {
        {uR"({"type":"run","id":"h1","args":"--ui state","lane":"control","timeoutMs":0})", false,
         0},
        {uR"({"type":"run","id":"h1","args":"--ui state","lane":"query","timeoutMs":1})", true, 1},
        {uR"({"type":"run","id":"h1","args":"--ui state","lane":"Query","timeoutMs":86400000})",
         false, 86400000},
        {uR"({"type":"run","id":"h1","args":"--ui state","timeoutMs":86400001})", false, 0},
        {uR"({"type":"run","id":"h1","args":"--ui state","lane":"","timeoutMs":-5})", false, 0},
        {uR"({"type":"run","id":"h1","args":"--ui state","timeoutMs":"500"})", false, 0},
        {uR"({"type":"run","id":"h1","args":"--ui state","timeoutMs":4294967297})", false, 0},
    };
    for (const auto& c : cases) {
        const auto task = ParseRunRequest(c.message);
        EXPECT_EQ(task->id, u"h1");
        EXPECT_EQ(task->args, u"--ui state");
        EXPECT_EQ(task->queryLane, c.query) << Glimtak::Utf16ToUtf8(c.message);
        EXPECT_EQ(task->timeoutMs, c.timeoutMs) << Glimtak::Utf16ToUtf8(c.message);
    }
}

TEST_F(RunnerFixture, ControlRequestsRunOneAtATimeInArrivalOrder) {
    ASSERT_TRUE(StartControlWorker(runner_));
    Submit(u"a", u"wait:a");
    AwaitHeld("a");
    Submit(u"b", u"bb");
    Submit(u"c", u"ccc");
    // The check needs the held a: with the worker known to be inside it, b can only be waiting in
    // the queue.
    EXPECT_FALSE(WasExecuted(u"b")) << "b started while a still ran";
    Open("a");
    const RunResult c = AwaitResult(u"c");
    EXPECT_EQ(c.code, 3);
    EXPECT_EQ(c.output, u"out:ccc");
    EXPECT_FALSE(c.canceled);
    EXPECT_FALSE(c.timeout);
    // The lane answers in order, so once c has its result those of a and b are already recorded.
    const std::lock_guard<std::mutex> guard(lock_);
    EXPECT_EQ(executed_, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    ASSERT_EQ(results_.size(), 3u);
    EXPECT_EQ(results_[0].id, u"a");
    EXPECT_EQ(results_[1].id, u"b");
}

// The flags follow from the code alone, even when the command itself returned it and nobody
// cancelled or timed it out. The codes -4 and -1 carry no flag.
TEST_F(RunnerFixture, ACommandsOwnNegativeCodesCarryTheirFlags) {
    const struct {
        const char16_t* args;
        std::int32_t code;
        bool canceled;
        bool timeout;
    } cases[] = {
        {u"code:-2", -2, true, false},
        {u"code:-3", -3, false, true},
        {u"code:-4", -4, false, false},
        {u"code:-1", -1, false, false},
    };
    for (const auto& c : cases) {
        // The arguments double as the id, which gives each row a distinct one.
        Submit(c.args, c.args, true);
        const RunResult result = AwaitResult(c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.output, u"own");
        EXPECT_EQ(result.canceled, c.canceled) << c.code;
        EXPECT_EQ(result.timeout, c.timeout) << c.code;
    }
}

TEST_F(RunnerFixture, ACancelledQueuedRequestIsAnsweredAtOnceAndNeverRuns) {
    ASSERT_TRUE(StartControlWorker(runner_));
    Submit(u"busy", u"wait:busy");
    AwaitHeld("busy");
    Submit(u"queued", u"q");
    CancelRun(runner_, u"queued");
    // The answer arrives while the gate is still shut, so it cannot depend on the worker getting
    // to the request.
    const RunResult canceled = AwaitResult(u"queued");
    EXPECT_EQ(canceled.code, -2);
    EXPECT_EQ(canceled.output, u"已取消");
    EXPECT_TRUE(canceled.canceled);
    EXPECT_FALSE(canceled.timeout);
    CancelRun(runner_, u"nobody");  // neither queued nor running: no message at all
    CancelRun(runner_, u"");
    Open("busy");
    AwaitResult(u"busy");
    const auto counts = SettleAndCount();
    EXPECT_FALSE(WasExecuted(u"queued"));
    // Comparing the whole map also shows that cancelling an unknown or an empty id posted nothing.
    EXPECT_EQ(counts, (std::map<std::u16string, int>{{u"busy", 1}, {u"queued", 1}}));
}

TEST_F(RunnerFixture, CancellingARunningCommandAnswersAtOnceAndDropsItsOwnResult) {
    Submit(u"run", u"wait:run");
    AwaitHeld("run");
    CancelRun(runner_, u"run");
    EXPECT_EQ(AwaitResult(u"run").code, -2);
    Open("run");
    // This request uses the same lane, so its result shows that the cancelled command has returned
    // and freed the worker.
    Submit(u"after", u"x");
    AwaitResult(u"after");
    const auto counts = SettleAndCount();
    EXPECT_EQ(counts.at(u"run"), 1);
}

TEST_F(RunnerFixture, ATimeOutAnswersOnceWhileTheCommandRunsToItsEnd) {
    // The gate stays shut, so the 1 ms time-out is sure to pass while the command is running.
    Submit(u"slow", u"wait:slow", false, 1);
    const RunResult timedOut = AwaitResult(u"slow");
    EXPECT_EQ(timedOut.code, -3);
    EXPECT_EQ(timedOut.output, u"执行超时");
    EXPECT_TRUE(timedOut.timeout);
    EXPECT_FALSE(timedOut.canceled);
    // The lane stays busy until the command returns.
    Submit(u"next", u"n");
    EXPECT_FALSE(WasExecuted(u"next"));
    Open("slow");
    // The code is the length of "n": the lane works normally again after a time-out.
    EXPECT_EQ(AwaitResult(u"next").code, 1);
    const auto counts = SettleAndCount();
    EXPECT_EQ(counts.at(u"slow"), 1);
}

// A command answered as cancelled or timed out still runs to its end (a save writes its file);
// what it really gave follows its one result as a late outcome. One that never ran, or was
// answered with its own result, has none.
TEST_F(RunnerFixture, ACommandAnsweredOtherwiseReportsWhatItReallyGaveWhenItEnds) {
    Submit(u"timed", u"wait:timed", true, 1);
    Submit(u"cancelled", u"wait:cancelled", true);
    Submit(u"plain", u"abc", true);
    // Occupies the control lane so that the next request stays queued and can be cancelled before
    // it runs.
    Submit(u"held", u"wait:held");
    Submit(u"unrun", u"never");
    // Cancelling has to wait until the command is inside the executor. Cancelled while still
    // queued, it would never run and would have no late outcome.
    AwaitHeld("cancelled");
    AwaitHeld("held");
    CancelRun(runner_, u"cancelled");
    CancelRun(runner_, u"unrun");
    EXPECT_EQ(AwaitResult(u"timed").code, -3);
    EXPECT_EQ(AwaitResult(u"cancelled").code, -2);
    EXPECT_EQ(AwaitResult(u"plain").code, 3);
    EXPECT_EQ(AwaitResult(u"unrun").code, -2);
    Open("timed");
    Open("cancelled");
    Open("held");
    AwaitResult(u"held");
    const auto counts = SettleAndCount();
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << Glimtak::Utf16ToUtf8(entry.first);
    const std::lock_guard<std::mutex> guard(lock_);
    // One each for "timed" and "cancelled". The request that never ran and the two answered with
    // their own results add nothing.
    ASSERT_EQ(lateResults_.size(), 2u);
    for (const RunResult& late : lateResults_) {
        const std::u16string args = late.id == u"timed" ? u"wait:timed" : u"wait:cancelled";
        // The command's own code, here 10 for "wait:timed" and 14 for "wait:cancelled", not the -3
        // or -2 the page was given. The flags are clear for the same reason.
        EXPECT_EQ(late.code, static_cast<std::int32_t>(args.size()))
            << Glimtak::Utf16ToUtf8(late.id);
        EXPECT_EQ(late.output, u"out:" + args);
        EXPECT_FALSE(late.canceled);
        EXPECT_FALSE(late.timeout);
    }
    EXPECT_NE(lateResults_[0].id, lateResults_[1].id);
}

TEST_F(RunnerFixture, TheTimeOutCountsFromTheStartOfExecution) {
    Submit(u"first", u"wait:first");
    AwaitHeld("first");
    // Waiting in the queue longer than its time-out does not count against it.
    Submit(u"timed", u"t", false, 300);
    // Twice the request's 300 ms time-out, so a clock started at submission would have run out
    // before the lane is free.
    std::this_thread::sleep_for(600ms);
    Open("first");
    const RunResult timed = AwaitResult(u"timed");
    EXPECT_EQ(timed.code, 1);
    EXPECT_FALSE(timed.timeout);
}

TEST_F(RunnerFixture, ClosingAnswersQueuedRequestsAndAbortsTheRunningOne) {
    Submit(u"running", u"wait:running");
    AwaitHeld("running");
    Submit(u"q1", u"a");
    Submit(u"q2", u"b");
    // Set before the abort, so that requests arriving afterwards are refused as well, as "late"
    // shows below.
    runner_.stopping.store(true);
    AbortAllRuns(runner_);
    for (const char16_t* id : {u"q1", u"q2"}) {
        const RunResult closing = AwaitResult(id);
        // Requests that never started get -4 without the canceled flag, while the running one gets
        // -2.
        EXPECT_EQ(closing.code, -4);
        EXPECT_EQ(closing.output, u"正在关闭，命令未执行");
        EXPECT_FALSE(closing.canceled);
    }
    Submit(u"late", u"l");
    EXPECT_EQ(AwaitResult(u"late").code, -4);
    // The close waiter waits for the running command, then goes on.
    std::atomic<bool> waited{false};
    ASSERT_TRUE(StartCloseWaiter(runner_, 10s, [&waited] { waited.store(true); }));
    std::this_thread::sleep_for(50ms);
    // The gate is still shut, so the waiter must not have called back yet.
    EXPECT_FALSE(waited.load());
    Open("running");
    EXPECT_EQ(AwaitResult(u"running").code, -2);
    const auto counts = SettleAndCount();
    EXPECT_TRUE(waited.load());
    {
        // The command that the close aborted ran to its end: what it gave follows.
        const std::lock_guard<std::mutex> guard(lock_);
        ASSERT_EQ(lateResults_.size(), 1u);
        EXPECT_EQ(lateResults_[0].id, u"running");
        EXPECT_EQ(lateResults_[0].output, u"out:wait:running");
    }
    EXPECT_FALSE(WasExecuted(u"q1"));
    EXPECT_FALSE(WasExecuted(u"late"));
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << Glimtak::Utf16ToUtf8(entry.first);
}

TEST_F(RunnerFixture, TheCloseWaiterGivesUpAfterItsTimeOut) {
    Submit(u"stuck", u"wait:stuck");
    AwaitHeld("stuck");
    std::atomic<bool> waited{false};
    const auto started = std::chrono::steady_clock::now();
    // The gate is not opened in this case; only TearDown releases the command. The waiter
    // therefore has to return through its time-out.
    ASSERT_TRUE(StartCloseWaiter(runner_, 100ms, [&waited] { waited.store(true); }));
    std::unique_lock<std::mutex> guard(lock_);
    // The callback sets the flag without signalling changed_. This wait ends when some other
    // signal finds the flag set, or after 10 seconds, and the flag itself is checked below.
    changed_.wait_for(guard, 10s, [&waited] { return waited.load(); });
    guard.unlock();
    EXPECT_TRUE(waited.load());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST_F(RunnerFixture, QueryRequestsRunSideBySideAndCancelReachesTheLastOfOneId) {
    Submit(u"same", u"wait:one", true);
    AwaitHeld("one");
    Submit(u"same", u"wait:two", true);
    AwaitHeld("two");
    Submit(u"other", u"xyz", true);  // not held behind the two others
    EXPECT_EQ(AwaitResult(u"other").code, 3);
    // Both requests with this id are running; the cancel takes the later one, which is held at
    // "two".
    CancelRun(runner_, u"same");
    const RunResult canceled = AwaitResult(u"same");
    EXPECT_EQ(canceled.code, -2);
    Open("one");
    Open("two");
    const auto counts = SettleAndCount();
    // Two requests, two results: the cancelled one and the first one's own.
    EXPECT_EQ(counts.at(u"same"), 2);
    const auto same = ResultsFor(u"same");
    // Index 0 is the cancel's answer, posted while both gates were shut. The first request could
    // add its own result only after its gate opened.
    EXPECT_EQ(same[1].output, u"out:wait:one");
    const std::lock_guard<std::mutex> guard(runner_.runLock);
    // Cancelled or not, a task must leave this list when its command returns.
    EXPECT_TRUE(runner_.runningTasks.empty());
}

TEST(QueryPool, OneThreadPerUsableCoreWithinTwoAndEight) {
    const struct {
        unsigned cores;
        // Zero cores is what the standard library reports when the number is unknown, and it is
        // raised to the minimum of two. Nine is the first count that the upper limit cuts.
        std::size_t threads;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {8, 8}, {9, 8}, {64, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(QueryPoolSize(c.cores), c.threads) << c.cores;
}

TEST_F(RunnerFixture, ManyMoreQueryRequestsThanPoolThreadsEachGetExactlyOneResult) {
    constexpr int kPool = 3;
    constexpr int kRequests = 40;
    // Set before the first request, since that one already starts a pool thread.
    runner_.queryWorkerLimit = kPool;
    for (int i = 0; i < kRequests; ++i)
        Submit(u"q" + Glimtak::Utf8ToUtf16(std::to_string(i)), u"wait:pool", true);
    AwaitHeld("pool", kPool);
    {
        // Every pool thread is held, so the rest wait unstarted.
        const std::lock_guard<std::mutex> guard(runner_.queueLock);
        // 40 requests less the 3 held ones leave 37 in the queue.
        EXPECT_EQ(runner_.queryQueue.size(), static_cast<std::size_t>(kRequests - kPool));
        EXPECT_EQ(runner_.queryWorkers, static_cast<std::size_t>(kPool));
    }
    EXPECT_FALSE(MoreThanHeld("pool", kPool, 300ms)) << "more query commands ran than the pool has";
    // A queued one is cancelled at once and never runs.
    CancelRun(runner_, u"q39");
    EXPECT_EQ(AwaitResult(u"q39").code, -2);
    Open("pool");
    // The cancelled q39 is included; its result is already recorded, so the wait for it returns at
    // once.
    for (int i = 0; i < kRequests; ++i)
        AwaitResult(u"q" + Glimtak::Utf8ToUtf16(std::to_string(i)));
    const auto counts = SettleAndCount();
    EXPECT_EQ(counts.size(), static_cast<std::size_t>(kRequests));
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << Glimtak::Utf16ToUtf8(entry.first);
    EXPECT_FALSE(WasExecuted(u"q39"));
    const std::lock_guard<std::mutex> guard(lock_);
    EXPECT_LE(maxRunning_, kPool);
    // 39 commands ran: all but the cancelled q39.
    EXPECT_EQ(executed_.size(), static_cast<std::size_t>(kRequests - 1));
}

TEST_F(RunnerFixture, AQueuedQueryRequestTimesOutOnlyOnceItRuns) {
    runner_.queryWorkerLimit = 1;
    Submit(u"first", u"wait:first", true);
    AwaitHeld("first");
    Submit(u"timed", u"wait:timed", true, 50);
    // Waiting for the pool thread does not count against its time-out.
    std::this_thread::sleep_for(300ms);
    // After 300 ms in the queue with a time-out of 50 ms there is still no answer.
    EXPECT_TRUE(ResultsFor(u"timed").empty());
    Open("first");
    // The gate "timed" stays shut until the time-out has been answered, so the command cannot
    // finish first.
    AwaitHeld("timed");
    const RunResult timedOut = AwaitResult(u"timed");
    EXPECT_EQ(timedOut.code, -3);
    EXPECT_TRUE(timedOut.timeout);
    Open("timed");
    const auto counts = SettleAndCount();
    EXPECT_EQ(counts.at(u"first"), 1);
    EXPECT_EQ(counts.at(u"timed"), 1);
}

TEST_F(RunnerFixture, ClosingAnswersQueuedQueryRequestsWithoutRunningThem) {
    runner_.queryWorkerLimit = 1;
    Submit(u"running", u"wait:running", true);
    AwaitHeld("running");
    Submit(u"q1", u"a", true);
    Submit(u"q2", u"b", true);
    runner_.stopping.store(true);
    AbortAllRuns(runner_);
    for (const char16_t* id : {u"q1", u"q2"})
        EXPECT_EQ(AwaitResult(id).code, -4);
    {
        const std::lock_guard<std::mutex> guard(runner_.runLock);
        // The aborted command stays registered until it returns, while the queued ones must have
        // left nothing behind.
        EXPECT_EQ(runner_.runningTasks.size(), 1u) << "only the running request is left";
    }
    Open("running");
    EXPECT_EQ(AwaitResult(u"running").code, -2);
    const auto counts = SettleAndCount();
    EXPECT_FALSE(WasExecuted(u"q1"));
    EXPECT_FALSE(WasExecuted(u"q2"));
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << Glimtak::Utf16ToUtf8(entry.first);
}

TEST_F(RunnerFixture, AThreadThatCannotStartStillGivesExactlyOneResult) {
    // The order of the rows matters. The first finds no control worker, so its failing start is
    // the worker's. Its follow-up request starts one, which leaves the watchdog as the only start
    // in the second row. The last row lets the query thread start and fails its watchdog.
    const struct {
        const char16_t* id;
        bool query;
        std::uint32_t timeoutMs;
        std::deque<bool> starts;  // outcome of each thread start, in order
    } cases[] = {
        {u"worker", false, 0, {false}},             // the control worker itself
        {u"control-watchdog", false, 50, {false}},  // the worker runs, the watchdog does not
        {u"query", true, 0, {false}},               // a query thread
        {u"query-watchdog", true, 50, {true, false}},
    };
    for (const auto& c : cases) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            // Each list is used up by its own request, so the follow-up request gets real threads.
            startOutcomes_ = c.starts;
        }
        Submit(c.id, u"never", c.query, c.timeoutMs);
        const RunResult result = AwaitResult(c.id);
        EXPECT_EQ(result.code, -1) << Glimtak::Utf16ToUtf8(c.id);
        EXPECT_EQ(result.output, u"无法启动执行线程，命令未执行");
        // A command with a time-out must not run without its watchdog, so a watchdog that fails to
        // start counts as "not executed" too.
        EXPECT_FALSE(WasExecuted(c.id)) << Glimtak::Utf16ToUtf8(c.id);
        // The next request runs normally: a worker that failed gets another chance.
        const std::u16string next = std::u16string(c.id) + u"-next";
        Submit(next, u"ok", c.query, c.timeoutMs);
        // "ok" has two characters, hence the code 2.
        EXPECT_EQ(AwaitResult(next).code, 2) << Glimtak::Utf16ToUtf8(next);
    }
    const auto counts = SettleAndCount();
    // Four rows with two requests each give eight different ids.
    EXPECT_EQ(counts.size(), 8u);
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << Glimtak::Utf16ToUtf8(entry.first);
}

}  // namespace
}  // namespace WebView2ToolHost
