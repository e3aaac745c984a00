/*
 * Lets a host written against the WebView2 COM interfaces drive a separate browser process over a
 * DevTools connection. StandinEnvironment owns the process, the connection and the launcher
 * thread; an event or frame comes in with a session id, which selects one StandinView from views_,
 * and the view turns it into handler calls or pixels. In the other direction, COM calls and window
 * input become commands on the view's own session. The order is Start, then
 * CreateCoreWebView2Controller, then the view's Create; page commands depend on Usable(), which is
 * false until a session id is known and again once closed_ is set.
 */
#pragma once
// The stand-in runtime's environment and its views. One view object answers both as the
// controller (ICoreWebView2Controller2) and as the web view (ICoreWebView2_3): it owns a child
// window in the host's window that shows the page's screencast and feeds input back to it.
//
// Threads: every method here runs on the UI thread that created the environment; the
// connection's reader thread and the browser's heartbeat thread reach it only through posts.

#include "tools/webview2_standin/browser_process_win.h"
#include "tools/webview2_standin/devtools_connection_win.h"
#include "tools/webview2_standin/standin_objects_win.h"

#include <deque>
#include <map>
#include <memory>
#include <thread>

namespace WebView2Standin {

// Declared ahead because the two classes refer to each other: the environment maps sessions to
// views, and a view points back to its environment.
class StandinView;

// Handlers are invoked on a snapshot: a handler may add or remove handlers while it runs.
template <typename Handler, typename Function>
void InvokeAll(const std::vector<std::pair<int64_t, ScopedComPtr<Handler>>>& list,
               Function&& call) {
    // Once this copy is filled, list is not touched again, so a handler that makes the vector
    // reallocate cannot invalidate the loop below. A handler removed during the round is still
    // called in it, and one added during the round first runs in the next.
    std::vector<ScopedComPtr<Handler>> snapshot;
    for (const auto& entry : list)
        snapshot.push_back(ScopedComPtr<Handler>::Copy(entry.second.Get()));
    for (auto& handler : snapshot)
        call(handler.Get());
}

// Reference counted, with a private destructor, so outside code can neither delete it nor place it
// on the stack. Each view holds one reference, so the connection outlives every view that sends
// through it.
class StandinEnvironment final : public ComObject<ICoreWebView2Environment> {
public:
    explicit StandinEnvironment(std::wstring userDataFolder);

    // UI thread. Starts the browser in the background; handler is invoked from the message loop.
    HRESULT Start(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

    // The return value covers only the acceptance of the request. The controller itself, or the
    // failure, reaches handler later, because creating a page takes round trips to the browser.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override;
    HRESULT STDMETHODCALLTYPE
    add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                   EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override;

    DevToolsConnection& Connection() { return connection_; }
    // The key must be the session id that incoming events carry, otherwise they find no view.
    // Registration takes no reference on the view.
    void RegisterView(const std::string& sessionId, StandinView* view);
    void UnregisterView(const std::string& sessionId);

private:
    ~StandinEnvironment() override;
    // sessionId is the key into views_. StandinView::OnEvent takes the same method and params
    // without it, since the view has been chosen by then.
    void OnEvent(const std::string& sessionId, const std::string& method, const JsonValue& params);
    // The frame travels by non-const reference down to the view, which lets the receiver move the
    // pixel buffer out instead of copying it for each frame.
    void OnFrame(ScreencastFrame& frame);

    BrowserLaunch launch_;
    BrowserProcess browser_;
    // Declared after browser_, so it is destroyed first: members go in reverse order, and the
    // connection is gone before the process object it talks to.
    DevToolsConnection connection_;
    // Must be joined or detached before the destructor body ends, because destroying a joinable
    // std::thread terminates the process.
    std::thread launcher_;
    std::wstring version_ = L"stand-in";
    // Plain pointers, not references: a view already counts a reference on the environment, and
    // counting back would make a cycle that frees neither. In return, an entry has to be removed
    // before its view is destroyed.
    std::map<std::string, StandinView*> views_;  // by DevTools session
};

// Controller and web view share one object and one lifetime, so a host that keeps either interface
// also keeps the child window, the handlers and the page state.
class StandinView final : public ComObject<ICoreWebView2Controller2, ICoreWebView2_3> {
public:
    // A new view has no window and no session yet, so Usable() is false until Create has made
    // progress.
    StandinView(StandinEnvironment* environment, HWND parent);

    // Creates the page target and prepares it; handler gets this view or the failure.
    void Create(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
    void OnEvent(const std::string& method, const JsonValue& params);
    void OnFrame(ScreencastFrame& frame);

    // ICoreWebView2Controller
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override;
    HRESULT STDMETHODCALLTYPE
    add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                          EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override;
    // Takes both values in one call, so a host that scales them together avoids an intermediate
    // layout with the new size and the old zoom.
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE
    add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    // Hands out another interface of this same object. By the COM rule for out parameters the
    // caller receives its own reference and has to release it.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override;
    // ICoreWebView2Controller2
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

    // ICoreWebView2
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_FrameNavigationCompleted(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    // id is the text that the completion handler of AddScriptToExecuteOnDocumentCreated received,
    // not the script itself.
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    // The handler receives the result as JSON text, so a script that yields the string abc
    // delivers it with its quotes, and undefined arrives as null.
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
                   ICoreWebView2CapturePreviewCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR methodName, LPCWSTR parametersAsJson,
        ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    // Needs the same pair of pattern and context that was added; the pattern alone does not
    // identify a filter.
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    HRESULT STDMETHODCALLTYPE
    add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override;
    // ICoreWebView2_2
    HRESULT STDMETHODCALLTYPE
    add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* handler,
                                    EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_WebResourceResponseReceived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override;
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(
        ICoreWebView2DOMContentLoadedEventHandler* handler, EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** manager) override;
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
    // ICoreWebView2_3
    HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE Resume() override;
    HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) override;
    HRESULT STDMETHODCALLTYPE
    SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath,
                                      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) override;
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) override;

private:
    // The number is the token value handed to the host, which RemoveHandler needs to find the
    // entry. A vector keeps the handlers in the order they were added, and InvokeAll calls them in
    // that order.
    template <typename Handler>
    using HandlerList = std::vector<std::pair<int64_t, ScopedComPtr<Handler>>>;

    // One page message waiting for delivery to the host. Entries are shared pointers, so a reply
    // that completes the arguments can hold its entry independently of the queue.
    struct QueuedMessage {
        ScopedComPtr<StandinWebMessageArgs> args;
        // Starts false so that a message can take its place in messageQueue_ before its arguments
        // are complete. The order of arrival then does not depend on which message completes
        // first.
        bool ready = false;
    };

    // A request has to fit both fields. The pattern follows WildcardMatch, so "*.png" also fits an
    // address ending in "A.PNG".
    struct ResourceFilter {
        std::string pattern;
        // Has no default value, so it must be given whenever a filter is created.
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    };

    ~StandinView() override;
    // Static because Win32 calls it without an object; the view belonging to the window has to be
    // found before OnWindowMessage can run. Messages already arrive while CreateWindowEx is
    // running, when window_ is not yet assigned.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Windows can ask for a repaint at any moment, not just when a frame arrives, so the last
    // frame stays stored in the frame fields. The update region has to be validated, or WM_PAINT
    // is sent again without end.
    void OnPaint();
    void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    // In wheel messages lParam holds screen coordinates, while the other mouse messages carry
    // client coordinates, so it must be converted before it can serve as a page position. delta is
    // signed, and one notch of a common wheel is 120.
    void OnWheel(bool horizontal, int delta, LPARAM lParam);
    bool OnKey(UINT message, WPARAM wParam, LPARAM lParam);
    // Receives one UTF-16 unit per call, so a character outside the basic plane takes two calls,
    // joined through pendingHighSurrogate_.
    void OnCharacter(WPARAM wParam);

    template <typename Handler>
    HRESULT AddHandler(HandlerList<Handler>& list, Handler* handler, EventRegistrationToken* token);
    // Needs only the list and the token and can be static; AddHandler is a member because
    // numbering a handler uses the view's state.
    template <typename Handler>
    static void RemoveHandler(HandlerList<Handler>& list, EventRegistrationToken token);
    // Runs a task from the message loop with this view kept alive until then.
    void PostTask(std::function<void()> task);
    // Sends a command on this view's page session.
    void Send(const std::string& method, const std::string& params,
              DevToolsConnection::ReplyHandler reply = {});
    // Gives callbacks a copyable owner, which std::function requires of what it captures. The
    // destructor is private, so the pointer needs a deleter that gives back a COM reference
    // instead of deleting the view.
    std::shared_ptr<StandinView> KeepAlive();
    // Both halves are needed: the session id is empty before the page is attached, and closed_
    // covers the time when the host still holds references to a finished view. Replies arrive
    // later, so a check made before sending says nothing about the moment of the reply.
    bool Usable() const { return !closed_ && !sessionId_.empty(); }

    void ApplyMetrics();
    void ApplyBackground();
    void RestartScreencast();
    void RaiseZoomChanged();
    void RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
    void OnBindingCalled(const JsonValue& params);
    void FlushMessages();
    // The browser holds a paused request until it is continued, fulfilled or failed. Every path
    // from here must end in exactly one of these, or the page waits for the resource forever.
    void OnRequestPaused(const JsonValue& params);
    // Receives the request's id, arguments and address as parameters, and no field of the view
    // stores a current request, so several paused requests can be open at the same time.
    void FinishRequest(const std::string& requestId, StandinResourceRequestedArgs* args,
                       const std::string& url);
    // The result tells the caller whether the request has been dealt with. An answered requestId
    // is used up and must not be continued as well.
    bool ServeMappedFolder(const std::string& requestId, const std::string& url);
    // body holds raw bytes and may contain zeros, so its length comes from size(). The protocol
    // carries a response body as Base64, which EncodeBase64 produces.
    void Fulfill(const std::string& requestId, int status, const std::wstring& reason,
                 const HeaderList& headers, const std::string& body);
    void DeliverToPage(const std::string& literal);
    // The address a document reports as its source (a string document's is about:blank).
    static std::string DocumentSource(const std::string& url);
    // The source of the document a script context belongs to; empty when unknown.
    std::wstring SourceOfContext(double contextId) const;

    StandinEnvironment* environment_;  // one reference held, released in the destructor
    HWND parent_;
    // A child window, which Windows destroys together with its parent, so the handle can become
    // invalid without a call to Close.
    HWND window_ = nullptr;
    // Names the page itself, while sessionId_ names this connection's attachment to it. Page
    // commands go to the session; closing the page needs the target.
    std::string targetId_;
    std::string sessionId_;
    // Kept apart from destruction because COM references can outlive Close. Once set, Usable() is
    // false even if sessionId_ still has text.
    bool closed_ = false;
    bool visible_ = true;
    // An empty rectangle until the host supplies bounds, so code that derives a page size from it
    // has to cope with zero width and height.
    RECT bounds_{};
    double zoom_ = 1.0;
    // Opaque white. The structure starts with alpha, followed by red, green and blue, so opaque
    // red would be {255, 255, 0, 0}.
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    ScopedComPtr<StandinSettings> settings_;
    std::wstring source_ = L"about:blank";
    // Tells the top document from embedded frames, which share frameUrls_ with it.
    std::string mainFrameId_;
    std::map<std::string, std::string> frameUrls_;  // frame id to its document's URL
    // First step of finding a message's source: context 7 leads to a frame id, frameUrls_ gives
    // that frame's URL, and DocumentSource turns it into what the host sees. The key is a double
    // because JSON numbers are read as such; whole numbers stay exact up to 2^53.
    std::map<double, std::string> contextFrames_;   // script context id to its frame id
    std::wstring title_;
    UINT64 navigationId_ = 0;
    bool swallowNextLoad_ = false;
    // One counter serves every handler list of the view. It starts at 1, which leaves 0, the value
    // of a zeroed token, unused.
    int64_t nextToken_ = 1;
    // First half of a surrogate pair, or 0 when none is waiting. U+1F600 arrives as 0xD83D, which
    // is kept here, and then 0xDE00, which completes it.
    wchar_t pendingHighSurrogate_ = 0;
    unsigned mouseButtons_ = 0;
    bool screencasting_ = false;

    HandlerList<ICoreWebView2ZoomFactorChangedEventHandler> zoomHandlers_;
    HandlerList<ICoreWebView2AcceleratorKeyPressedEventHandler> acceleratorHandlers_;
    HandlerList<ICoreWebView2NavigationCompletedEventHandler> navigationHandlers_;
    HandlerList<ICoreWebView2WebMessageReceivedEventHandler> messageHandlers_;
    HandlerList<ICoreWebView2WebResourceRequestedEventHandler> resourceHandlers_;
    std::vector<ResourceFilter> filters_;
    std::deque<std::shared_ptr<QueuedMessage>> messageQueue_;
    // One folder per host name. Lookups and removals must lower the name as well, or "App" and
    // "app" would count as different hosts.
    std::map<std::string, std::wstring> hostFolders_;     // lower-case host name to folder
    // Gives a document passed as text an address the browser can load. The host must not see that
    // address, which is why DocumentSource reports about:blank for it.
    std::map<std::string, std::string> stringDocuments_;  // synthetic URL to HTML text
    // Supplies a fresh number for each synthetic URL, so a new document does not overwrite the
    // text stored for an earlier one.
    int stringDocumentCounter_ = 0;

    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // One 32-bit value per pixel, so the size must match frameWidth_ times frameHeight_ whenever
    // OnPaint reads it: 800 by 600 needs 480000 entries. All three fields have to change together;
    // zero sizes mean that no frame has arrived.
    std::vector<uint32_t> framePixels_;
};

}  // namespace WebView2Standin
