#pragma once
// Window actions the page asks for with string messages; the bridge dispatcher calls this on
// the user-interface thread.

#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// True when the message was a window action (handled or deliberately ignored).
bool HandleWindowAction(HostApp& app, std::wstring_view message);

}  // namespace WebView2ToolHost
