/*
 * Hosts a WebView2 web view in a plain popup window and records what comes back from it. Start
 * writes a small site, creates the window, then the environment, the controller and the web view
 * in turn, and navigates only once the event handlers, the document script and the folder mapping
 * are in place. Results arrive through completion and event handlers, so each wait goes through
 * PumpUntil, which dispatches messages until a condition holds. The handlers add to lists and
 * counters in Session, and tests compare these with values noted before an action. Stop comes
 * before RemoveWorkFolder, which waits for the browsers to end and then deletes the folder.
 */
#include "tests/webview2/standin_session.h"

#include "common/scoped_win.h"

#include <shlwapi.h>

#include <string_view>

namespace WebView2Test {
namespace {

using WebView2ToolHost::Callback;

constexpr wchar_t kWindowClass[] = L"Glimtak.WebView2Test";

// The page: a blue body, a button and a text field at fixed places, and a record of what arrived.
constexpr char kIndexHtml[] = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>stand-in test</title>
<style>
html,body{margin:0;height:100%;background:#1e90ff}
#press{position:absolute;left:40px;top:40px;width:200px;height:80px}
#field{position:absolute;left:40px;top:160px;width:300px;height:40px;font-size:20px}
</style>
<script>
window.__scriptOrder = typeof window.__fromHost;
window.__received = [];
window.__marker = 'loaded-once';
window.chrome.webview.addEventListener('message', (event) => {
  window.__received.push(event.data);
  if (event.data && typeof event.data === 'object' && 'echo' in event.data)
    window.chrome.webview.postMessage({echoed: event.data.echo});
});
window.__keys = [];
for (const type of ['keydown', 'keyup'])
  document.addEventListener(type, (e) => window.__keys.push(
    [type, e.key, e.code, e.ctrlKey && 'ctrl', e.shiftKey && 'shift'].filter(Boolean).join(' ')));
</script></head>
<body>
<button id="press" onclick="window.__clicks=(window.__clicks||0)+1;window.chrome.webview.postMessage('clicked')">Press</button>
<input id="field" autocomplete="off">
<input id="files" type="file" multiple style="position:absolute;left:40px;top:240px"
  onchange="window.chrome.webview.postMessageWithAdditionalObjects({type:'dropFiles'}, this.files);
            window.chrome.webview.postMessage('after-files')">
</body></html>
)HTML";

// Both ends are inclusive: bytes 10 to 19 of 256 give a Content-Length of 10 and "bytes
// 10-19/256". Every header line ends in CRLF, the last one too.
std::wstring RangePartHeaders(int first, int last, int total) {
    return L"Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_wstring(last - first + 1) + L"\r\nContent-Range: bytes " +
           std::to_wstring(first) + L"-" + std::to_wstring(last) + L"/" + std::to_wstring(total) +
           L"\r\nAccept-Ranges: bytes\r\n";
}

// Replaces a file that already exists, and succeeds only when every byte was written.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    Glimtak::ScopedFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file &&
           WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

// The default handling destroys the window on WM_CLOSE, so a caller can watch IsWindow to learn
// that it was closed.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The body of the media answer: 256 bytes counting up, so any part shows where it came from.
std::string MediaBytes() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    return bytes;
}

// Answers 206 with the requested part for a URI ending in /clip.bin that carries a "bytes=" range,
// and 404 for anything else, including clip.bin without a range.
void ServeMedia(Session& session, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ScopedComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.Receive())))
        return;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    ServedRequest served;
    // A failed get_Uri leaves the pointer null, and a wstring must not be built from null.
    // CoTaskMemFree accepts null.
    served.uri = uri != nullptr ? uri : L"";
    CoTaskMemFree(uri);
    ScopedComPtr<ICoreWebView2HttpRequestHeaders> headers;
    // A request without a Range header leaves served.range empty, which later selects the 404
    // answer.
    if (SUCCEEDED(request->get_Headers(headers.Receive()))) {
        LPWSTR range = nullptr;
        if (SUCCEEDED(headers->GetHeader(L"Range", &range)) && range != nullptr) {
            served.range = range;
            CoTaskMemFree(range);
        }
    }
    // Recorded before the answer is chosen, so requests that end in 404 are listed as well.
    session.served.push_back(served);

    const std::string bytes = MediaBytes();
    ScopedComPtr<ICoreWebView2WebResourceResponse> response;
    // The length test must come first: for a URI shorter than the 9 characters of "/clip.bin",
    // size() - 9 would wrap round and compare would throw.
    if (served.uri.size() >= 9 && served.uri.compare(served.uri.size() - 9, 9, L"/clip.bin") == 0 &&
        served.range.rfind(L"bytes=", 0) == 0) {
        // Skips the 6 characters of "bytes=", and _wtoi stops at the first character that is no
        // digit. For "bytes=10-19" first is 10, the dash is at index 8 and last is 19, so the
        // stream gets 10 bytes starting at offset 10.
        const int first = _wtoi(served.range.c_str() + 6);
        const size_t dash = served.range.find(L'-');
        const int last = dash == std::wstring::npos ? 255 : _wtoi(served.range.c_str() + dash + 1);
        // SHCreateMemStream copies the bytes, so the stream stays valid after the local string is
        // gone. It returns a reference that the caller owns.
        auto stream = ScopedComPtr<IStream>::Attach(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()) + first,
                              static_cast<UINT>(last - first + 1)));
        session.environment->CreateWebResourceResponse(stream.Get(), 206, L"Partial Content",
                                                       RangePartHeaders(first, last, 256).c_str(),
                                                       response.Receive());
    } else {
        // The 9 bytes leave out the terminating zero and must agree with the Content-Length below.
        auto stream = ScopedComPtr<IStream>::Attach(
            SHCreateMemStream(reinterpret_cast<const BYTE*>("not found"), 9));
        session.environment->CreateWebResourceResponse(
            stream.Get(), 404, L"Not Found", L"Content-Type: text/plain\r\nContent-Length: 9\r\n",
            response.Receive());
    }
    if (response)
        args->put_Response(response.Get());
}

// Reads each message in two forms: the string form succeeds only when the page posted a string,
// while the JSON form is kept for strings and objects alike.
void RecordMessage(Session& session, ICoreWebView2WebMessageReceivedEventArgs* args) {
    ReceivedMessage message;
    LPWSTR text = nullptr;
    if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text != nullptr) {
        message.isString = true;
        message.text = text;
    }
    CoTaskMemFree(text);
    LPWSTR json = nullptr;
    if (SUCCEEDED(args->get_WebMessageAsJson(&json)) && json != nullptr)
        message.json = json;
    CoTaskMemFree(json);
    // File objects come through a later version of the arguments interface. If that is not
    // offered, or the message carries no objects, the file list stays empty; objects that are not
    // files are passed over.
    ScopedComPtr<ICoreWebView2WebMessageReceivedEventArgs2> args2;
    ScopedComPtr<ICoreWebView2ObjectCollectionView> objects;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                       reinterpret_cast<void**>(args2.Receive()))) &&
        SUCCEEDED(args2->get_AdditionalObjects(objects.Receive())) && objects) {
        UINT32 count = 0;
        objects->get_Count(&count);
        for (UINT32 i = 0; i < count; ++i) {
            ScopedComPtr<IUnknown> object;
            ScopedComPtr<ICoreWebView2File> file;
            if (SUCCEEDED(objects->GetValueAtIndex(i, object.Receive())) &&
                SUCCEEDED(object->QueryInterface(IID_ICoreWebView2File,
                                                 reinterpret_cast<void**>(file.Receive())))) {
                LPWSTR path = nullptr;
                if (SUCCEEDED(file->get_Path(&path)) && path != nullptr)
                    message.files.push_back(path);
                CoTaskMemFree(path);
            }
        }
    }
    // Appended last, so whoever waits for the list to grow finds a complete message.
    session.messages.push_back(std::move(message));
}

}  // namespace

// Tests the condition before the deadline, so one that already holds returns true without waiting,
// even with a timeout of zero. A condition that is never true turns this into a plain pause that
// still dispatches messages.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        // The 20 ms limit matters because a condition may depend on something that posts no
        // message, such as a screen pixel or a file. The loop below empties the queue, since this
        // wait wakes for new input and not for messages already seen and left there.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Returns the script's result as JSON text, so a page string comes back with its quotes. An empty
// string means the call failed, the script reported an error code or the time ran out; a script
// that yields null gives "null" instead.
std::wstring RunScript(ICoreWebView2* webView, const std::wstring& script, int timeoutMs) {
    bool finished = false;
    std::wstring result;
    auto handler =
        Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT code, LPCWSTR json) {
            finished = true;
            if (SUCCEEDED(code) && json != nullptr)
                result = json;
            return S_OK;
        });
    if (FAILED(webView->ExecuteScript(script.c_str(), handler.Get())))
        return {};
    PumpUntil([&] { return finished; }, timeoutMs);
    return result;
}

// Runs the script again on each round, so it should only read page state. It is tried at least
// once, and one slow attempt can carry the total past timeoutMs because RunScript has its own
// limit.
bool WaitForScript(ICoreWebView2* webView, const std::wstring& script, const std::wstring& expected,
                   int timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        if (RunScript(webView, script) == expected)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        PumpUntil([] { return false; }, 100);
    }
}

// Returns false with a short reason at the first step that fails, leaving what was already created
// for Stop to release. Both result members must hold E_PENDING on entry, as the waits below take
// any other value to mean finished.
bool Session::Start(const std::wstring& workFolder, std::string& error) {
    siteFolder = workFolder + L"\\site";
    userDataFolder = workFolder + L"\\profile";
    // CreateDirectoryW makes one level at a time, so the parent comes first. The results are
    // ignored because a second session may share the folder; a real failure shows when the files
    // are written.
    CreateDirectoryW(workFolder.c_str(), nullptr);
    CreateDirectoryW(siteFolder.c_str(), nullptr);
    if (!WriteFileBytes(siteFolder + L"\\index.html", kIndexHtml) ||
        !WriteFileBytes(siteFolder + L"\\data.json", "{\"fromFolder\":true}")) {
        error = "cannot write the site";
        return false;
    }

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    // Fails when an earlier session in this process has registered the class, which does no harm:
    // the window is then created from the existing class.
    RegisterClassExW(&windowClass);
    // A popup has no border, so the client area is the full 640 by 480 and client point (140, 80),
    // the middle of the button, lies at (200, 140) on the screen. Being topmost keeps other
    // windows from covering the pixels the tests read.
    window =
        CreateWindowExW(WS_EX_TOPMOST, kWindowClass, L"stand-in test", WS_POPUP | WS_VISIBLE, 60,
                        60, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        error = "cannot create the test window";
        return false;
    }

    if (!WebView2ToolHost::LoadWebView2Loader(loader)) {
        error = "no WebView2Loader.dll";
        return false;
    }
    auto environmentDone = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this](HRESULT result, ICoreWebView2Environment* created) {
            environmentResult = result;
            // The pointer is only lent for the length of the call, so the session keeps a
            // reference of its own.
            environment = ScopedComPtr<ICoreWebView2Environment>::Copy(created);
            return S_OK;
        });
    HRESULT result = WebView2ToolHost::CreateWebView2Environment(loader, userDataFolder.c_str(),
                                                                 environmentDone.Get());
    // The order matters: if the call itself failed no completion is awaited, and the result is
    // examined only after the handler has replaced E_PENDING.
    if (FAILED(result) || !PumpUntil([this] { return environmentResult != E_PENDING; }, 90000) ||
        FAILED(environmentResult) || !environment) {
        error = "no environment";
        return false;
    }

    auto controllerDone = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this](HRESULT result, ICoreWebView2Controller* created) {
            controllerResult = result;
            controller = ScopedComPtr<ICoreWebView2Controller>::Copy(created);
            return S_OK;
        });
    // Same pattern as for the environment; the window must exist by now, as the controller is
    // created inside it.
    if (FAILED(environment->CreateCoreWebView2Controller(window, controllerDone.Get())) ||
        !PumpUntil([this] { return controllerResult != E_PENDING; }, 30000) ||
        FAILED(controllerResult) || !controller) {
        error = "no controller";
        return false;
    }
    RECT client;
    GetClientRect(window, &client);
    controller->put_Bounds(client);
    controller->put_IsVisible(TRUE);
    if (FAILED(controller->get_CoreWebView2(webView.Receive())) || !webView) {
        error = "no web view";
        return false;
    }

    ScopedComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webView->get_Settings(settings.Receive())) && settings) {
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreDevToolsEnabled(FALSE);
    }

    // One token serves every registration and is overwritten each time, because none of these
    // handlers is removed singly. They capture this, so the session must stay in place until Stop
    // has closed the controller.
    EventRegistrationToken token{};
    auto onMessage = Callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            RecordMessage(*this, args);
            return S_OK;
        });
    webView->add_WebMessageReceived(onMessage.Get(), &token);
    auto onNavigation = Callback<ICoreWebView2NavigationCompletedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            // Counts failed navigations too, since the arguments are not examined.
            ++navigationsCompleted;
            return S_OK;
        });
    webView->add_NavigationCompleted(onNavigation.Get(), &token);
    auto onZoom = Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
        [this](ICoreWebView2Controller*, IUnknown*) {
            ++zoomChanges;
            return S_OK;
        });
    controller->add_ZoomFactorChanged(onZoom.Get(), &token);
    auto onKey = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            COREWEBVIEW2_KEY_EVENT_KIND kind;
            UINT key = 0;
            args->get_KeyEventKind(&kind);
            args->get_VirtualKey(&key);
            // Releases are not recorded, so one press of F5 adds one entry. Marking F5 handled
            // keeps the runtime from reloading the page; other keys, such as Ctrl+R, keep their
            // default action.
            if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) {
                acceleratorKeys.push_back(key);
                if (key == VK_F5)
                    args->put_Handled(TRUE);
            }
            return S_OK;
        });
    controller->add_AcceleratorKeyPressed(onKey.Get(), &token);
    auto onRequest = Callback<ICoreWebView2WebResourceRequestedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            ServeMedia(*this, args);
            return S_OK;
        });
    // The event is raised only for URIs that match a filter. This one covers /media/clip.bin but
    // not /data.json, which the folder mapping serves.
    webView->AddWebResourceRequestedFilter(L"https://app.test/media/*",
                                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    webView->add_WebResourceRequested(onRequest.Get(), &token);

    bool scriptAdded = false;
    auto onScript = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [this, &scriptAdded](HRESULT result, LPCWSTR id) {
            scriptAdded = true;
            if (SUCCEEDED(result) && id != nullptr)
                documentScriptId = id;
            return S_OK;
        });
    // Must finish before Navigate, because the script runs only in documents created afterwards.
    // The page's first script notes the type of __fromHost, which is "string" only if this one ran
    // earlier.
    webView->AddScriptToExecuteOnDocumentCreated(L"window.__fromHost = 'document-created';",
                                                 onScript.Get());
    // The flag tells that the handler has run; an id still empty after that means the script was
    // refused.
    if (!PumpUntil([&] { return scriptAdded; }, 10000) || documentScriptId.empty()) {
        error = "the document script was not added";
        return false;
    }

    // The mapping has to precede Navigate too, as app.test gets its files from siteFolder.
    ScopedComPtr<ICoreWebView2_3> webView3;
    if (FAILED(webView->QueryInterface(IID_ICoreWebView2_3,
                                       reinterpret_cast<void**>(webView3.Receive()))) ||
        FAILED(webView3->SetVirtualHostNameToFolderMapping(
            L"app.test", siteFolder.c_str(), COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW))) {
        error = "no folder mapping";
        return false;
    }
    if (FAILED(webView->Navigate(L"https://app.test/index.html")) ||
        !PumpUntil([this] { return navigationsCompleted > 0; }, 30000)) {
        error = "the page did not load";
        return false;
    }
    return true;
}

// Deletes a folder and what it holds, ignoring what cannot go. Links are deleted, never
// followed: the browser leaves links behind that point outside the folder or nowhere.
static void DeleteTree(const std::wstring& folder, int depth) {
    // Bounds the recursion; a folder nested deeper stays, and so do its parents.
    if (depth > 32)
        return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            // A link to a folder carries both attributes and so counts as no folder here, which
            // keeps the walk from entering its target.
            const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
            if (isFolder) {
                DeleteTree(path, depth + 1);
            } else {
                // DeleteFileW refuses read-only files, so the attributes are cleared first. It
                // also fails on a link to a folder, and RemoveDirectoryW then removes the link
                // itself, not what it points to.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileW(path.c_str()))
                    RemoveDirectoryW(path.c_str());
            }
        } while (FindNextFileW(search, &entry));
        // Closed before the folder is removed, because an open search handle would hold it. The
        // removal fails if anything inside could not be deleted.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// True when the file holds exactly text.
static bool FileSays(const std::wstring& path, std::string_view text) {
    // Full sharing lets another process go on writing, renaming or deleting the file while it is
    // read here.
    Glimtak::ScopedFileHandle file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr));
    // Enough for a short word: a longer file fills the buffer and differs from it. The text
    // compared must be shorter than 32 bytes for the match to be exact.
    char buffer[32];
    DWORD read = 0;
    return file && ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) &&
           std::string_view(buffer, read) == text;
}

// Call it after every session on the folder has stopped, or the wait for a browser still running
// lasts its full 20 seconds. Deletion goes ahead even then.
void RemoveWorkFolder(const std::wstring& workFolder) {
    // Each profile the environments used says "ended" once its bridge has ended its browser.
    for (int slot = 0; slot < 8; ++slot) {
        // Slot 0 has no suffix and the others do: StandinBrowser, then StandinBrowser.1 up to
        // StandinBrowser.7. A slot without a state file is skipped at once.
        const std::wstring state = workFolder + L"\\profile\\StandinBrowser" +
                                   (slot > 0 ? L"." + std::to_wstring(slot) : L"") +
                                   L"\\standin.state";
        if (GetFileAttributesW(state.c_str()) != INVALID_FILE_ATTRIBUTES)
            PumpUntil([&] { return FileSays(state, "ended"); }, 20000);
    }
    DeleteTree(workFolder, 0);
}

// Also works after a Start that failed halfway, since the controller and the window are checked
// first. Recorded messages and counts are kept.
void Session::Stop() {
    // The host's order: web view, controller, environment.
    webView.Reset();
    // Closed explicitly before its reference is dropped, and while its parent window still exists.
    if (controller)
        controller->Close();
    controller.Reset();
    environment.Reset();
    if (window != nullptr)
        DestroyWindow(window);
    window = nullptr;
}

}  // namespace WebView2Test
