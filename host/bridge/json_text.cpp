#include "host/bridge/json_text.h"

namespace WebView2ToolHost {

std::u16string EscapeJsonText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        switch (unit) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\t':
                out += u"\\t";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            default:
                out.push_back(unit < 0x20 ? u' ' : unit);
                break;
        }
    }
    return out;
}

std::u16string LaunchMessageJson(std::u16string_view launchArgs) {
    return u"{\"type\":\"launch\",\"args\":\"" + EscapeJsonText(launchArgs) + u"\"}";
}

}  // namespace WebView2ToolHost
