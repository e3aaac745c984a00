// The services behind these requests are not built yet: each request is left unanswered, and the
// page's own time-out reports it.

#include "host/bridge/service_handlers_win.h"

namespace WebView2ToolHost {

void HandleMapFolder(HostApp&, std::wstring_view) {}
void HandlePick(HostApp&, std::wstring_view) {}
void HandleClipboard(HostApp&, std::wstring_view) {}
void HandleOpen(HostApp&, std::wstring_view, bool) {}
void HandleWinPref(HostApp&, std::wstring_view) {}
void HandleRelaunchAdmin(HostApp&, std::wstring_view) {}

}  // namespace WebView2ToolHost
