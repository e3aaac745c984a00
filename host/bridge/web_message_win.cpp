#include "host/bridge/web_message_win.h"

#include <objbase.h>

#include <string>

#include "host/window_actions_win.h"

namespace WebView2ToolHost {
namespace {

// A text the runtime allocated with CoTaskMemAlloc.
std::wstring TakeRuntimeText(LPWSTR text) {
    std::wstring value = text != nullptr ? std::wstring(text) : std::wstring();
    CoTaskMemFree(text);
    return value;
}

}  // namespace

HRESULT OnWebMessage(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr)
        return S_OK;
    LPWSTR text = nullptr;
    if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text != nullptr) {
        DispatchHostMessage(app, TakeRuntimeText(text));
        return S_OK;
    }
    CoTaskMemFree(text);
    return S_OK;
}

void DispatchHostMessage(HostApp& app, std::wstring_view message) {
    HandleWindowAction(app, message);
}

}  // namespace WebView2ToolHost
