/*
 * Carries DevTools commands out through a bridge channel and brings replies, events and screencast
 * frames back to the thread that created a message-only window. Send numbers a command and keeps
 * its reply handler in pending_ under that number. ReaderThread parses incoming text, acknowledges
 * and decodes frames itself, and posts the results as heap records, which WindowProc takes over
 * and passes to the handlers. Prepare must come before Connect, because the reader posts to the
 * window. Close stops the reader before it fails the pending commands and destroys that window.
 */
#include "tools/webview2_standin/devtools_connection_win.h"

#include "tools/webview2_standin/standin_text.h"
#include "tools/webview2_standin/standin_window_classes.h"

#include "common/scoped_win.h"

#include <shlwapi.h>
#include <wincodec.h>

namespace WebView2Standin {
namespace {

// Private messages of the hidden window; each carries a heap record that the window frees.
constexpr UINT kMessageProtocol = WM_APP + 1;  // lParam: JsonValue*
// Close drains these message values as one range, from kMessageProtocol to kMessageTask. A new
// record type needs a value inside that range and its own case in FreeRecord.
constexpr UINT kMessageFrame = WM_APP + 2;     // lParam: ScreencastFrame*
constexpr UINT kMessageClosed = WM_APP + 3;    // no record
constexpr UINT kMessageTask = WM_APP + 4;      // lParam: std::function<void()>*

// Looks up the module by an address inside it, so the window class belongs to the module holding
// this code even when that is a DLL. The reference count is left unchanged, so callers have
// nothing to release.
HINSTANCE ModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
    return module;
}

// The cast for each message must match the type its poster allocated. kMessageClosed carries no
// record and falls through to the default.
void FreeRecord(UINT message, LPARAM lParam) {
    switch (message) {
        case kMessageProtocol:
            delete reinterpret_cast<JsonValue*>(lParam);
            break;
        case kMessageFrame:
            delete reinterpret_cast<ScreencastFrame*>(lParam);
            break;
        case kMessageTask:
            delete reinterpret_cast<std::function<void()>*>(lParam);
            break;
        default:
            break;
    }
}

// Ownership passes to the window only if the post succeeds. A failed post, for instance on a full
// queue, deletes the record here.
template <typename Record>
void PostRecord(HWND window, UINT message, Record* record) {
    if (!PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(record)))
        delete record;
}

// Decodes one JPEG or PNG screencast image into top-down BGRA pixels.
bool DecodeImage(IWICImagingFactory* factory, const std::string& bytes, ScreencastFrame& frame) {
    Glimtak::ScopedComPtr<IStream> stream =
        Glimtak::ScopedComPtr<IStream>::Attach(SHCreateMemStream(
            reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream)
        return false;
    Glimtak::ScopedComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.Receive())))
        return false;
    Glimtak::ScopedComPtr<IWICBitmapFrameDecode> source;
    if (FAILED(decoder->GetFrame(0, source.Receive())))
        return false;
    // Whatever pixel format the image has, the converter delivers four bytes per pixel, which
    // matches the uint32_t elements of frame.pixels.
    Glimtak::ScopedComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    UINT width = 0;
    UINT height = 0;
    // The bounds also keep the UINT sizes below from overflowing: 16384 x 16384 pixels take 2^30
    // bytes, with a stride of 65536.
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return false;
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    frame.pixels.resize(static_cast<size_t>(width) * height);
    return SUCCEEDED(converter->CopyPixels(nullptr, width * 4,
                                           static_cast<UINT>(frame.pixels.size() * 4),
                                           reinterpret_cast<BYTE*>(frame.pixels.data())));
}

}  // namespace

// A std::thread that is still joinable ends the process when destroyed, so the reader must be
// joined first. Calling Close again after an explicit Close finds nothing left to do.
DevToolsConnection::~DevToolsConnection() {
    Close();
}

bool DevToolsConnection::Prepare(std::string& error) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DevToolsConnection::WindowProc;
    windowClass.hInstance = ModuleInstance();
    windowClass.lpszClassName = kConnectionWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    // The window belongs to the calling thread, and that is where the handlers will run. The last
    // argument hands this object to WM_NCCREATE in WindowProc.
    window_ = CreateWindowExW(0, kConnectionWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ModuleInstance(), this);
    if (window_ == nullptr) {
        error = "cannot create the message window";
        return false;
    }
    return true;
}

bool DevToolsConnection::Connect(uint16_t port, const std::string& token, std::string& error) {
    if (!socket_.Connect(port, token, error))
        return false;
    // Started only once the channel is connected. From here on the thread uses this object, so the
    // object must stay alive until Close has joined it.
    reader_ = std::thread([this] { ReaderThread(); });
    connected_ = true;
    return true;
}

void DevToolsConnection::Close() {
    // The reader loop ends only when ReceiveText returns false, so the channel is shut down before
    // the join. After the join nothing more is posted from that thread.
    socket_.Shutdown();
    if (reader_.joinable())
        reader_.join();
    // Set before FailPending, so that a handler which calls Send again is refused instead of
    // adding a new pending entry.
    closed_ = true;
    FailPending();
    if (window_ != nullptr) {
        // Records still queued for the window are freed here, as their receiver would.
        MSG message;
        while (PeekMessageW(&message, window_, kMessageProtocol, kMessageTask, PM_REMOVE))
            FreeRecord(message.message, message.lParam);
        // DestroyWindow still sends messages to WindowProc. With the pointer cleared, they no
        // longer reach this object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

void DevToolsConnection::Send(const std::string& method, const std::string& paramsJson,
                              const std::string& sessionId, ReplyHandler reply) {
    // The counter is atomic because the reader thread draws acknowledgement numbers from it too. A
    // first call for Page.enable without parameters or session yields
    // {"id":1,"method":"Page.enable","params":{}}.
    const int64_t id = nextId_++;
    std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":" + JsonQuote(method) +
                       ",\"params\":" + (paramsJson.empty() ? std::string("{}") : paramsJson);
    if (!sessionId.empty())
        text += ",\"sessionId\":" + JsonQuote(sessionId);
    text += "}";
    // A refused command is reported through Post, so the handler runs after Send has returned,
    // just as it does for a real reply.
    if (closed_ || !socket_.SendText(text)) {
        if (reply)
            Post([reply] { reply(JsonValue(), false, "the browser connection is closed"); });
        return;
    }
    // Registering after the send loses no reply: replies are handled on this same thread through
    // the window, so none can be processed before Send returns.
    if (reply)
        pending_[id] = std::move(reply);
}

void DevToolsConnection::Post(std::function<void()> task) {
    auto* record = new std::function<void()>(std::move(task));
    // Without a window no message loop will deliver the task, so it is dropped without running.
    if (window_ == nullptr) {
        delete record;
        return;
    }
    PostRecord(window_, kMessageTask, record);
}

// Reader thread: owns the receiving side of the socket and a WIC factory of its own. Takes no
// locks but the socket's send lock (for frame acknowledgements); everything else is posted.
void DevToolsConnection::ReaderThread() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // This scope ends before CoUninitialize, so the factory is released while COM is still
        // initialized. If creation fails, factory stays empty: frames are still acknowledged but
        // not decoded.
        Glimtak::ScopedComPtr<IWICImagingFactory> factory;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Receive()));
        std::string text;
        while (socket_.ReceiveText(text)) {
            auto message = std::make_unique<JsonValue>();
            if (!ParseJson(text, *message))
                continue;
            if (message->StringAt("method") == "Page.screencastFrame") {
                const JsonValue* params = message->Find("params");
                if (params == nullptr)
                    continue;
                // Two values share this key. The string on the message names the session and is
                // returned as text; the number inside params identifies the frame to acknowledge
                // and is returned as an integer.
                const std::string sessionId = message->StringAt("sessionId");
                // Acknowledge at once so the browser keeps sending; the reply is not awaited.
                const std::string ack =
                    "{\"id\":" + std::to_string(nextId_++) +
                    ",\"method\":\"Page.screencastFrameAck\",\"params\":{\"sessionId\":" +
                    std::to_string(static_cast<int64_t>(params->NumberAt("sessionId"))) +
                    "},\"sessionId\":" + JsonQuote(sessionId) + "}";
                socket_.SendText(ack);
                std::string bytes;
                auto frame = std::make_unique<ScreencastFrame>();
                frame->sessionId = sessionId;
                if (factory && DecodeBase64(params->StringAt("data"), bytes) &&
                    DecodeImage(factory.Get(), bytes, *frame))
                    PostRecord(window_, kMessageFrame, frame.release());
                continue;
            }
            PostRecord(window_, kMessageProtocol, message.release());
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    // Posted last, so it is handled after the records this thread queued earlier, and replies that
    // did arrive reach their handlers before the rest are failed.
    PostMessageW(window_, kMessageClosed, 0, 0);
}

void DevToolsConnection::OnMessage(std::unique_ptr<JsonValue> message) {
    const JsonValue* id = message->Find("id");
    if (id != nullptr && id->kind == JsonValue::Kind::Number) {
        // Frame acknowledgements use numbers that were never put in pending_, as do commands sent
        // without a handler. Their replies end here.
        auto found = pending_.find(static_cast<int64_t>(id->number));
        if (found == pending_.end())
            return;
        // The handler is moved out and its entry erased before the call, because the handler may
        // send or close and so change pending_.
        ReplyHandler reply = std::move(found->second);
        pending_.erase(found);
        if (const JsonValue* error = message->Find("error")) {
            reply(JsonValue(), false, error->StringAt("message", "error"));
        } else {
            const JsonValue* result = message->Find("result");
            reply(result != nullptr ? *result : JsonValue(), true, {});
        }
        return;
    }
    const JsonValue* params = message->Find("params");
    if (eventHandler_)
        eventHandler_(message->StringAt("sessionId"), message->StringAt("method"),
                      params != nullptr ? *params : JsonValue());
}

void DevToolsConnection::OnClosed() {
    closed_ = true;
    FailPending();
}

// The swap empties pending_ first, so each handler is called once and may touch the map without
// disturbing this loop.
void DevToolsConnection::FailPending() {
    std::map<int64_t, ReplyHandler> pending;
    pending.swap(pending_);
    for (auto& entry : pending)
        entry.second(JsonValue(), false, "the browser connection is closed");
}

LRESULT CALLBACK DevToolsConnection::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    // Stores the object pointer passed to CreateWindowExW. Messages that arrive before this, or
    // after Close has cleared it, see a null self, and their records are still freed by the
    // unique_ptr.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<DevToolsConnection*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kMessageProtocol: {
            std::unique_ptr<JsonValue> record(reinterpret_cast<JsonValue*>(lParam));
            if (self != nullptr)
                self->OnMessage(std::move(record));
            return 0;
        }
        case kMessageFrame: {
            std::unique_ptr<ScreencastFrame> record(reinterpret_cast<ScreencastFrame*>(lParam));
            if (self != nullptr && self->frameHandler_)
                self->frameHandler_(*record);
            return 0;
        }
        case kMessageTask: {
            std::unique_ptr<std::function<void()>> record(
                reinterpret_cast<std::function<void()>*>(lParam));
            if (self != nullptr && *record)
                (*record)();
            return 0;
        }
        case kMessageClosed:
            if (self != nullptr)
                self->OnClosed();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace WebView2Standin
