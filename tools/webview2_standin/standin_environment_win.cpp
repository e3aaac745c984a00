/*
 * Starts the browser, connects to it and routes what it sends to the views. Start does the
 * blocking work on a launcher thread and posts the outcome through the connection, so the
 * completion handler runs on the UI thread. Once connected, controllers can be created; views are
 * entered in a table by session id, and incoming events and screencast frames find their view
 * there. The thread and the connection belong to the environment, so its reference count decides
 * how long the browser stays connected.
 */
#include "tools/webview2_standin/standin_runtime_win.h"

#include "tools/webview2_standin/standin_text.h"

#include <shlwapi.h>

namespace WebView2Standin {

StandinEnvironment::StandinEnvironment(std::wstring userDataFolder)
    : launch_(ReadBrowserLaunch(userDataFolder)) {}

StandinEnvironment::~StandinEnvironment() {
    // Joined first, because the launcher may still be using the connection, and destroying a
    // joinable std::thread would end the process.
    if (launcher_.joinable())
        launcher_.join();
    // Closing the browser politely first lets it flush its profile.
    if (connection_.IsOpen())
        connection_.Send("Browser.close", "{}");
    // The bridge ends the browser once this connection is gone.
    connection_.Close();
}

// S_OK means the launch has begun; success or failure arrives later through the handler. Call it
// once per environment, as assigning over a joinable launcher_ would terminate the process.
HRESULT StandinEnvironment::Start(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    std::string error;
    if (!connection_.Prepare(error))
        return E_FAIL;
    // Both handlers are in place before Connect runs, so early events have somewhere to go.
    connection_.SetEventHandler(
        [this](const std::string& sessionId, const std::string& method, const JsonValue& params) {
            OnEvent(sessionId, method, params);
        });
    connection_.SetFrameHandler([this](ScreencastFrame& frame) { OnFrame(frame); });

    // The launcher keeps the environment and the handler alive until its result is delivered.
    AddRef();
    handler->AddRef();
    launcher_ = std::thread([this, handler] {
        // Launcher thread: blocks on the browser start; hands its result to the UI thread.
        std::string failure;
        BrowserEndpoint endpoint;
        const bool started = StartBrowser(launch_, endpoint, failure) &&
                             connection_.Connect(endpoint.port, endpoint.token, failure);
        connection_.Post([this, handler, started] {
            if (started) {
                handler->Invoke(S_OK, this);
            } else {
                // A failed browser start and a failed connection give the host the same code; the
                // text in failure goes no further.
                handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
            }
            handler->Release();
            // Comes last, since it may drop the final reference and destroy this environment.
            Release();
        });
    });
    return S_OK;
}

HRESULT StandinEnvironment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (handler == nullptr)
        return E_POINTER;
    if (!IsWindow(parentWindow))
        return E_INVALIDARG;
    if (!connection_.IsOpen())
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    auto view =
        ScopedComPtr<StandinView>::Attach(new (std::nothrow) StandinView(this, parentWindow));
    if (!view)
        return E_OUTOFMEMORY;
    view->Create(handler);
    return S_OK;
}

HRESULT StandinEnvironment::CreateWebResourceResponse(IStream* content, int statusCode,
                                                      LPCWSTR reasonPhrase, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) {
    if (response == nullptr)
        return E_POINTER;
    *response = nullptr;
    // The same bounds as StandinResponse::put_StatusCode: 100 and 999 pass, 99 and 1000 do not.
    if (statusCode < 100 || statusCode > 999)
        return E_INVALIDARG;
    auto object = MakeObject<StandinResponse>();
    if (!object)
        return E_OUTOFMEMORY;
    object->content = ScopedComPtr<IStream>::Copy(content);
    object->statusCode = statusCode;
    // A null phrase replaces the object's default OK with empty text.
    object->reason = reasonPhrase != nullptr ? reasonPhrase : L"";
    if (headers != nullptr) {
        for (auto& header : ParseHeaderBlock(Utf8FromWide(headers)))
            object->headers->headers.emplace_back(WideFromUtf8(header.first),
                                                  WideFromUtf8(header.second));
    }
    *response = object.Detach();
    return S_OK;
}

HRESULT StandinEnvironment::get_BrowserVersionString(LPWSTR* versionInfo) {
    return ReturnText(version_, versionInfo);
}

HRESULT StandinEnvironment::add_NewBrowserVersionAvailable(
    ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken* token) {
    // The stand-in's browser never changes while it runs: the event never fires.
    if (token != nullptr)
        token->value = 0;
    return S_OK;
}

HRESULT StandinEnvironment::remove_NewBrowserVersionAvailable(EventRegistrationToken) {
    return S_OK;
}

void StandinEnvironment::RegisterView(const std::string& sessionId, StandinView* view) {
    views_[sessionId] = view;
}

void StandinEnvironment::UnregisterView(const std::string& sessionId) {
    views_.erase(sessionId);
}

void StandinEnvironment::OnEvent(const std::string& sessionId, const std::string& method,
                                 const JsonValue& params) {
    auto found = views_.find(sessionId);
    // Events for a session with no view, such as one already unregistered, are dropped.
    if (found == views_.end())
        return;
    // The view may release its last reference while handling the event.
    ScopedComPtr<ICoreWebView2Controller> keep =
        ScopedComPtr<ICoreWebView2Controller>::Copy(found->second);
    // The iterator is not used after this call, as handling the event may unregister the view and
    // invalidate it.
    found->second->OnEvent(method, params);
}

void StandinEnvironment::OnFrame(ScreencastFrame& frame) {
    auto found = views_.find(frame.sessionId);
    if (found != views_.end())
        found->second->OnFrame(frame);
}

}  // namespace WebView2Standin
