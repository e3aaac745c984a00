#pragma once
// The page's messages to the host: intake from WebView2 and routing by their text.

#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// WebMessageReceived: a string message goes to DispatchHostMessage; object messages are left to
// the drop handling.
HRESULT OnWebMessage(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args);

// Routes one text message: the window's control words first; requests the host does not serve
// yet are ignored.
void DispatchHostMessage(HostApp& app, std::wstring_view message);

}  // namespace WebView2ToolHost
