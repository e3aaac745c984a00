/*
 * Tests web addresses by prefix and builds the JSON replies by joining fixed pieces around escaped
 * values, keeping no state.
 */
#include "host/bridge/clipboard_open_rules.h"

#include "common/ascii_text.h"
#include "host/bridge/json_text.h"

namespace WebView2ToolHost {
namespace {

bool HasPrefixIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           Glimtak::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsWebUrl(std::u16string_view url) {
    return HasPrefixIgnoringAsciiCase(url, u"http://") || HasPrefixIgnoringAsciiCase(url, u"https://");
}

// Escaping keeps a quote in id or text from ending its JSON string early.
std::u16string ClipboardReplyJson(std::u16string_view id, bool ok, std::u16string_view text) {
    return u"{\"type\":\"clipboard\",\"id\":\"" + EscapeJsonText(id) + u"\",\"ok\":" +
           (ok ? u"true" : u"false") + u",\"text\":\"" + EscapeJsonText(text) + u"\"}";
}

std::u16string ActionReplyJson(std::u16string_view id, bool ok) {
    return u"{\"type\":\"action\",\"id\":\"" + EscapeJsonText(id) + u"\",\"ok\":" +
           (ok ? u"true" : u"false") + u"}";
}

}  // namespace WebView2ToolHost
