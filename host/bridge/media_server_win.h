#pragma once
// The local resource server behind the media host.

#include "host/host_app.h"

namespace WebView2ToolHost {

// WebResourceRequested for the media host. No folder is mapped yet, so every request is left
// unanswered and the browser reports it as not found.
HRESULT ServeMediaRequest(HostApp& app, ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace WebView2ToolHost
