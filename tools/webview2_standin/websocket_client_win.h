#pragma once
// A WebSocket client for one loopback connection (RFC 6455, client side): text messages out,
// whole text messages in. Sending may happen from any thread; receiving from one thread only.

#include <winsock2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace WebView2Standin {

class WebSocketClient {
public:
    WebSocketClient() = default;
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Connects to 127.0.0.1:port and upgrades the request for path. False with a reason.
    bool Connect(uint16_t port, const std::string& path, std::string& error);
    bool SendText(std::string_view text);
    // Blocks until a whole text message arrived; false once the connection is closed or broken.
    bool ReceiveText(std::string& message);
    // Makes a blocked ReceiveText return false; the socket itself is closed by the destructor.
    void Shutdown();

private:
    bool SendFrame(unsigned opcode, std::string_view payload);
    bool ReadExact(char* buffer, size_t length);

    SOCKET socket_ = INVALID_SOCKET;
    std::mutex sendLock_;  // frames from several threads must not interleave
    std::string pending_;  // bytes read past the handshake
};

}  // namespace WebView2Standin
