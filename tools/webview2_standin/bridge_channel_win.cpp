/*
 * Carries NUL-terminated texts over one loopback TCP connection. Connect must come first: it opens
 * the socket and sends the token as the first message, through the same SendText that later
 * messages use. SendText works under a lock, while ReceiveText keeps its unfinished bytes in a
 * buffer without one, which is why only one thread may receive. Shutdown ends the traffic but
 * leaves the socket to the destructor.
 */
#include "tools/webview2_standin/bridge_channel_win.h"

#include <algorithm>

namespace WebView2Standin {
namespace {

// Larger messages are refused: the protocol's biggest ones (screencast frames, response bodies)
// stay far below this.
constexpr size_t kMaxMessageBytes = 256u * 1024 * 1024;

}  // namespace

// Threads using the channel must be finished by now; Shutdown wakes a blocked receiver first.
BridgeChannel::~BridgeChannel() {
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
}

bool BridgeChannel::Connect(uint16_t port, const std::string& token, std::string& error) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "WSAStartup failed";
        return false;
    }
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
        error = "socket failed";
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot connect to the browser bridge";
        return false;
    }
    // Sends small messages at once instead of holding them back to be merged.
    BOOL noDelay = TRUE;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    if (!SendText(token)) {
        error = "cannot send the bridge token";
        return false;
    }
    return true;
}

// The text must hold no NUL, or the other end would see two messages.
bool BridgeChannel::SendText(std::string_view text) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ == INVALID_SOCKET)
        return false;
    std::string message(text);
    message.push_back('\0');
    size_t sent = 0;
    // One send may take only part of the bytes, so the loop goes on from where it stopped.
    while (sent < message.size()) {
        const int chunk =
            send(socket_, message.data() + sent,
                 static_cast<int>(std::min<size_t>(message.size() - sent, 1 << 20)), 0);
        if (chunk <= 0)
            return false;
        sent += static_cast<size_t>(chunk);
    }
    return true;
}

bool BridgeChannel::ReceiveText(std::string& message) {
    size_t searched = 0;
    for (;;) {
        const size_t end = received_.find('\0', searched);
        if (end != std::string::npos) {
            message.assign(received_, 0, end);
            received_.erase(0, end + 1);
            return true;
        }
        // The bytes so far hold no NUL, so the next search starts behind them.
        searched = received_.size();
        if (received_.size() > kMaxMessageBytes)
            return false;
        char buffer[65536];
        const int count = recv(socket_, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        received_.append(buffer, static_cast<size_t>(count));
    }
}

void BridgeChannel::Shutdown() {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ != INVALID_SOCKET)
        shutdown(socket_, SD_BOTH);
}

}  // namespace WebView2Standin
