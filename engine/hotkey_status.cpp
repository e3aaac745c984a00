/*
 * Turns hotkey statuses into a JSON array, one object per status in the order given, and wraps
 * that array in an event for the page.
 */
#include "engine/hotkey_status.h"

#include "common/utf_text.h"
#include "engine/json_reply.h"

namespace Glimtak {

std::u16string HotkeyStatusJson(const std::vector<HotkeyStatus>& statuses) {
    std::u16string json = u"[";
    for (const HotkeyStatus& status : statuses) {
        // Longer than the opening bracket means an object is already there; an empty list gives
        // "[]".
        if (json.size() > 1)
            json += u',';
        JsonMembers members;
        members.Utf8String("id", status.id);
        members.Utf8String("text", status.text);
        members.Boolean("registered", status.registered);
        members.Utf8String("reason", status.reason);
        json += u"{" + members.Text() + u"}";
    }
    return json + u"]";
}

std::string HotkeyEventJson(const std::vector<HotkeyStatus>& statuses) {
    return R"({"type":"glimtak","event":"hotkeys","hotkeys":)" +
           Utf16ToUtf8(HotkeyStatusJson(statuses)) + "}";
}

}  // namespace Glimtak
