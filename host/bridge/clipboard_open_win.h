#pragma once
// Clipboard text, opening files, folders and web addresses through the shell, and starting the
// program again elevated. User-interface thread.

#include <windows.h>

#include <string>
#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// Puts the text (empty included) on the clipboard as Unicode text, owned by owner. The
// clipboard is tried for about 100 ms when another program holds it; false when it stayed busy
// or did not take the text.
bool WriteClipboardText(HWND owner, std::wstring_view text);

// The clipboard's Unicode text; empty when there is none or the clipboard stayed busy.
std::wstring ReadClipboardText(HWND owner);

// A URL (http or https only) opens in the default browser. A path of a folder opens the folder;
// a path of a file shows it selected in its folder and never runs or opens it. An empty target,
// and a path that names nothing, is refused. True when the shell reports success.
bool OpenTarget(HWND owner, std::wstring_view target, bool isUrl);

// Starts the running executable again with the "runas" verb, with arguments (the launch
// command line when empty) and the executable's folder as working folder. True when the shell
// started it.
bool RelaunchElevated(const HostApp& app, std::wstring_view arguments);

}  // namespace WebView2ToolHost
