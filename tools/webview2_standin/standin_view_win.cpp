/*
 * Provides a WebView2 controller and web view by driving a browser over the DevTools protocol.
 * Create opens a page target, attaches a session and switches on its events; after that, host
 * calls leave as commands through Send and the browser answers through OnEvent and OnFrame. Paused
 * requests are offered to the stored text document, then to host handlers, then to mapped folders,
 * before the network. The picture is a stream of frames, so a change of size, zoom or visibility
 * has to restart it. Pending work holds a reference to the view and must allow for Close having
 * run meanwhile.
 */
#include "tools/webview2_standin/standin_runtime_win.h"

#include "tools/webview2_standin/bridge_script.h"
#include "tools/webview2_standin/standin_text.h"
#include "tools/webview2_standin/standin_window_classes.h"

#include "common/scoped_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace WebView2Standin {
namespace {

// Documents given as text are served from this made-up origin through request interception, so
// they load like any page: scripts added for new documents run, and storage works.
constexpr char kStringDocumentPrefix[] = "https://navigate-to-string.invalid/document-";
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
// Larger response bodies are answered 500 rather than pushed through the protocol.
constexpr uint64_t kMaxResponseBytes = 96u * 1024 * 1024;

// The function's own address identifies the module this code is linked into, be it an executable
// or a DLL. The reference count is left unchanged, so there is nothing to free.
HINSTANCE ModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
    return module;
}

// The names are the DevTools resource types. ContextFromResourceType searches through this same
// switch, so a new case here serves both directions.
const char* ResourceTypeName(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    switch (context) {
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT:
            return "Document";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET:
            return "Stylesheet";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE:
            return "Image";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA:
            return "Media";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT:
            return "Font";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT:
            return "Script";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST:
            return "XHR";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH:
            return "Fetch";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK:
            return "TextTrack";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE:
            return "EventSource";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET:
            return "WebSocket";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST:
            return "Manifest";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE:
            return "SignedExchange";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING:
            return "Ping";
        case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT:
            return "CSPViolationReport";
        default:
            return "Other";
    }
}

// Tries each context from DOCUMENT up to OTHER, relying on the enumeration having no gaps. A type
// without a context of its own, such as "Prefetch", becomes OTHER.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT ContextFromResourceType(const std::string& type) {
    for (int context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
         context < COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER; ++context) {
        if (type == ResourceTypeName(static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(context)))
            return static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(context);
    }
    return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// Changes A to Z only, so the bytes of non-ASCII UTF-8 characters stay intact.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Reads a response stream from its current position to its end.
bool ReadStream(IStream* stream, std::string& bytes) {
    // A missing stream counts as an empty body, not as a failure.
    bytes.clear();
    if (stream == nullptr)
        return true;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        const HRESULT result = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(result))
            return false;
        bytes.append(buffer, read);
        // Checked after each chunk, so the buffer overshoots the limit by at most 64 KB before the
        // read is given up.
        if (bytes.size() > kMaxResponseBytes)
            return false;
        // A stream may signal its end with zero bytes or with S_FALSE on a short read. In the
        // second case the last bytes have already been appended above.
        if (read == 0 || result == S_FALSE)
            return true;
    }
}

// The sharing flags let a file be served while another program has it open for writing.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size{};
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (!GetFileSizeEx(file.Get(), &size) ||
        static_cast<uint64_t>(size.QuadPart) > kMaxResponseBytes)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        // Reads at most 16 MiB at a time: a 40 MiB file takes chunks of 16, 16 and 8. A read of
        // zero bytes means that the file shrank meanwhile; failing then avoids serving a tail of
        // zeros.
        if (!ReadFile(file.Get(), bytes.data() + done,
                      static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24)), &read,
                      nullptr) ||
            read == 0)
            return false;
        done += read;
    }
    return true;
}

// Goes through the JSON writer instead of std::to_string, which would cut the value to six
// decimals.
std::string NumberText(double value) {
    JsonValue number;
    number.kind = JsonValue::Kind::Number;
    number.number = value;
    return WriteJson(number);
}

}  // namespace

// The window is made here, but the browser session only in Create. The reference taken on the
// environment is given back in the destructor, after Close has used its connection.
StandinView::StandinView(StandinEnvironment* environment, HWND parent)
    : environment_(environment), parent_(parent), settings_(MakeObject<StandinSettings>()) {
    environment_->AddRef();
    if (settings_) {
        // The command takes the opposite sense of the setting: scriptEnabled true is sent as value
        // false.
        settings_->onScriptEnabledChanged = [this] {
            if (Usable())
                Send("Emulation.setScriptExecutionDisabled",
                     std::string("{\"value\":") + (settings_->scriptEnabled ? "false" : "true") +
                         "}");
        };
    }
    // The platform reads its first background colour from this variable (AARRGGBB).
    wchar_t colour[16] = {};
    // The call returns the length without the terminator, 0 when the variable is unset and the
    // needed size when it does not fit, so 8 admits exactly eight characters. FF102030 gives alpha
    // 0xFF, red 0x10, green 0x20 and blue 0x30.
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", colour, 16) == 8) {
        const unsigned long value = std::wcstoul(colour, nullptr, 16);
        background_ = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                       static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    }

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Without this style Windows sends no double-click messages, and OnMouse would not report a
    // click count of 2.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &StandinView::WindowProc;
    windowClass.hInstance = ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewWindowClass;
    // From the second view on this fails because the class exists already, and the existing one is
    // used. If there is no class at all, window creation fails and Create reports it.
    RegisterClassExW(&windowClass);
    // Passing this as the last argument is what lets WindowProc connect the window to the view.
    // The size is zero until put_Bounds sets it.
    window_ = CreateWindowExW(0, kViewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                              0, 0, 0, parent_, nullptr, ModuleInstance(), this);
}

// Close returns at once if the host has called it before, so calling it again here does no harm.
// It needs the environment, which is therefore released afterwards.
StandinView::~StandinView() {
    Close();
    environment_->Release();
}

// Wraps one COM reference in a shared_ptr. Lambdas can copy it freely: there is a single AddRef,
// and Release runs when the last copy goes.
std::shared_ptr<StandinView> StandinView::KeepAlive() {
    AddRef();
    return std::shared_ptr<StandinView>(this, [](StandinView* view) { view->Release(); });
}

// The reference held with the task lets it use a bare this. The view may still have been closed
// before the task runs.
void StandinView::PostTask(std::function<void()> task) {
    auto keep = KeepAlive();
    environment_->Connection().Post([keep, task = std::move(task)] { task(); });
}

// Sends a command to this view's page session. Without a session, a command with a reply handler
// gets a failure and one without is dropped.
void StandinView::Send(const std::string& method, const std::string& params,
                       DevToolsConnection::ReplyHandler reply) {
    if (sessionId_.empty()) {
        // The failure is posted, not called directly, so a reply handler does not run while its
        // caller is still inside Send.
        if (reply)
            PostTask([reply] { reply(JsonValue(), false, "no page session"); });
        return;
    }
    // The reference travels with the reply handler, so handlers passed to Send may capture this
    // without holding the view themselves.
    if (reply) {
        auto keep = KeepAlive();
        environment_->Connection().Send(
            method, params, sessionId_,
            [keep, reply](const JsonValue& result, bool ok, const std::string& error) {
                reply(result, ok, error);
            });
    } else {
        environment_->Connection().Send(method, params, sessionId_);
    }
}

// Runs as a chain in which each reply starts the next step: create the target, attach to it, set
// up the session, then hand the controller to the host. The first two commands carry no session id
// because they address the browser, not a page.
void StandinView::Create(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    auto keep = KeepAlive();
    auto owner =
        ScopedComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::Copy(handler);
    // Callbacks stored in std::function have to be copyable. The shared_ptr lets all the copies
    // share one owner of the host's handler.
    auto shared = std::make_shared<decltype(owner)>(std::move(owner));
    // The platform has no error text to pass on: the failure is the result code. The text goes
    // to standard error for whoever runs the stand-in.
    auto fail = [shared](const std::string& error) {
        std::fprintf(stderr, "stand-in: the web view could not be created: %s\n", error.c_str());
        (*shared)->Invoke(E_FAIL, nullptr);
    };
    // Posted so that the host's handler is not called before Create has returned.
    if (window_ == nullptr) {
        PostTask([fail] { fail("no window"); });
        return;
    }
    DevToolsConnection& connection = environment_->Connection();
    connection.Send(
        "Target.createTarget", "{\"url\":\"about:blank\"}", {},
        [this, keep, shared, fail](const JsonValue& created, bool ok, const std::string& error) {
            // A view closed while the reply was on its way is reported as a failure too, so the
            // host still gets an answer.
            if (!ok || closed_)
                return fail(error);
            targetId_ = created.StringAt("targetId");
            // With flatten, the session's messages travel on the same connection marked with its
            // id, instead of being wrapped inside other commands.
            environment_->Connection().Send(
                "Target.attachToTarget",
                "{\"targetId\":" + JsonQuote(targetId_) + ",\"flatten\":true}", {},
                [this, keep, shared, fail](const JsonValue& attached, bool ok,
                                           const std::string& error) {
                    if (!ok || closed_)
                        return fail(error);
                    sessionId_ = attached.StringAt("sessionId");
                    // Registered before the enabling commands, so that the events they set off
                    // already find this view.
                    environment_->RegisterView(sessionId_, this);
                    Send("Page.enable", "{}");
                    Send("Runtime.enable", "{}");
                    // The binding gives the page a function whose calls come back to OnEvent as
                    // Runtime.bindingCalled.
                    Send("Runtime.addBinding",
                         std::string("{\"name\":") + JsonQuote(kBindingName) + "}");
                    Send("Page.addScriptToEvaluateOnNewDocument",
                         "{\"source\":" + JsonQuote(kBridgeScript) + "}");
                    // Every request passes the host's filters and the folder mappings first.
                    Send("Fetch.enable",
                         "{\"patterns\":[{\"urlPattern\":\"*\",\"requestStage\":\"Request\"}]}");
                    // The colour may come from the environment variable, which was read before
                    // there was a session to send it to.
                    ApplyBackground();
                    ApplyMetrics();
                    // Commands of one session are handled in order: this reply means all the
                    // ones before it are in effect.
                    Send("Page.setLifecycleEventsEnabled", "{\"enabled\":false}",
                         [this, shared, fail](const JsonValue&, bool ok, const std::string& error) {
                             if (!ok || closed_)
                                 return fail(error);
                             // With empty bounds this starts nothing yet; put_Bounds starts the
                             // stream once the view has a size.
                             RestartScreencast();
                             (*shared)->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(this));
                         });
                });
        });
}

// closed_ is set first, so calls that arrive while the rest is torn down are refused. Later calls
// of Close return at once.
HRESULT StandinView::Close() {
    if (closed_)
        return S_OK;
    closed_ = true;
    if (!sessionId_.empty()) {
        // Unregistered before the target is closed, so that its last events are no longer routed
        // to this view.
        environment_->UnregisterView(sessionId_);
        if (!targetId_.empty())
            environment_->Connection().Send("Target.closeTarget",
                                            "{\"targetId\":" + JsonQuote(targetId_) + "}");
    }
    if (window_ != nullptr) {
        // With the slot cleared first, the messages sent during destruction get default handling
        // and do not reach the view.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // Releasing the handlers breaks reference cycles, since a host's handler often holds the view
    // that holds it.
    zoomHandlers_.clear();
    acceleratorHandlers_.clear();
    navigationHandlers_.clear();
    messageHandlers_.clear();
    resourceHandlers_.clear();
    return S_OK;
}

// Tokens come from one counter for all events, so a token is unique within the view. The list
// keeps a reference to the handler until it is removed or the view closes, and a closed view takes
// no new ones.
template <typename Handler>
HRESULT StandinView::AddHandler(HandlerList<Handler>& list, Handler* handler,
                                EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr)
        return E_POINTER;
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    token->value = nextToken_++;
    list.emplace_back(token->value, ScopedComPtr<Handler>::Copy(handler));
    return S_OK;
}

// A token that is not in the list removes nothing, and the callers report success all the same.
template <typename Handler>
void StandinView::RemoveHandler(HandlerList<Handler>& list, EventRegistrationToken token) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& entry) { return entry.first == token.value; }),
               list.end());
}

// ---- Controller ----

HRESULT StandinView::get_IsVisible(BOOL* isVisible) {
    if (isVisible == nullptr)
        return E_POINTER;
    *isVisible = visible_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandinView::put_IsVisible(BOOL isVisible) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    visible_ = isVisible != FALSE;
    // SW_SHOWNA shows the window without activating it, so a view that becomes visible does not
    // take the focus.
    ShowWindow(window_, visible_ ? SW_SHOWNA : SW_HIDE);
    // Runs after visible_ has changed: hiding stops the frame stream and showing starts a new one.
    RestartScreencast();
    return S_OK;
}

HRESULT StandinView::get_Bounds(RECT* bounds) {
    if (bounds == nullptr)
        return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}

// The rectangle is in the parent's client pixels. Going from (0,0,800,600) to (10,10,810,610) only
// moves the window; the page is not laid out again and the stream goes on.
HRESULT StandinView::put_Bounds(RECT bounds) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const bool resized = bounds.right - bounds.left != bounds_.right - bounds_.left ||
                         bounds.bottom - bounds.top != bounds_.bottom - bounds_.top;
    // Stored before the two calls below, which read the new size from here.
    bounds_ = bounds;
    // An inverted rectangle gives a window of zero size instead of a negative one.
    MoveWindow(window_, bounds.left, bounds.top, std::max<LONG>(0, bounds.right - bounds.left),
               std::max<LONG>(0, bounds.bottom - bounds.top), TRUE);
    if (resized) {
        ApplyMetrics();
        RestartScreencast();
    }
    return S_OK;
}

HRESULT StandinView::get_ZoomFactor(double* zoomFactor) {
    if (zoomFactor == nullptr)
        return E_POINTER;
    *zoomFactor = zoom_;
    return S_OK;
}

HRESULT StandinView::put_ZoomFactor(double zoomFactor) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // NaN compares false with everything and would slip past the second test, hence isfinite.
    if (!std::isfinite(zoomFactor) || zoomFactor <= 0)
        return E_INVALIDARG;
    // Values out of range are limited, not refused: 10 becomes 5 and 0.1 becomes 0.25. At a limit,
    // further Ctrl+wheel steps change nothing and raise no event.
    const double clamped = std::clamp(zoomFactor, kMinZoom, kMaxZoom);
    if (clamped == zoom_)
        return S_OK;
    zoom_ = clamped;
    ApplyMetrics();
    RestartScreencast();
    RaiseZoomChanged();
    return S_OK;
}

// Posted, so the handlers run after put_ZoomFactor has returned. They get no arguments and have to
// read the new factor from the view. If the view closes first, the list is empty by then.
void StandinView::RaiseZoomChanged() {
    PostTask([this] {
        InvokeAll(zoomHandlers_, [this](ICoreWebView2ZoomFactorChangedEventHandler* handler) {
            handler->Invoke(this, nullptr);
        });
    });
}

HRESULT StandinView::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                           EventRegistrationToken* token) {
    return AddHandler(zoomHandlers_, handler, token);
}

HRESULT StandinView::remove_ZoomFactorChanged(EventRegistrationToken token) {
    RemoveHandler(zoomHandlers_, token);
    return S_OK;
}

// The zoom goes first because it can be refused as invalid; the bounds are then left as they were.
HRESULT StandinView::SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) {
    const HRESULT result = put_ZoomFactor(zoomFactor);
    return FAILED(result) ? result : put_Bounds(bounds);
}

HRESULT StandinView::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    SetFocus(window_);
    return S_OK;
}

// Focus traversal and focus events are not raised by the stand-in: registration succeeds.
HRESULT StandinView::add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                            EventRegistrationToken* token) {
    if (token == nullptr)
        return E_POINTER;
    // A token is handed out although no handler is kept, so the host can pass it to the matching
    // remove call as usual.
    token->value = nextToken_++;
    return S_OK;
}
HRESULT StandinView::remove_MoveFocusRequested(EventRegistrationToken) {
    return S_OK;
}
HRESULT StandinView::add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                  EventRegistrationToken* token) {
    if (token == nullptr)
        return E_POINTER;
    token->value = nextToken_++;
    return S_OK;
}
HRESULT StandinView::remove_GotFocus(EventRegistrationToken) {
    return S_OK;
}
HRESULT StandinView::add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                   EventRegistrationToken* token) {
    if (token == nullptr)
        return E_POINTER;
    token->value = nextToken_++;
    return S_OK;
}
HRESULT StandinView::remove_LostFocus(EventRegistrationToken) {
    return S_OK;
}

HRESULT StandinView::add_AcceleratorKeyPressed(
    ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) {
    return AddHandler(acceleratorHandlers_, handler, token);
}

HRESULT StandinView::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
    RemoveHandler(acceleratorHandlers_, token);
    return S_OK;
}

HRESULT StandinView::get_ParentWindow(HWND* parentWindow) {
    if (parentWindow == nullptr)
        return E_POINTER;
    *parentWindow = parent_;
    return S_OK;
}

HRESULT StandinView::put_ParentWindow(HWND parentWindow) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Checked before parent_ changes, so a bad handle leaves the old parent in place.
    if (!IsWindow(parentWindow))
        return E_INVALIDARG;
    parent_ = parentWindow;
    SetParent(window_, parent_);
    return S_OK;
}

// A child window moves along with its parent, so there is nothing to update.
HRESULT StandinView::NotifyParentWindowPositionChanged() {
    return S_OK;
}

// Controller and web view are one object: the pointer returned is another interface of this view,
// and its reference counts on the same object.
HRESULT StandinView::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    if (coreWebView2 == nullptr)
        return E_POINTER;
    *coreWebView2 = nullptr;
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    *coreWebView2 = static_cast<ICoreWebView2_3*>(this);
    AddRef();
    return S_OK;
}

HRESULT StandinView::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
    if (color == nullptr)
        return E_POINTER;
    *color = background_;
    return S_OK;
}

HRESULT StandinView::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Partial transparency is not supported by the platform either.
    if (color.A != 0 && color.A != 255)
        return E_INVALIDARG;
    background_ = color;
    ApplyBackground();
    // The colour also fills the window while there is no frame, so it has to be repainted.
    InvalidateRect(window_, nullptr, FALSE);
    return S_OK;
}

// The protocol takes alpha from 0 to 1. Anything other than 255 is sent as 0, so a
// half-transparent value from the environment variable becomes fully transparent.
void StandinView::ApplyBackground() {
    if (!Usable())
        return;
    Send("Emulation.setDefaultBackgroundColorOverride",
         "{\"color\":{\"r\":" + std::to_string(background_.R) +
             ",\"g\":" + std::to_string(background_.G) + ",\"b\":" + std::to_string(background_.B) +
             ",\"a\":" + (background_.A == 255 ? std::string("1") : std::string("0")) + "}}");
}

// The page is laid out at the controller's size divided by the zoom factor and rendered with the
// zoom as its device scale: the same effect as the platform's zoom.
void StandinView::ApplyMetrics() {
    // Called after each change of size or zoom. A 1200 by 900 view at zoom 1.5 is laid out as 800
    // by 600 CSS pixels with a scale of 1.5.
    if (!Usable())
        return;
    const LONG width = bounds_.right - bounds_.left;
    const LONG height = bounds_.bottom - bounds_.top;
    // An empty area is skipped and the last metrics stay, because the protocol takes a size of 0
    // as switching the override off.
    if (width <= 0 || height <= 0)
        return;
    // Rounding can reach zero: a width of 1 at zoom 5 is 0.2. The lower bound of 1 keeps the
    // override active.
    const long cssWidth = std::max(1L, std::lround(width / zoom_));
    const long cssHeight = std::max(1L, std::lround(height / zoom_));
    Send("Emulation.setDeviceMetricsOverride",
         "{\"width\":" + std::to_string(cssWidth) + ",\"height\":" + std::to_string(cssHeight) +
             ",\"deviceScaleFactor\":" + NumberText(zoom_) + ",\"mobile\":false,\"screenWidth\":" +
             std::to_string(cssWidth) + ",\"screenHeight\":" + std::to_string(cssHeight) + "}");
}

// The size limits are fixed when a screencast starts, so a change means stopping it and starting
// again.
void StandinView::RestartScreencast() {
    if (!Usable())
        return;
    const LONG width = bounds_.right - bounds_.left;
    const LONG height = bounds_.bottom - bounds_.top;
    // Stops before the visibility test, so that a hidden or empty view does not keep receiving
    // frames.
    if (screencasting_) {
        Send("Page.stopScreencast", "{}");
        screencasting_ = false;
    }
    if (!visible_ || width <= 0 || height <= 0)
        return;
    // The limits are window pixels, not CSS pixels, so a frame can match the window's own
    // resolution at any zoom.
    Send("Page.startScreencast", "{\"format\":\"png\",\"maxWidth\":" + std::to_string(width) +
                                     ",\"maxHeight\":" + std::to_string(height) +
                                     ",\"everyNthFrame\":1}");
    screencasting_ = true;
}

// Takes the pixels out of the caller's frame, which must not use them afterwards. If several
// frames arrive before the next WM_PAINT, only the latest is drawn.
void StandinView::OnFrame(ScreencastFrame& frame) {
    if (closed_)
        return;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    framePixels_ = std::move(frame.pixels);
    InvalidateRect(window_, nullptr, FALSE);
}

// ---- Web view ----

HRESULT StandinView::get_Settings(ICoreWebView2Settings** settings) {
    if (settings == nullptr)
        return E_POINTER;
    *settings = settings_.Get();
    // The settings object is made in the constructor, which cannot report a failure; it shows up
    // here.
    if (*settings == nullptr)
        return E_OUTOFMEMORY;
    (*settings)->AddRef();
    return S_OK;
}

HRESULT StandinView::get_Source(LPWSTR* uri) {
    return ReturnText(source_, uri);
}

// S_OK only means that the command was sent. The outcome comes later as NavigationCompleted, from
// the load event or from the failure reply below.
HRESULT StandinView::Navigate(LPCWSTR uri) {
    if (uri == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const std::string url = Utf8FromWide(uri);
    // An absolute URI with a scheme, as the platform demands.
    const size_t colon = url.find(':');
    // Needs a scheme: a letter, then letters, digits, plus, minus or dot, up to the first colon.
    // "example.com" fails for want of a colon, while "localhost:8080" passes because "localhost"
    // has the form of a scheme.
    if (colon == std::string::npos || colon == 0 ||
        url.find_first_of(" \t\r\n") != std::string::npos)
        return E_INVALIDARG;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return E_INVALIDARG;
    }
    // The reply compares this id with the current one, so the late failure of a navigation that
    // has been replaced is not reported.
    const UINT64 id = ++navigationId_;
    Send("Page.navigate", "{\"url\":" + JsonQuote(url) + "}",
         [this, id](const JsonValue& result, bool ok, const std::string&) {
             // The command itself can succeed while the navigation fails; the failure is then
             // given in errorText.
             const std::string failure = result.StringAt("errorText");
             if ((ok && failure.empty()) || id != navigationId_)
                 return;
             // The browser's error page will fire a load event of its own, and OnEvent must not
             // report that as a success.
             swallowNextLoad_ = true;
             RaiseNavigationCompleted(false,
                                      failure == "net::ERR_NAME_NOT_RESOLVED"
                                          ? COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED
                                          : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
         });
    return S_OK;
}

// Each text gets a new address from the counter, document-1 and then document-2, so giving the
// same text twice is still a new navigation. OnRequestPaused supplies the content.
HRESULT StandinView::NavigateToString(LPCWSTR htmlContent) {
    if (htmlContent == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const std::string url = kStringDocumentPrefix + std::to_string(++stringDocumentCounter_);
    // Only the latest text document is kept: earlier ones can no longer be navigated to.
    stringDocuments_.clear();
    // Stored before the navigation is sent, because the request for this address is answered from
    // here.
    stringDocuments_[url] = Utf8FromWide(htmlContent);
    const UINT64 id = ++navigationId_;
    Send("Page.navigate", "{\"url\":" + JsonQuote(url) + "}",
         [this, id](const JsonValue& result, bool ok, const std::string&) {
             if ((ok && result.StringAt("errorText").empty()) || id != navigationId_)
                 return;
             swallowNextLoad_ = true;
             RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
         });
    return S_OK;
}

// One arguments object serves all handlers. It carries the current navigation id, and a success is
// reported together with the status UNKNOWN.
void StandinView::RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    auto args = MakeObject<StandinNavigationCompletedArgs>();
    if (!args)
        return;
    args->success = success;
    args->status = status;
    args->navigationId = navigationId_;
    InvokeAll(navigationHandlers_, [&](ICoreWebView2NavigationCompletedEventHandler* handler) {
        handler->Invoke(this, args.Get());
    });
}

// Besides raising host events, this keeps the records that SourceOfContext reads: the address of
// each frame and the frame of each script context.
void StandinView::OnEvent(const std::string& method, const JsonValue& params) {
    if (closed_)
        return;
    if (method == "Fetch.requestPaused") {
        OnRequestPaused(params);
    } else if (method == "Runtime.bindingCalled") {
        // Other DevTools clients may have bindings of their own in the page; their calls are
        // ignored.
        if (params.StringAt("name") == kBindingName)
            OnBindingCalled(params);
    } else if (method == "Page.loadEventFired") {
        // The browser may stop sending frames when a new document replaces the old one (a reload
        // from a script or an attached client does not pass through Navigate): without a restart
        // the window would keep showing the old document.
        RestartScreencast();
        // A failed navigation still loads the browser's error page; it was reported already.
        if (swallowNextLoad_)
            swallowNextLoad_ = false;
        else
            RaiseNavigationCompleted(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    } else if (method == "Page.frameNavigated") {
        const JsonValue* frame = params.Find("frame");
        if (frame != nullptr) {
            const std::string url = frame->StringAt("url");
            // The raw address is kept here, and a text document's made-up one is replaced when it
            // is read.
            frameUrls_[frame->StringAt("id")] = url;
            // A frame without a parent is the main one, and only that frame sets the view's
            // source.
            if (frame->Find("parentId") == nullptr) {
                mainFrameId_ = frame->StringAt("id");
                source_ = WideFromUtf8(DocumentSource(url));
            }
        }
    } else if (method == "Page.navigatedWithinDocument") {
        // Fragment and history changes load no document and so send no frameNavigated; they are
        // followed here.
        frameUrls_[params.StringAt("frameId")] = params.StringAt("url");
        if (params.StringAt("frameId") == mainFrameId_)
            source_ = WideFromUtf8(params.StringAt("url"));
    } else if (method == "Page.frameDetached") {
        frameUrls_.erase(params.StringAt("frameId"));
    } else if (method == "Runtime.executionContextCreated") {
        // Which frame each script context belongs to: a message's source is its sender's
        // document, not whatever the main frame shows.
        if (const JsonValue* context = params.Find("context")) {
            const JsonValue* aux = context->Find("auxData");
            if (aux != nullptr)
                contextFrames_[context->NumberAt("id", 0)] = aux->StringAt("frameId");
        }
    } else if (method == "Runtime.executionContextDestroyed") {
        contextFrames_.erase(params.NumberAt("executionContextId", 0));
    } else if (method == "Runtime.executionContextsCleared") {
        contextFrames_.clear();
    }
}

// rfind with position 0 matches only at the start, so it tests for a prefix. Text documents are
// shown to the host as about:blank.
std::string StandinView::DocumentSource(const std::string& url) {
    return url.rfind(kStringDocumentPrefix, 0) == 0 ? "about:blank" : url;
}

// Goes from context to frame to address. The result is empty if either step finds nothing, for
// example when the context was destroyed before its message was handled.
std::wstring StandinView::SourceOfContext(double contextId) const {
    const auto context = contextFrames_.find(contextId);
    if (context == contextFrames_.end())
        return {};
    const auto frame = frameUrls_.find(context->second);
    return frame == frameUrls_.end() ? std::wstring() : WideFromUtf8(DocumentSource(frame->second));
}

HRESULT StandinView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                             EventRegistrationToken* token) {
    return AddHandler(navigationHandlers_, handler, token);
}

HRESULT StandinView::remove_NavigationCompleted(EventRegistrationToken token) {
    RemoveHandler(navigationHandlers_, token);
    return S_OK;
}

// The script applies to documents created from now on, not to the current one. The identifier
// passed to the handler is the browser's own, and it is what
// RemoveScriptToExecuteOnDocumentCreated expects back.
HRESULT StandinView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    if (javaScript == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    auto owner =
        ScopedComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::Copy(
            handler);
    auto shared = std::make_shared<decltype(owner)>(std::move(owner));
    Send("Page.addScriptToEvaluateOnNewDocument",
         "{\"source\":" + JsonQuote(Utf8FromWide(javaScript)) + "}",
         [shared](const JsonValue& result, bool ok, const std::string&) {
             // The handler is optional; without one the script is still added.
             if (!*shared)
                 return;
             if (ok) {
                 (*shared)->Invoke(S_OK, WideFromUtf8(result.StringAt("identifier")).c_str());
             } else {
                 (*shared)->Invoke(E_FAIL, nullptr);
             }
         });
    return S_OK;
}

HRESULT StandinView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    if (id == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    Send("Page.removeScriptToEvaluateOnNewDocument",
         "{\"identifier\":" + JsonQuote(Utf8FromWide(id)) + "}");
    return S_OK;
}

HRESULT StandinView::ExecuteScript(LPCWSTR javaScript,
                                   ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (javaScript == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    auto owner = ScopedComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::Copy(handler);
    auto shared = std::make_shared<decltype(owner)>(std::move(owner));
    // With returnByValue the result comes back as data, not as a handle to an object in the page.
    // The expression 1+1 gives 2, and a text result arrives in JSON quotes.
    Send("Runtime.evaluate",
         "{\"expression\":" + JsonQuote(Utf8FromWide(javaScript)) +
             ",\"returnByValue\":true,\"userGesture\":true}",
         [shared](const JsonValue& result, bool ok, const std::string&) {
             if (!*shared)
                 return;
             // Only a failed command gives E_FAIL. A script that throws still completes with S_OK
             // and null.
             if (!ok) {
                 (*shared)->Invoke(E_FAIL, nullptr);
                 return;
             }
             // The script's result as JSON; undefined, functions and thrown errors give null.
             std::string json = "null";
             const JsonValue* value = result.Find("result");
             if (value != nullptr && result.Find("exceptionDetails") == nullptr) {
                 if (const JsonValue* inner = value->Find("value"))
                     json = WriteJson(*inner);
             }
             (*shared)->Invoke(S_OK, WideFromUtf8(json).c_str());
         });
    return S_OK;
}

HRESULT StandinView::CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                    ICoreWebView2CapturePreviewCompletedHandler*) {
    // The completion handler is not called; the result code is the only answer.
    return E_NOTIMPL;
}

HRESULT StandinView::Reload() {
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // A new id makes a late failure of the navigation before it count as outdated, and the coming
    // completion event carries it.
    ++navigationId_;
    Send("Page.reload", "{}");
    return S_OK;
}

// The literal becomes part of the script's source, so callers must pass finished JSON; the text hi
// has to arrive as "hi" in quotes. The chain of && makes the call do nothing in a document without
// the bridge.
void StandinView::DeliverToPage(const std::string& literal) {
    Send("Runtime.evaluate",
         "{\"expression\":" +
             JsonQuote("window.chrome&&window.chrome.webview&&window.chrome.webview.__deliver(" +
                       literal + ")") +
             "}");
}

HRESULT StandinView::PostWebMessageAsJson(LPCWSTR webMessageAsJson) {
    if (webMessageAsJson == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    JsonValue value;
    if (!ParseJson(Utf8FromWide(webMessageAsJson), value))
        return E_INVALIDARG;
    // Written back from the parsed tree: the page only ever evaluates well-formed JSON.
    DeliverToPage(WriteJson(value));
    return S_OK;
}

HRESULT StandinView::PostWebMessageAsString(LPCWSTR webMessageAsString) {
    if (webMessageAsString == nullptr)
        return E_POINTER;
    if (!Usable())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Quoting makes the page receive a text, even when its content looks like JSON.
    DeliverToPage(JsonQuote(Utf8FromWide(webMessageAsString)));
    return S_OK;
}

HRESULT StandinView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                            EventRegistrationToken* token) {
    return AddHandler(messageHandlers_, handler, token);
}

HRESULT StandinView::remove_WebMessageReceived(EventRegistrationToken token) {
    RemoveHandler(messageHandlers_, token);
    return S_OK;
}

// The payload is a JSON packet with the kind of message, its data and, for attached objects, their
// count and the key of the page's list. A message without objects is complete at once; otherwise
// file paths are fetched first.
void StandinView::OnBindingCalled(const JsonValue& params) {
    // With web messages switched off, the page's messages are dropped and it is not told.
    if (settings_ && !settings_->webMessageEnabled)
        return;
    JsonValue packet;
    if (!ParseJson(params.StringAt("payload"), packet))
        return;
    auto args = MakeObject<StandinWebMessageArgs>();
    if (!args)
        return;
    const std::string data = packet.StringAt("data");
    args->source = SourceOfContext(params.NumberAt("executionContextId", 0));
    // For a text, data is the text itself and its JSON form is the quoted text. For other kinds
    // data already is JSON and is passed on as it stands.
    if (packet.StringAt("kind") == "string") {
        args->isString = true;
        args->text = WideFromUtf8(data);
        args->json = WideFromUtf8(JsonQuote(data));
    } else {
        args->json = WideFromUtf8(data);
    }
    // Messages are raised in the order the page posted them, also when an earlier one waits for
    // the paths of its files.
    auto queued = std::make_shared<QueuedMessage>();
    // A second reference to the same object: args is moved away below, and what is added there
    // later is seen by the queued message too.
    queued->args = ScopedComPtr<StandinWebMessageArgs>::Copy(args.Get());
    // Queued before it is ready, which fixes its place among the messages that follow.
    messageQueue_.push_back(queued);
    const int count = static_cast<int>(packet.NumberAt("count", 0));
    const int key = static_cast<int>(packet.NumberAt("objects", 0));
    if (count <= 0 || key <= 0) {
        queued->ready = true;
        FlushMessages();
        return;
    }

    // Additional objects: each File's path is read through the protocol, in list order, before
    // the message is raised.
    args->additionalObjects = MakeObject<StandinObjectCollection>();
    if (!args->additionalObjects) {
        queued->ready = true;
        FlushMessages();
        return;
    }
    // Shared by all the replies of one message. Each reply fills the slot of its own index, so the
    // order in which they arrive does not matter.
    struct Pending {
        ScopedComPtr<StandinWebMessageArgs> args;
        std::vector<std::wstring> paths;
        std::vector<bool> isFile;
        int remaining = 0;
    };
    auto pending = std::make_shared<Pending>();
    pending->args = std::move(args);
    // The count comes from the page, so it is limited: with 1500 objects, the first 1000 are
    // looked up.
    pending->paths.resize(static_cast<size_t>(std::min(count, 1000)));
    pending->isFile.resize(pending->paths.size());
    pending->remaining = static_cast<int>(pending->paths.size());
    const double contextId = params.NumberAt("executionContextId", 0);
    // Runs once per object, whatever its lookup gave. With three objects, remaining goes 2, 1, 0,
    // and the last call builds the collection and lets the message go. A branch that skipped it
    // would block this message and the ones queued behind it.
    auto finishOne = [this, pending, queued, key, contextId] {
        if (--pending->remaining > 0)
            return;
        for (size_t i = 0; i < pending->paths.size(); ++i) {
            if (pending->isFile[i]) {
                auto file = MakeObject<StandinFile>();
                if (!file)
                    continue;
                file->path = pending->paths[i];
                // Detach and Attach hand over the one reference without counting, so the file ends
                // up owned by the collection alone.
                pending->args->additionalObjects->objects.push_back(
                    ScopedComPtr<IUnknown>::Attach(static_cast<ICoreWebView2File*>(file.Detach())));
            } else {
                // Anything that is not a file gets a placeholder, which keeps the other objects at
                // the positions the page gave them.
                pending->args->additionalObjects->objects.push_back(
                    ScopedComPtr<IUnknown>::Attach(new (std::nothrow) StandinOpaqueObject()));
            }
        }
        // The page's list is let go only now, since the lookups read from it. It lives in the
        // script context that posted the message, hence the contextId.
        Send("Runtime.evaluate", "{\"expression\":\"window.chrome.webview.__release(" +
                                     std::to_string(key) +
                                     ")\",\"contextId\":" + NumberText(contextId) + "}");
        queued->ready = true;
        FlushMessages();
    };
    for (size_t index = 0; index < pending->paths.size(); ++index) {
        // Without returnByValue the reply holds a handle to the object, which the file lookup
        // needs. Each file takes two round trips.
        Send("Runtime.evaluate",
             "{\"expression\":\"window.chrome.webview.__objectAt(" + std::to_string(key) + "," +
                 std::to_string(index) + ")\",\"contextId\":" + NumberText(contextId) + "}",
             [this, pending, index, finishOne](const JsonValue& result, bool ok,
                                               const std::string&) {
                 const JsonValue* object = result.Find("result");
                 // Objects of other kinds, and failed lookups, count as finished without a path.
                 if (!ok || object == nullptr || object->StringAt("className") != "File") {
                     finishOne();
                     return;
                 }
                 Send("DOM.getFileInfo",
                      "{\"objectId\":" + JsonQuote(object->StringAt("objectId")) + "}",
                      [pending, index, finishOne](const JsonValue& info, bool ok,
                                                  const std::string&) {
                          if (ok) {
                              pending->isFile[index] = true;
                              // The browser runs on Linux; callers expect Windows paths.
                              pending->paths[index] = DosPathFromUnix(info.StringAt("path"));
                          }
                          finishOne();
                      });
             });
    }
}

// Stops at the first message that is not ready: if A waits for its paths and B is ready, B stays
// until A is done, and then both go out.
void StandinView::FlushMessages() {
    while (!messageQueue_.empty() && messageQueue_.front()->ready && !closed_) {
        // Taken off the queue before the handlers run, because a handler may cause another flush.
        // closed_ is tested on each round since a handler may also close the view.
        const std::shared_ptr<QueuedMessage> next = messageQueue_.front();
        messageQueue_.pop_front();
        InvokeAll(messageHandlers_, [&](ICoreWebView2WebMessageReceivedEventHandler* handler) {
            handler->Invoke(this, next->args.Get());
        });
    }
}

// ---- Resource interception ----

HRESULT StandinView::add_WebResourceRequested(
    ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) {
    return AddHandler(resourceHandlers_, handler, token);
}

HRESULT StandinView::remove_WebResourceRequested(EventRegistrationToken token) {
    RemoveHandler(resourceHandlers_, token);
    return S_OK;
}

HRESULT StandinView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri == nullptr)
        return E_POINTER;
    if (context < COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
        context > COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER)
        return E_INVALIDARG;
    // Equal filters are not merged: one that was added twice has to be removed twice.
    filters_.push_back({Utf8FromWide(uri), context});
    return S_OK;
}

HRESULT StandinView::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                      COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri == nullptr)
        return E_POINTER;
    const std::string pattern = Utf8FromWide(uri);
    // Both the pattern text and the context must be the same; a pattern that merely covers the
    // address does not count.
    auto found = std::find_if(filters_.begin(), filters_.end(), [&](const ResourceFilter& filter) {
        return filter.pattern == pattern && filter.context == context;
    });
    if (found == filters_.end())
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    filters_.erase(found);
    return S_OK;
}

// Decides who answers a request. The current text document comes first and is not shown to host
// handlers; the rest goes to them if a filter fits, and then to FinishRequest.
void StandinView::OnRequestPaused(const JsonValue& params) {
    const std::string requestId = params.StringAt("requestId");
    const JsonValue* request = params.Find("request");
    if (requestId.empty() || request == nullptr)
        return;
    const std::string url = request->StringAt("url");

    auto document = stringDocuments_.find(url);
    if (document != stringDocuments_.end()) {
        Fulfill(requestId, 200, L"OK", {{L"Content-Type", L"text/html; charset=utf-8"}},
                document->second);
        return;
    }

    const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context =
        ContextFromResourceType(params.StringAt("resourceType"));
    // One fitting filter is enough. Without handlers the filters are not looked at, as nobody
    // could answer.
    const bool filtered =
        !resourceHandlers_.empty() &&
        std::any_of(filters_.begin(), filters_.end(), [&](const ResourceFilter& filter) {
            return (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
                    filter.context == context) &&
                   WildcardMatch(filter.pattern, url);
        });
    if (!filtered) {
        FinishRequest(requestId, nullptr, url);
        return;
    }

    auto args = MakeObject<StandinResourceRequestedArgs>();
    if (!args) {
        FinishRequest(requestId, nullptr, url);
        return;
    }
    args->context = context;
    args->request->uri = WideFromUtf8(url);
    args->request->method = WideFromUtf8(request->StringAt("method", "GET"));
    if (const JsonValue* headers = request->Find("headers")) {
        for (const auto& header : headers->members) {
            if (header.second.kind == JsonValue::Kind::String)
                args->request->headers->headers.emplace_back(WideFromUtf8(header.first),
                                                             WideFromUtf8(header.second.text));
        }
    }
    InvokeAll(resourceHandlers_, [&](ICoreWebView2WebResourceRequestedEventHandler* handler) {
        handler->Invoke(this, args.Get());
    });
    // A handler that took a deferral will answer later, so the request stays paused until the last
    // deferral is completed.
    if (args->outstandingDeferrals > 0) {
        auto keep = KeepAlive();
        // The callback is stored in the arguments object itself, so a counted reference in it
        // would form a cycle and neither would be freed. The reference is taken only when the
        // callback runs, and the posted task gives it back.
        StandinResourceRequestedArgs* raw = args.Get();
        raw->onAllDeferralsComplete = [this, keep, requestId, raw, url] {
            // Deferred answers arrive from the message loop like every other callback.
            raw->AddRef();
            PostTask([this, requestId, raw, url] {
                FinishRequest(requestId, raw, url);
                raw->Release();
            });
        };
        return;
    }
    FinishRequest(requestId, args.Get(), url);
}

// An answer from a host handler wins, then a mapped folder, then the network. Null arguments mean
// that no handler was asked.
void StandinView::FinishRequest(const std::string& requestId, StandinResourceRequestedArgs* args,
                                const std::string& url) {
    if (closed_)
        return;
    if (args != nullptr && args->response) {
        ICoreWebView2WebResourceResponse* response = args->response.Get();
        int status = 200;
        response->get_StatusCode(&status);
        LPWSTR reason = nullptr;
        std::wstring reasonText;
        // COM hands these strings over to the caller, so they are copied and then freed with
        // CoTaskMemFree.
        if (SUCCEEDED(response->get_ReasonPhrase(&reason)) && reason != nullptr) {
            reasonText = reason;
            CoTaskMemFree(reason);
        }
        HeaderList headers;
        ScopedComPtr<ICoreWebView2HttpResponseHeaders> headerObject;
        ScopedComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
        if (SUCCEEDED(response->get_Headers(headerObject.Receive())) && headerObject &&
            SUCCEEDED(headerObject->GetIterator(iterator.Receive())) && iterator) {
            BOOL has = FALSE;
            while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
                LPWSTR name = nullptr;
                LPWSTR value = nullptr;
                if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value))) {
                    // Kept as a list of pairs, so a header that occurs more than once, such as
                    // Set-Cookie, keeps all its values.
                    headers.emplace_back(name, value);
                    CoTaskMemFree(name);
                    CoTaskMemFree(value);
                }
                BOOL next = FALSE;
                // If the iterator cannot advance, staying in the loop would read the same header
                // again without end.
                if (FAILED(iterator->MoveNext(&next)))
                    break;
            }
        }
        ScopedComPtr<IStream> content;
        std::string body;
        // A response without content is sent with an empty body. One that cannot be read, or is
        // too large, becomes a 500 so that the page gets a definite answer.
        if (SUCCEEDED(response->get_Content(content.Receive())) &&
            !ReadStream(content.Get(), body)) {
            Fulfill(requestId, 500, L"Internal Server Error", {}, {});
            return;
        }
        Fulfill(requestId, status, reasonText, headers, body);
        return;
    }
    if (ServeMappedFolder(requestId, url))
        return;
    // Nobody claimed the request, so the browser carries it out unchanged.
    environment_->Connection().Send("Fetch.continueRequest",
                                    "{\"requestId\":" + JsonQuote(requestId) + "}", sessionId_);
}

// True means that the request has been answered, also with a 404: a missing file under a mapped
// host is not looked for on the network.
bool StandinView::ServeMappedFolder(const std::string& requestId, const std::string& url) {
    for (const auto& mapping : hostFolders_) {
        std::string path;
        if (!VirtualHostPath(url, mapping.first, path))
            continue;
        // Only the root of the host gets a default document; an address that names a folder
        // further down ends as a 404 below.
        if (path.empty())
            path = "index.html";
        std::string bytes;
        // Tested before the path is joined to the folder, so a rejected path does not reach any
        // file call.
        if (!IsSafeRelativePath(path)) {
            Fulfill(requestId, 404, L"Not Found", {{L"Content-Type", L"text/plain"}}, "not found");
            return true;
        }
        std::wstring file = mapping.second;
        if (!file.empty() && file.back() != L'\\')
            file.push_back(L'\\');
        // URL separators become Windows ones: img/a.png in the folder C:\web is read from
        // C:\web\img\a.png.
        for (wchar_t c : WideFromUtf8(path))
            file.push_back(c == L'/' ? L'\\' : c);
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !ReadWholeFile(file, bytes)) {
            Fulfill(requestId, 404, L"Not Found", {{L"Content-Type", L"text/plain"}}, "not found");
            return true;
        }
        // The wildcard origin lets scripts of other origins read the file as well.
        Fulfill(requestId, 200, L"OK",
                {{L"Content-Type", WideFromUtf8(ContentTypeForPath(path))},
                 {L"Access-Control-Allow-Origin", L"*"}},
                bytes);
        return true;
    }
    return false;
}

// Answers a paused request without the network. Host responses, text documents and mapped files
// all end here.
void StandinView::Fulfill(const std::string& requestId, int status, const std::wstring& reason,
                          const HeaderList& headers, const std::string& body) {
    std::string list = "[";
    for (size_t i = 0; i < headers.size(); ++i) {
        if (i > 0)
            list += ",";
        list += "{\"name\":" + JsonQuote(Utf8FromWide(headers[i].first.c_str())) +
                ",\"value\":" + JsonQuote(Utf8FromWide(headers[i].second.c_str())) + "}";
    }
    list += "]";
    // The protocol takes the body as base64, so binary content passes unchanged but grows by a
    // third: 96 MiB becomes 128 MiB of text.
    std::string params =
        "{\"requestId\":" + JsonQuote(requestId) + ",\"responseCode\":" + std::to_string(status) +
        ",\"responseHeaders\":" + list + ",\"body\":" + JsonQuote(EncodeBase64(body));
    // When the phrase is left out, the browser uses the standard one for the status code.
    if (!reason.empty())
        params += ",\"responsePhrase\":" + JsonQuote(Utf8FromWide(reason.c_str()));
    params += "}";
    environment_->Connection().Send("Fetch.fulfillRequest", params, sessionId_);
}

HRESULT StandinView::SetVirtualHostNameToFolderMapping(
    LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) {
    if (hostName == nullptr || folderPath == nullptr)
        return E_POINTER;
    if (closed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Lowercased here and when clearing, so the spelling of the host name does not matter.
    const std::string host = LowerAscii(Utf8FromWide(hostName));
    // Only a bare host name is accepted; a scheme, port or path contains one of these characters.
    if (host.empty() || host.find_first_of("/:\\ ") != std::string::npos)
        return E_INVALIDARG;
    // The folder is checked at this moment only. If it disappears later, requests to the host get
    // a 404.
    const DWORD attributes = GetFileAttributesW(folderPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    (void)accessKind;  // every page of the stand-in may read mapped folders
    // Mapping the same host again replaces its folder.
    hostFolders_[host] = folderPath;
    return S_OK;
}

HRESULT StandinView::ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) {
    if (hostName == nullptr)
        return E_POINTER;
    // Clearing a host that was not mapped also succeeds.
    hostFolders_.erase(LowerAscii(Utf8FromWide(hostName)));
    return S_OK;
}

// ---- Members the stand-in does not provide ----

#define GLIMTAK_STANDIN_SILENT_EVENT(Name, Handler)                            \
    HRESULT StandinView::add_##Name(Handler*, EventRegistrationToken* token) { \
        if (token == nullptr)                                                  \
            return E_POINTER;                                                  \
        token->value = nextToken_++;                                           \
        return S_OK;                                                           \
    }                                                                          \
    HRESULT StandinView::remove_##Name(EventRegistrationToken) {               \
        return S_OK;                                                           \
    }

// Each line defines an add and remove pair. Adding returns a token from the shared counter but
// keeps no reference to the handler, so the event is not raised and there is nothing to release.
GLIMTAK_STANDIN_SILENT_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(ContainsFullScreenElementChanged,
                             ICoreWebView2ContainsFullScreenElementChangedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(WebResourceResponseReceived,
                             ICoreWebView2WebResourceResponseReceivedEventHandler)
GLIMTAK_STANDIN_SILENT_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
#undef GLIMTAK_STANDIN_SILENT_EVENT

HRESULT StandinView::CallDevToolsProtocolMethod(
    LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) {
    return E_NOTIMPL;
}
HRESULT StandinView::get_BrowserProcessId(UINT32* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return S_OK;
}
HRESULT StandinView::get_CanGoBack(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return S_OK;
}
HRESULT StandinView::get_CanGoForward(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return S_OK;
}
// Agrees with get_CanGoBack, which reports that there is nothing to go back to.
HRESULT StandinView::GoBack() {
    return S_OK;
}
HRESULT StandinView::GoForward() {
    return S_OK;
}
HRESULT StandinView::GetDevToolsProtocolEventReceiver(
    LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) {
    return E_NOTIMPL;
}
HRESULT StandinView::Stop() {
    // On a view without a session nothing is sent, and the call still succeeds.
    if (Usable())
        Send("Page.stopLoading", "{}");
    return S_OK;
}
HRESULT StandinView::get_DocumentTitle(LPWSTR* title) {
    return ReturnText(title_, title);
}
HRESULT StandinView::AddHostObjectToScript(LPCWSTR, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT StandinView::RemoveHostObjectFromScript(LPCWSTR) {
    return E_NOTIMPL;
}
HRESULT StandinView::OpenDevToolsWindow() {
    return S_OK;
}
HRESULT StandinView::get_ContainsFullScreenElement(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return S_OK;
}
HRESULT StandinView::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) {
    return E_NOTIMPL;
}
HRESULT StandinView::get_CookieManager(ICoreWebView2CookieManager** manager) {
    if (manager == nullptr)
        return E_POINTER;
    *manager = nullptr;
    // The pointer has been set to null, so a caller that overlooks the result code does not use an
    // uninitialised value.
    return E_NOTIMPL;
}
HRESULT StandinView::get_Environment(ICoreWebView2Environment** environment) {
    if (environment == nullptr)
        return E_POINTER;
    *environment = environment_;
    // By COM convention the returned pointer carries a reference of its own, which the caller
    // releases.
    environment_->AddRef();
    return S_OK;
}
HRESULT StandinView::TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) {
    return E_NOTIMPL;
}
// There is nothing to resume: TrySuspend is not provided and get_IsSuspended reports FALSE.
HRESULT StandinView::Resume() {
    return S_OK;
}
HRESULT StandinView::get_IsSuspended(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return S_OK;
}

}  // namespace WebView2Standin
