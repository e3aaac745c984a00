/*
 * Receives the page's messages and passes them to the code that carries them out. OnWebMessage
 * checks the sender first, then sends string messages to DispatchHostMessage and lets object
 * messages through when their type is "dropFiles". Dropped files arrive either with such a message
 * or as a native HDROP, and both ways end in PostDropMessage, which sends the paths to the page as
 * JSON.
 */
#include "host/bridge/web_message_win.h"

#include <objbase.h>

#include <string>
#include <vector>

#include "common/wide_text_win.h"
#include "host/bridge/command_runner_win.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/json_text.h"
#include "host/bridge/message_source.h"
#include "host/bridge/service_handlers_win.h"
#include "host/host_seams_win.h"
#include "host/window_actions_win.h"

namespace WebView2ToolHost {
namespace {

// A text the runtime allocated with CoTaskMemAlloc.
std::wstring TakeRuntimeText(LPWSTR text) {
    std::wstring value = text != nullptr ? std::wstring(text) : std::wstring();
    CoTaskMemFree(text);
    return value;
}

std::u16string AppHost(const HostApp& app) {
    return app.config.appHost != nullptr && *app.config.appHost != 0
               ? Glimtak::FromWide(app.config.appHost)
               : std::u16string(u"app.local");
}

// Fails closed: when the source cannot be read, the message counts as foreign and is dropped.
bool FromOwnPage(const HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) {
        CoTaskMemFree(source);
        return false;
    }
    return IsOwnPageSource(Glimtak::FromWide(TakeRuntimeText(source)), AppHost(app),
                           app.pageFromMemory);
}

void PostDropMessage(HostApp& app, const std::vector<std::u16string>& paths) {
    const std::wstring json = Glimtak::ToWide(DropMessageJson(paths));
    PostJsonToPage(app, json.c_str());
}

}  // namespace

// The sender is checked before the message is read, so no handler runs for another document. S_OK
// is returned even for ignored messages.
HRESULT OnWebMessage(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr || !FromOwnPage(app, args))
        return S_OK;
    LPWSTR text = nullptr;
    // This call fails for a message posted as an object, which is then read as JSON below. File
    // objects come along with that second kind.
    if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text != nullptr) {
        DispatchHostMessage(app, TakeRuntimeText(text));
        return S_OK;
    }
    CoTaskMemFree(text);
    LPWSTR json = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&json))) {
        CoTaskMemFree(json);
        return S_OK;
    }
    if (JsonStringField(Glimtak::FromWide(TakeRuntimeText(json)), u"type") == u"dropFiles")
        HandleDropFiles(app, args);
    return S_OK;
}

// Window actions get the first look at the message, and what they handle goes no further. The rest
// is chosen by its "type"; an unknown or absent type goes to the configured messageHandler, or
// nowhere when there is none.
void DispatchHostMessage(HostApp& app, std::wstring_view message) {
    if (HandleWindowAction(app, message))
        return;
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string type = JsonStringField(text, u"type");
    if (type == u"run")
        HandleRunRequest(app, text);
    else if (type == u"cancel")
        CancelRun(app.runner, JsonStringField(text, u"id"));
    else if (type == u"pick")
        HandlePick(app, message);
    else if (type == u"openPath")
        HandleOpen(app, message, false);
    else if (type == u"openUrl")
        HandleOpen(app, message, true);
    else if (type == u"mapFolder")
        HandleMapFolder(app, message);
    else if (type == u"clipboard")
        HandleClipboard(app, message);
    else if (type == u"winpref")
        HandleWinPref(app, message);
    else if (type == u"relaunchAdmin")
        HandleRelaunchAdmin(app, message);
    else if (app.config.messageHandler != nullptr)
        app.config.messageHandler(app.config.messageContext, std::wstring(message).c_str());
}

void HandleDropFiles(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!app.webView || args == nullptr)
        return;
    // The file objects are reached through the newer Args2 interface; a runtime without it fails
    // the query, and the drop is ignored.
    Glimtak::ScopedComPtr<ICoreWebView2WebMessageReceivedEventArgs2> args2;
    if (FAILED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                    args2.ReceiveVoid())) ||
        !args2)
        return;
    Glimtak::ScopedComPtr<ICoreWebView2ObjectCollectionView> objects;
    if (FAILED(args2->get_AdditionalObjects(objects.Receive())) || !objects)
        return;
    UINT32 count = 0;
    if (FAILED(objects->get_Count(&count)))
        return;
    std::vector<std::u16string> paths;
    // An object that is not a file, or whose path cannot be read, is skipped, so one bad entry
    // does not lose the others.
    for (UINT32 index = 0; index < count; ++index) {
        Glimtak::ScopedComPtr<IUnknown> object;
        if (FAILED(objects->GetValueAtIndex(index, object.Receive())) || !object)
            continue;
        Glimtak::ScopedComPtr<ICoreWebView2File> file;
        if (FAILED(object->QueryInterface(IID_ICoreWebView2File, file.ReceiveVoid())) || !file)
            continue;
        LPWSTR path = nullptr;
        if (SUCCEEDED(file->get_Path(&path)))
            paths.push_back(Glimtak::FromWide(TakeRuntimeText(path)));
        else
            CoTaskMemFree(path);
    }
    if (!paths.empty())
        PostDropMessage(app, paths);
}

void HandleNativeDrop(HostApp& app, HDROP drop) {
    std::vector<std::u16string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        // The length comes without the terminating NUL, but the buffer size must include it: a
        // path of 10 characters needs 11. The resize then cuts the text to what was copied.
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, index, path.data(), length + 1);
        path.resize(copied);
        paths.push_back(Glimtak::FromWide(path));
    }
    // Frees the drop's memory whether or not there is a web view, so the handle must not be used
    // after this, by the caller either.
    DragFinish(drop);
    if (app.webView)
        PostDropMessage(app, paths);
}

}  // namespace WebView2ToolHost
