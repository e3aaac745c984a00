#pragma once
// One DevTools protocol connection to the browser: commands go out from the UI thread, and every
// reply, event and screencast frame comes back on that same thread through a hidden window, so
// WebView2 callers see all callbacks from their own message loop.

#include "tools/webview2_standin/json_value.h"
#include "tools/webview2_standin/bridge_channel_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace WebView2Standin {

struct ScreencastFrame {
    std::string sessionId;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top-down BGRA
};

class DevToolsConnection {
public:
    // result is the reply's "result" member; ok is false when the browser answered with an error
    // (its message in error) or the connection was closed before the reply came.
    using ReplyHandler =
        std::function<void(const JsonValue& result, bool ok, const std::string& error)>;
    using EventHandler = std::function<void(const std::string& sessionId, const std::string& method,
                                            const JsonValue& params)>;
    using FrameHandler = std::function<void(ScreencastFrame& frame)>;

    DevToolsConnection() = default;
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // UI thread. Creates the hidden window through which everything reaches this thread.
    bool Prepare(std::string& error);
    // Any thread, once, after Prepare: connects to the browser bridge and starts the reader.
    bool Connect(uint16_t port, const std::string& token, std::string& error);
    // UI thread. Stops the reader, answers outstanding commands as failed, destroys the window.
    void Close();

    void SetEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }
    void SetFrameHandler(FrameHandler handler) { frameHandler_ = std::move(handler); }

    // UI thread. paramsJson is a JSON object text ("{}" when empty).
    void Send(const std::string& method, const std::string& paramsJson,
              const std::string& sessionId = {}, ReplyHandler reply = {});
    // UI thread. Runs task from the message loop, after the current call has returned.
    void Post(std::function<void()> task);

    bool IsOpen() const { return window_ != nullptr && connected_ && !closed_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ReaderThread();
    void OnMessage(std::unique_ptr<JsonValue> message);
    void OnClosed();
    void FailPending();

    HWND window_ = nullptr;
    BridgeChannel socket_;
    std::thread reader_;
    std::atomic<int64_t> nextId_{1};
    std::map<int64_t, ReplyHandler> pending_;  // UI thread only
    EventHandler eventHandler_;
    FrameHandler frameHandler_;
    std::atomic<bool> connected_{false};
    bool closed_ = false;
};

}  // namespace WebView2Standin
