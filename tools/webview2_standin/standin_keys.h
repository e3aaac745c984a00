#pragma once
// What a browser reports for a key on the US layout: the DOM "key" and "code" names of a Windows
// virtual key. Portable: no platform headers; the virtual-key numbers are the platform's.

#include <string>

namespace WebView2Standin {

struct KeyIdentity {
    std::string key;   // KeyboardEvent.key: "a", "A", "1", "!", "Enter", "F5"; empty when unknown
    std::string code;  // KeyboardEvent.code: "KeyA", "Digit1", "Enter", "ShiftLeft"; may be empty
    int location = 0;  // KeyboardEvent.location: 0 standard, 1 left, 2 right, 3 numpad
};

// shift and capsLock as held at the key press; rightSide for the right-hand Shift, Ctrl and Alt
// (the extended-key bit, or the right Shift's scan code).
KeyIdentity IdentifyKey(unsigned virtualKey, bool shift, bool capsLock, bool rightSide);

}  // namespace WebView2Standin
