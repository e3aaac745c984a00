/*
 * Speaks the client side of WebSocket over a blocking TCP socket to a loopback port: an HTTP
 * upgrade first, then framed messages. Connect has to succeed before messages can flow, and bytes
 * it reads beyond the HTTP header wait in pending_, which ReadExact drains before it turns to the
 * socket. ReceiveText is built on ReadExact and answers pings through SendFrame, so a receiving
 * thread also writes. sendLock_ keeps frames from different threads whole.
 */
#include "tools/webview2_standin/websocket_client_win.h"

#include "tools/webview2_standin/standin_text.h"

#include <ws2tcpip.h>

#include <cstring>
#include <random>

namespace WebView2Standin {
namespace {

// Larger messages are refused: the protocol's biggest ones (screencast frames, response bodies)
// stay far below this.
constexpr uint64_t kMaxMessageBytes = 256u * 1024 * 1024;

}  // namespace

// The handle is closed only here, so no other thread may still be sending or receiving at this
// point.
WebSocketClient::~WebSocketClient() {
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
}

// On failure error holds the reason, and a socket already created stays in socket_ until the
// destructor closes it.
bool WebSocketClient::Connect(uint16_t port, const std::string& path, std::string& error) {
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
        error = "cannot connect to the DevTools port";
        return false;
    }
    // Without this, a small message could be held back while earlier data awaits acknowledgement.
    BOOL noDelay = TRUE;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);

    std::random_device random;
    std::string nonce(16, '\0');
    for (char& c : nonce)
        c = static_cast<char>(random() & 0xFF);
    const std::string request = "GET " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: " +
                                EncodeBase64(nonce) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (send(socket_, request.data(), static_cast<int>(request.size()), 0) !=
        static_cast<int>(request.size())) {
        error = "cannot send the upgrade request";
        return false;
    }
    // The header may arrive in pieces, so the whole text so far is searched again after each read.
    std::string response;
    char buffer[4096];
    for (;;) {
        const size_t end = response.find("\r\n\r\n");
        if (end != std::string::npos) {
            // The server's first frames can arrive together with the header; losing these bytes
            // would leave ReadExact starting in the middle of a frame.
            pending_ = response.substr(end + 4);
            response.resize(end);
            break;
        }
        if (response.size() > 65536) {
            error = "upgrade response too long";
            return false;
        }
        const int received = recv(socket_, buffer, sizeof buffer, 0);
        if (received <= 0) {
            error = "connection closed during the upgrade";
            return false;
        }
        response.append(buffer, static_cast<size_t>(received));
    }
    // Twelve characters cover the version and the status code, so the reason phrase may be
    // anything.
    if (response.compare(0, 12, "HTTP/1.1 101") != 0) {
        error = "upgrade refused: " + response.substr(0, response.find('\r'));
        return false;
    }
    return true;
}

bool WebSocketClient::SendText(std::string_view text) {
    return SendFrame(0x1, text);
}

// Sends the payload as one final frame, built completely before the lock is taken.
bool WebSocketClient::SendFrame(unsigned opcode, std::string_view payload) {
    std::string frame;
    // 14 is the largest overhead: 2 header bytes, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(0x80 | opcode));
    const uint64_t length = payload.size();
    // The top bit of the second byte marks the frame as masked. A length of 300 is written as 126,
    // then 0x01 0x2C.
    if (length < 126) {
        frame.push_back(static_cast<char>(0x80 | length));
    } else if (length <= 0xFFFF) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(length >> 8));
        frame.push_back(static_cast<char>(length & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    // Client frames are masked; the key need not be secret on a loopback connection.
    static thread_local std::minstd_rand generator(std::random_device{}());
    char mask[4];
    for (char& c : mask)
        c = static_cast<char>(generator() & 0xFF);
    frame.append(mask, 4);
    const size_t start = frame.size();
    frame.append(payload);
    for (size_t i = 0; i < payload.size(); ++i)
        frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i & 3]);

    // Held across the whole loop, because send may accept only part of a frame and another
    // thread's bytes must not land in between.
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ == INVALID_SOCKET)
        return false;
    size_t sent = 0;
    while (sent < frame.size()) {
        const int chunk = send(socket_, frame.data() + sent,
                               static_cast<int>(std::min<size_t>(frame.size() - sent, 1 << 20)), 0);
        if (chunk <= 0)
            return false;
        sent += static_cast<size_t>(chunk);
    }
    return true;
}

// Returns true only with the buffer full. After false, some bytes may already be consumed, so the
// frame position is lost.
bool WebSocketClient::ReadExact(char* buffer, size_t length) {
    const size_t fromPending = std::min(length, pending_.size());
    if (fromPending > 0) {
        std::memcpy(buffer, pending_.data(), fromPending);
        pending_.erase(0, fromPending);
        buffer += fromPending;
        length -= fromPending;
    }
    while (length > 0) {
        const int received =
            recv(socket_, buffer, static_cast<int>(std::min<size_t>(length, 1 << 20)), 0);
        if (received <= 0)
            return false;
        buffer += received;
        length -= static_cast<size_t>(received);
    }
    return true;
}

// Blocks until one whole message is assembled, text or binary alike. False means the connection is
// finished for the caller, and message may then hold a partial text.
bool WebSocketClient::ReceiveText(std::string& message) {
    message.clear();
    bool inMessage = false;
    for (;;) {
        unsigned char header[2];
        if (!ReadExact(reinterpret_cast<char*>(header), 2))
            return false;
        const bool final = (header[0] & 0x80) != 0;
        const unsigned opcode = header[0] & 0x0F;
        uint64_t length = header[1] & 0x7F;
        // 126 and 127 are markers for a big-endian length in the next 2 or 8 bytes: 0x10 0x00
        // gives 4096.
        if (length == 126 || length == 127) {
            unsigned char extended[8];
            const size_t bytes = length == 126 ? 2 : 8;
            if (!ReadExact(reinterpret_cast<char*>(extended), bytes))
                return false;
            length = 0;
            for (size_t i = 0; i < bytes; ++i)
                length = (length << 8) | extended[i];
        }
        // Checked before the payload is allocated. Testing length by itself first keeps a huge
        // 64-bit value from wrapping the sum.
        if (length > kMaxMessageBytes || message.size() + length > kMaxMessageBytes)
            return false;
        char mask[4] = {};
        const bool masked = (header[1] & 0x80) != 0;
        if (masked && !ReadExact(mask, 4))
            return false;
        std::string payload(static_cast<size_t>(length), '\0');
        if (length > 0 && !ReadExact(payload.data(), payload.size()))
            return false;
        if (masked) {
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
        }
        if (opcode == 0x8)
            return false;
        if (opcode == 0x9) {
            // The pong echoes the ping's payload. Control frames may come between fragments, so
            // message and inMessage stay untouched.
            SendFrame(0xA, payload);
            continue;
        }
        if (opcode == 0xA)
            continue;
        // A data opcode starts a message and 0x0 continues it: 0x01 with "Hel", then 0x80 with
        // "lo", yields "Hello".
        if (opcode == 0x1 || opcode == 0x2) {
            message = std::move(payload);
            inMessage = true;
        } else if (opcode == 0x0 && inMessage) {
            message += payload;
        } else {
            return false;
        }
        if (final)
            return true;
    }
}

// Makes a recv blocked in another thread return, which ends ReceiveText with false. The handle
// stays open, so its value cannot be reused under that thread.
void WebSocketClient::Shutdown() {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ != INVALID_SOCKET)
        shutdown(socket_, SD_BOTH);
}

}  // namespace WebView2Standin
