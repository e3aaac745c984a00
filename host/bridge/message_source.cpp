#include "host/bridge/message_source.h"

#include "common/ascii_text.h"

namespace WebView2ToolHost {

bool IsOwnPageSource(std::u16string_view source, std::u16string_view appHost, bool pageFromMemory) {
    // A page navigated to from a string has no address of its own.
    if (pageFromMemory)
        return source == u"about:blank";
    constexpr std::u16string_view kScheme = u"https://";
    if (appHost.empty() || source.size() <= kScheme.size() + appHost.size() ||
        !Glimtak::EqualsIgnoringAsciiCase(source.substr(0, kScheme.size()), kScheme) ||
        !Glimtak::EqualsIgnoringAsciiCase(source.substr(kScheme.size(), appHost.size()), appHost))
        return false;
    // The host must end right there: no port, no longer name, no user part.
    return source[kScheme.size() + appHost.size()] == u'/';
}

}  // namespace WebView2ToolHost
