/*
 * Runs queued engine commands one after another on a single background thread while the calling
 * thread keeps its windows responsive. RunEngineWhilePumping hands a command to the shared worker,
 * runs the caller's gesture code, then alternates between polling the future and pumping messages
 * until the reply is ready. JsonMember picks single values out of such a reply.
 */
#include "tests/support/engine_worker_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"
#include "tests/support/test_window_win.h"

namespace Glimtak::Testing {
namespace {

class CommandWorker {
public:
    CommandWorker() : thread_([this] { Loop(); }) {}
    // Tasks still queued are run before the join returns, since Loop leaves only once the queue is
    // empty.
    ~CommandWorker() {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    std::future<EngineReply> Submit(const std::wstring& command) {
        std::packaged_task<EngineReply()> task([command] { return RunUiCommandHere(command); });
        // The future has to be taken before the task is moved into the queue.
        std::future<EngineReply> result = task.get_future();
        {
            const std::lock_guard guard(lock_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_all();
        return result;
    }

private:
    void Loop() {
        while (true) {
            std::packaged_task<EngineReply()> task;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Run outside the lock, so Submit can queue more meanwhile. An exception ends up in
            // the future and is rethrown by get() on the test's thread.
            task();
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<EngineReply()>> tasks_;
    bool stopping_ = false;
    // Declared last: the thread starts at once, and Loop needs the members above already
    // constructed.
    std::thread thread_;
};

CommandWorker& Worker() {
    static CommandWorker worker;
    return worker;
}

void PressEscape() {
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = VK_ESCAPE;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

}  // namespace

EngineReply RunUiCommandHere(const std::wstring& command) {
    std::wstring out(262144, L'\0');
    EngineReply reply;
    reply.code = RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size()));
    reply.text = Utf16ToUtf8(FromWide(out.c_str()));
    return reply;
}

EngineReply RunEngineWhilePumping(const std::wstring& command,
                                  const std::function<void()>& during) {
    std::future<EngineReply> pending = Worker().Submit(command);
    if (during)
        during();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        PumpMessagesFor(20);
        // The failure does not end the loop, so Escape is sent again about every half second until
        // the command returns.
        if (GetTickCount64() > deadline) {
            ADD_FAILURE() << "command still running after a minute: cancelling it";
            PressEscape();
            PumpMessagesFor(500);
        }
    }
    return pending.get();
}

std::string JsonMember(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t end = at + key.size();
    if (end < json.size() && json[end] == '"') {
        std::string value;
        for (++end; end < json.size() && json[end] != '"'; ++end) {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the value.
            if (json[end] == '\\')
                ++end;
            value += json[end];
        }
        return value;
    }
    // For {"width":120,"ok":true} and width this gives 120. With no comma or brace left, the rest
    // of the text is returned.
    const std::size_t stop = json.find_first_of(",}", end);
    return json.substr(end, stop - end);
}

}  // namespace Glimtak::Testing
