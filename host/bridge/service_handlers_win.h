#pragma once
// The page requests the dispatcher hands to the host's services. Each runs on the user-interface
// thread with the whole message text and answers the page itself (or not at all, as its request
// type says).

#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// "mapFolder": makes a local folder reachable under the media host.
void HandleMapFolder(HostApp& app, std::wstring_view message);
// "pick": a file or folder dialog, modal to the main window.
void HandlePick(HostApp& app, std::wstring_view message);
// "clipboard": clipboard text, read or write.
void HandleClipboard(HostApp& app, std::wstring_view message);
// "openPath" (isUrl false) and "openUrl" (isUrl true).
void HandleOpen(HostApp& app, std::wstring_view message, bool isUrl);
// "winpref": the window-geometry switches.
void HandleWinPref(HostApp& app, std::wstring_view message);
// "relaunchAdmin": restart the program elevated.
void HandleRelaunchAdmin(HostApp& app, std::wstring_view message);

}  // namespace WebView2ToolHost
