#pragma once
// Turns the page resource into what the window shows and is titled with, and keeps the page,
// the bridge script, the common style sheet and the page's script modules on disk as a small
// web site.

#include <string>
#include <string_view>

#include "host/host_app.h"

namespace WebView2ToolHost {

// The bridge script and the common style sheet, embedded as UTF-8 RCDATA.
inline constexpr unsigned kBridgeScriptResourceId = 101;
inline constexpr unsigned kStyleSheetResourceId = 102;

// Fills the executable's folder, the page text (icon inserted), the window title, the page's
// CLI name and, when the site could be written, WebFolder.
void AssemblePage(HostApp& app);

// The bytes of an RCDATA resource of the executable; empty when missing.
std::string LoadRcData(unsigned id);

// UTF-8 to UTF-16; invalid sequences become U+FFFD, a byte-order mark stays as U+FEFF.
std::wstring Utf8ToWide(std::string_view bytes);

// The embedded bridge script as UTF-16.
std::wstring BridgeScriptText();

// The page with the embedded style sheet and its script modules inlined, for showing it without
// the site.
std::wstring InlinePage(const std::wstring& page);

// Writes the bytes unless the file already holds exactly them. Errors are silent: callers check
// for the file where it matters.
void WriteFileIfChanged(const std::wstring& path, std::string_view bytes);

}  // namespace WebView2ToolHost
