#pragma once
// What replies and page events say about each global hotkey: the combination asked for, whether
// Glimtak holds it, and why not.

#include <string>
#include <vector>

namespace Glimtak {

struct HotkeyStatus {
    std::string id;    // "capture" or "region"
    std::string text;  // canonical combination; empty when the user has none
    bool registered = false;
    std::string reason;  // UTF-8, why it is not registered; empty when it is or when there is none

    bool operator==(const HotkeyStatus&) const = default;
};

// [{"id":"capture","text":"Ctrl+Alt+S","registered":true,"reason":""},...]
std::u16string HotkeyStatusJson(const std::vector<HotkeyStatus>& statuses);

// The page event sent when any of them changes.
std::string HotkeyEventJson(const std::vector<HotkeyStatus>& statuses);

}  // namespace Glimtak
