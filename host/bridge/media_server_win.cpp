#include "host/bridge/media_server_win.h"

namespace WebView2ToolHost {

HRESULT ServeMediaRequest(HostApp&, ICoreWebView2WebResourceRequestedEventArgs*) {
    return S_OK;
}

}  // namespace WebView2ToolHost
