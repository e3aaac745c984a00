#pragma once
// Which documents may talk to the host. Only the tool's own page may: the site under the app
// host, or the page loaded from memory when the site could not be written. A message from any
// other document (after a navigation away, say) is ignored. Portable.

#include <string_view>

namespace WebView2ToolHost {

// source is the sending document's URI as the runtime reports it; appHost the virtual host name
// of the site (for example "app.local").
bool IsOwnPageSource(std::u16string_view source, std::u16string_view appHost, bool pageFromMemory);

}  // namespace WebView2ToolHost
