/*
 * Escapes a text for a JSON string in one pass, unit by unit, so surrogate halves pass through
 * separately and stay in order. The caller adds the quotes and picks how the remaining control
 * units are written.
 */
#include "common/json_escape.h"

namespace Glimtak {

std::u16string JsonEscape(std::u16string_view text, JsonControlUnits controls) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size() + 8);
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
                if (unit >= 0x20) {
                    out.push_back(unit);
                } else if (controls == JsonControlUnits::kSpace) {
                    out.push_back(u' ');
                } else {
                    out += u"\\u00";
                    out.push_back(static_cast<char16_t>(kHex[unit >> 4]));
                    out.push_back(static_cast<char16_t>(kHex[unit & 0xF]));
                }
                break;
        }
    }
    return out;
}

}  // namespace Glimtak
