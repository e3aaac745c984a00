#pragma once
// The page's messages to the host: intake from WebView2, routing by their text, and the files
// dropped on the page or on the window frame.

#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// WebMessageReceived: only messages of the tool's own page count. A string message goes to
// DispatchHostMessage; an object message of type "dropFiles" to HandleDropFiles.
HRESULT OnWebMessage(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args);

// Routes one text message: the window's control words first, then JSON requests by "type";
// anything else goes to the configured message handler, or nowhere.
void DispatchHostMessage(HostApp& app, std::wstring_view message);

// Files dropped on the page: their paths, in list order, as one "drop" message; nothing when the
// message carries no file.
void HandleDropFiles(HostApp& app, ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace WebView2ToolHost
