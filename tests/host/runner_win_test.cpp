// The command runner's Win32 side under Wine: results posted to a real window as
// WM_HOST_RUN_DONE records, the in-process handler's output buffer, and child processes started
// from the folder with their output read through a pipe.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "host/bridge/command_runner.h"
#include "host/bridge/command_runner_win.h"
#include "host/host_messages.h"
#include "tests/host/launch_win.h"

namespace WebView2ToolHost {
namespace {

std::vector<RunResult>* g_received = nullptr;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOST_RUN_DONE) {
        const std::unique_ptr<RunResult> result(reinterpret_cast<RunResult*>(lParam));
        if (g_received != nullptr && result)
            g_received->push_back(*result);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// What the in-process handler sees and writes.
std::wstring g_lastArgs;
int g_lastCapacity = 0;

int EchoHandler(const wchar_t* args, wchar_t* out, int capacity) {
    g_lastArgs = args;
    g_lastCapacity = capacity;
    const std::wstring text = std::wstring(L"echo:") + args;
    if (text == L"echo:fill") {
        // No terminator anywhere in the buffer.
        for (int i = 0; i < capacity; ++i)
            out[i] = L'z';
        return 4;
    }
    wcscpy_s(out, static_cast<size_t>(capacity), text.c_str());
    return static_cast<int>(text.size());
}

class RunnerWin : public ::testing::Test {
protected:
    void SetUp() override {
        g_received = &received_;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ReceiverProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Glimtak.RunnerWinTest";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        StopControlWorker(runner_, std::chrono::milliseconds(5000));
        // Results still in flight are freed by the window's queue owner: pump them out.
        GlimtakTest::WaitUntil([] { return false; }, 200);
        DestroyWindow(window_);
        g_received = nullptr;
    }

    void Use(CommandCallback handler) {
        runner_.platform = WindowRunnerPlatform(handler);
        ASSERT_TRUE(StartControlWorker(runner_));
    }

    void Submit(const std::u16string& id, const std::u16string& args, const std::u16string& cli,
                std::uint32_t timeoutMs = 0) {
        auto task = std::make_shared<detail::RunTask>();
        task->id = id;
        task->args = args;
        task->timeoutMs = timeoutMs;
        task->window = window_;
        task->exeFolder = Glimtak::FromWide(GlimtakTest::BuildFolder());
        task->cliName = cli;
        SubmitRunTask(runner_, std::move(task));
    }

    RunResult Await(const std::u16string& id, DWORD timeoutMs = 30000) {
        const auto find = [&]() -> const RunResult* {
            for (const RunResult& result : received_)
                if (result.id == id)
                    return &result;
            return nullptr;
        };
        EXPECT_TRUE(GlimtakTest::WaitUntil([&] { return find() != nullptr; }, timeoutMs))
            << Glimtak::Utf16ToUtf8(id);
        const RunResult* found = find();
        return found != nullptr ? *found : RunResult{};
    }

    int CountFor(const std::u16string& id) const {
        int count = 0;
        for (const RunResult& result : received_)
            count += result.id == id ? 1 : 0;
        return count;
    }

    HWND window_ = nullptr;
    CommandRunner runner_;
    std::vector<RunResult> received_;
};

TEST_F(RunnerWin, InProcessHandlerGetsTheWholeBufferAndItsTextComesBack) {
    Use(EchoHandler);
    Submit(u"a", u"--ui state 中文", u"");
    const RunResult result = Await(u"a");
    EXPECT_EQ(result.code, 18);
    EXPECT_EQ(result.output, u"echo:--ui state 中文");
    EXPECT_EQ(g_lastArgs, L"--ui state 中文");
    EXPECT_EQ(g_lastCapacity, kRunOutputCapacity);
    // A handler that leaves no terminator: the text is cut at the buffer's end, never beyond.
    Submit(u"b", u"fill", u"");
    const RunResult filled = Await(u"b");
    EXPECT_EQ(filled.code, 4);
    EXPECT_EQ(filled.output.size(), static_cast<size_t>(kRunOutputCapacity));
}

TEST_F(RunnerWin, ChildOutputAndExitCodeComeBackDecoded) {
    Use(nullptr);
    Submit(u"mixed", u"mixed 7", u"runner_child_probe.exe");
    const RunResult result = Await(u"mixed");
    EXPECT_EQ(result.code, 7);
    // Standard output then standard error through one pipe; the invalid byte as U+FFFD.
    EXPECT_EQ(result.output, u"out:我\uFFFD|\u0007|err\n");
    Submit(u"big", u"big", u"runner_child_probe.exe");
    const RunResult big = Await(u"big");
    EXPECT_EQ(big.code, 0);
    EXPECT_EQ(big.output.size(), 300000u);
}

// A child that leaves a process of its own behind with the output pipe: its result comes when it
// ends, not when the process it left ends.
TEST_F(RunnerWin, AChildIsDoneWhenItEndsEvenIfItsOwnChildHoldsTheOutput) {
    Use(nullptr);
    Submit(u"orphan", u"orphan", u"runner_child_probe.exe");
    const RunResult result = Await(u"orphan");
    EXPECT_EQ(result.code, 5);
    const std::string output = Glimtak::Utf16ToUtf8(result.output);
    ASSERT_EQ(output.rfind("grandchild ", 0), 0u) << output;
    const DWORD grandchild = std::strtoul(output.c_str() + 11, nullptr, 10);
    const Glimtak::ScopedKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, grandchild));
    if (process)
        TerminateProcess(process.Get(), 0);
}

TEST_F(RunnerWin, AMissingProgramIsReportedByName) {
    Use(nullptr);
    Submit(u"missing", u"x", u"no_such_tool.exe");
    const RunResult result = Await(u"missing");
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.output, u"启动失败：同目录找不到 no_such_tool.exe");
}

TEST_F(RunnerWin, CancelAndTimeOutEndARunningChild) {
    Use(nullptr);
    Submit(u"timed", u"sleep", u"runner_child_probe.exe", 500);
    const RunResult timedOut = Await(u"timed");
    EXPECT_EQ(timedOut.code, -3);
    EXPECT_TRUE(timedOut.timeout);
    // The child was ended: the lane is free again long before the child's 60 s.
    Submit(u"cancel", u"sleep", u"runner_child_probe.exe");
    GlimtakTest::WaitUntil(
        [&] {
            const std::lock_guard<std::mutex> guard(runner_.runLock);
            const auto entry = runner_.runningTasks.find(u"cancel");
            if (entry == runner_.runningTasks.end())
                return false;
            const std::lock_guard<std::mutex> taskGuard(entry->second->lock);
            return entry->second->process != nullptr;
        },
        30000);
    CancelRun(runner_, u"cancel");
    const RunResult canceled = Await(u"cancel");
    EXPECT_EQ(canceled.code, -2);
    EXPECT_TRUE(canceled.canceled);
    Submit(u"after", u"mixed 3", u"runner_child_probe.exe");
    EXPECT_EQ(Await(u"after", 30000).code, 3);
    EXPECT_EQ(CountFor(u"timed"), 1);
    EXPECT_EQ(CountFor(u"cancel"), 1);
}

}  // namespace
}  // namespace WebView2ToolHost
