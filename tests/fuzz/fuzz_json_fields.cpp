// Feeds arbitrary texts to the bridge's three member readers. The first byte picks the key's
// length in units; the rest is read as UTF-16 units, the key first. Also checks that every text
// written with the one JSON escaper reads back as itself: exactly with the engine's control-unit
// rule, and with control units other than tab, line feed and carriage return as spaces with the
// host's.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/json_escape.h"
#include "host/bridge/json_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::size_t keyLength = std::min<std::size_t>(data[0] % 8, units.size());
    const std::u16string key = units.substr(0, keyLength);
    const std::u16string text = units.substr(keyLength);

    const std::u16string value = WebView2ToolHost::JsonStringField(text, key);
    if (value.size() > text.size())
        std::abort();  // unescaping never lengthens a value
    WebView2ToolHost::JsonIntField(text, key, -7);
    WebView2ToolHost::JsonBoolField(text, key, true);

    std::u16string expected = text;
    for (char16_t& unit : expected)
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r')
            unit = u' ';
    const std::u16string spaced =
        u"{\"k\":\"" + Glimtak::JsonEscape(text, Glimtak::JsonControlUnits::kSpace) + u"\"}";
    if (WebView2ToolHost::JsonStringField(spaced, u"k") != expected)
        std::abort();
    const std::u16string escaped = u"{\"k\":\"" + Glimtak::JsonEscape(text) + u"\"}";
    if (WebView2ToolHost::JsonStringField(escaped, u"k") != text)
        std::abort();
    return 0;
}
