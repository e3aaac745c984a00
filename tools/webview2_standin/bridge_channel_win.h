#pragma once
// The host's end of the browser bridge: one loopback connection that carries DevTools protocol
// messages as JSON texts ended by a NUL byte, the framing of the browser's own pipe. The bridge
// only listens until its host is in, and only lets in a caller whose first message is its secret
// token. Sending may happen from any thread; receiving from one thread only.

#include <winsock2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace WebView2Standin {

class BridgeChannel {
public:
    BridgeChannel() = default;
    ~BridgeChannel();
    BridgeChannel(const BridgeChannel&) = delete;
    BridgeChannel& operator=(const BridgeChannel&) = delete;

    // Connects to 127.0.0.1:port and presents the token. False with a reason.
    bool Connect(uint16_t port, const std::string& token, std::string& error);
    bool SendText(std::string_view text);
    // Blocks until a whole message arrived; false once the connection is closed or broken.
    bool ReceiveText(std::string& message);
    // Makes a blocked ReceiveText return false; the socket itself is closed by the destructor.
    void Shutdown();

private:
    SOCKET socket_ = INVALID_SOCKET;
    std::mutex sendLock_;   // messages from several threads must not interleave
    std::string received_;  // bytes read past the last whole message
};

}  // namespace WebView2Standin
