/*
 * Builds the JSON messages for the page by joining fixed text with escaped strings and decimal
 * numbers. Strings pass through Quoted and codes through DecimalText, so values cannot break the
 * surrounding syntax.
 */
#include "host/bridge/json_text.h"

namespace WebView2ToolHost {

namespace {

std::u16string Quoted(std::u16string_view text) {
    return u'"' + EscapeJsonText(text) + u'"';
}

std::u16string DecimalText(std::int64_t value) {
    // Built from the magnitude so that the most negative value needs no special case.
    std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::u16string digits;
    // Digits come out lowest first and are inserted at the front: 205 grows as 5, 05, 205. The
    // loop body runs once even for zero, which gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return value < 0 ? u"-" + digits : digits;
}

}  // namespace

std::u16string LaunchMessageJson(std::u16string_view launchArgs) {
    return u"{\"type\":\"launch\",\"args\":" + Quoted(launchArgs) + u"}";
}

std::u16string RunResultJson(std::u16string_view id, std::int32_t code,
                             std::u16string_view output) {
    std::u16string json = u"{\"type\":\"result\",\"id\":" + Quoted(id) + u",\"code\":" +
                          DecimalText(code) + u",\"out\":" + Quoted(output);
    // The flags are added on top of the code, which is sent in either case. At most one of them
    // appears, since each depends on a different code.
    if (code == -2)
        json += u",\"canceled\":true";
    if (code == -3)
        json += u",\"timeout\":true";
    json += u'}';
    return json;
}

// Carries no canceled or timeout flag, even for codes -2 and -3; the event name alone tells it
// from an ordinary result.
std::u16string LateRunResultJson(std::u16string_view id, std::int32_t code,
                                 std::u16string_view output) {
    return u"{\"type\":\"event\",\"event\":\"lateResult\",\"id\":" + Quoted(id) + u",\"code\":" +
           DecimalText(code) + u",\"out\":" + Quoted(output) + u"}";
}

std::u16string DropMessageJson(const std::vector<std::u16string>& paths) {
    std::u16string json = u"{\"type\":\"drop\",\"paths\":[";
    // The comma goes before each path but the first, so an empty list gives a valid empty array.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i != 0)
            json += u',';
        json += Quoted(paths[i]);
    }
    json += u"]}";
    return json;
}

}  // namespace WebView2ToolHost
