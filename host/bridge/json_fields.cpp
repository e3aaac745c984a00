/*
 * Finds one member in raw JSON text and converts its value, without parsing the rest. The three
 * readers share FindValueStart, which gives the position where the value begins, and each then
 * scans forward from there. They keep no state, so members can be read in any order, and a missing
 * member gives an empty string or the caller's fallback.
 */
#include "host/bridge/json_fields.h"

#include "common/ascii_text.h"

namespace WebView2ToolHost {
namespace {

// Position just after "key": (plus the opening quote when withQuote), or npos.
std::size_t FindValueStart(std::u16string_view text, std::u16string_view key, bool withQuote) {
    std::u16string pattern;
    // Four extra units cover two quotes, the colon and the optional opening quote: key id gives
    // "id":" with six units.
    pattern.reserve(key.size() + 4);
    pattern += u'"';
    pattern += key;
    pattern += u"\":";
    if (withQuote)
        pattern += u'"';
    const std::size_t at = text.find(pattern);
    return at == std::u16string_view::npos ? at : at + pattern.size();
}

// Returns at most text.size(), so the result is a valid start for substr even when nothing follows
// the colon.
std::size_t SkipBlanks(std::u16string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    return at;
}

}  // namespace

std::u16string JsonStringField(std::u16string_view text, std::u16string_view key) {
    std::u16string value;
    std::size_t at = FindValueStart(text, key, true);
    if (at == std::u16string_view::npos)
        return value;
    // Copies units up to the first unescaped quote. Text that ends without a closing quote gives
    // what was read so far.
    while (at < text.size() && text[at] != u'"') {
        const char16_t c = text[at];
        if (c != u'\\') {
            value.push_back(c);
            ++at;
            continue;
        }
        if (at + 1 >= text.size()) {
            value.push_back(c);  // a lone backslash at the end stays
            break;
        }
        const char16_t escaped = text[at + 1];
        switch (escaped) {
            case u'n':
                value.push_back(u'\n');
                break;
            case u'r':
                value.push_back(u'\r');
                break;
            case u't':
                value.push_back(u'\t');
                break;
            case u'u': {
                // Up to four units follow; their leading hexadecimal digits make the unit, and the
                // escape always counts six units (fewer at the end of the text).
                unsigned unit = 0;
                for (std::size_t i = at + 2; i < at + 6 && i < text.size(); ++i) {
                    const int digit = Glimtak::HexDigitValue(text[i]);
                    if (digit < 0)
                        break;
                    unit = unit << 4 | static_cast<unsigned>(digit);
                }
                value.push_back(static_cast<char16_t>(unit));
                at = at + 6 < text.size() ? at + 6 : text.size();
                continue;
            }
            default:
                value.push_back(escaped);  // \" \\ \/ and anything else: the character itself
                break;
        }
        at += 2;
    }
    return value;
}

std::int64_t JsonIntField(std::u16string_view text, std::u16string_view key,
                          std::int64_t fallback) {
    std::size_t at = FindValueStart(text, key, false);
    if (at == std::u16string_view::npos)
        return fallback;
    at = SkipBlanks(text, at);
    bool negative = false;
    if (at < text.size() && text[at] == u'-') {
        negative = true;
        ++at;
    }
    // Unsigned arithmetic: an overlong run of digits wraps instead of overflowing.
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - u'0');
        anyDigit = true;
        ++at;
    }
    // A minus with no digit after it also ends here.
    if (!anyDigit)
        return fallback;
    // Two's complement negation in unsigned arithmetic: for -5, magnitude 5 becomes 2^64 - 5,
    // which converts to -5. The most negative 64-bit value works the same way.
    if (negative)
        magnitude = ~magnitude + 1;
    return static_cast<std::int64_t>(magnitude);
}

bool JsonBoolField(std::u16string_view text, std::u16string_view key, bool fallback) {
    std::size_t at = FindValueStart(text, key, false);
    if (at == std::u16string_view::npos)
        return fallback;
    // Only the start of the rest is compared, so whatever follows the word is ignored.
    const std::u16string_view rest = text.substr(SkipBlanks(text, at));
    if (rest.starts_with(u"true"))
        return true;
    if (rest.starts_with(u"false"))
        return false;
    return fallback;
}

}  // namespace WebView2ToolHost
