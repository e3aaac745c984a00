/*
 * Turns a Windows virtual-key number into the DOM names a US keyboard would give. Ranges that can
 * be computed, namely letters, digits, keypad digits and function keys, are tried first, then the
 * modifiers, whose side matters, and finally two lookup tables. The first match returns at once,
 * and a number that matches nothing gives empty names and location 0. No state is kept: Shift,
 * Caps Lock and the side all come from the caller.
 */
#include "tools/webview2_standin/standin_keys.h"

namespace WebView2Standin {
namespace {

struct NamedKey {
    unsigned virtualKey;
    const char* key;
    const char* code;
};

// Keys whose name does not depend on Shift.
constexpr NamedKey kNamedKeys[] = {
    {0x08, "Backspace", "Backspace"},
    {0x09, "Tab", "Tab"},
    {0x0D, "Enter", "Enter"},
    {0x13, "Pause", "Pause"},
    {0x14, "CapsLock", "CapsLock"},
    {0x1B, "Escape", "Escape"},
    {0x21, "PageUp", "PageUp"},
    {0x22, "PageDown", "PageDown"},
    {0x23, "End", "End"},
    {0x24, "Home", "Home"},
    {0x25, "ArrowLeft", "ArrowLeft"},
    {0x26, "ArrowUp", "ArrowUp"},
    {0x27, "ArrowRight", "ArrowRight"},
    {0x28, "ArrowDown", "ArrowDown"},
    {0x2C, "PrintScreen", "PrintScreen"},
    {0x2D, "Insert", "Insert"},
    {0x2E, "Delete", "Delete"},
    {0x5D, "ContextMenu", "ContextMenu"},
    {0x90, "NumLock", "NumLock"},
    {0x91, "ScrollLock", "ScrollLock"},
};

// Printable keys outside the letters and digits: unshifted and shifted key, and the code.
struct SymbolKey {
    unsigned virtualKey;
    const char* key;
    const char* shifted;
    const char* code;
};

// Shift alone picks between the two names; Caps Lock has no effect here. 0xBA gives ; or : and
// both have the code Semicolon.
constexpr SymbolKey kSymbolKeys[] = {
    {0x20, " ", " ", "Space"},        {0xBA, ";", ":", "Semicolon"},
    {0xBB, "=", "+", "Equal"},        {0xBC, ",", "<", "Comma"},
    {0xBD, "-", "_", "Minus"},        {0xBE, ".", ">", "Period"},
    {0xBF, "/", "?", "Slash"},        {0xC0, "`", "~", "Backquote"},
    {0xDB, "[", "{", "BracketLeft"},  {0xDC, "\\", "|", "Backslash"},
    {0xDD, "]", "}", "BracketRight"}, {0xDE, "'", "\"", "Quote"},
};

// Indexed by digit, so the string starts with the shifted 0: index 0 is ) and index 2 is @.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

KeyIdentity IdentifyKey(unsigned virtualKey, bool shift, bool capsLock, bool rightSide) {
    KeyIdentity identity;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        const char letter = static_cast<char>(virtualKey);
        // Shift and Caps Lock cancel each other out. For 0x41, one of them alone gives A; neither
        // or both add 32 and give a. The code is KeyA either way.
        identity.key = std::string(1, shift != capsLock ? letter : static_cast<char>(letter + 32));
        identity.code = std::string("Key") + letter;
        return identity;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        const unsigned digit = virtualKey - '0';
        identity.key =
            std::string(1, shift ? kShiftedDigits[digit] : static_cast<char>(virtualKey));
        identity.code = "Digit" + std::to_string(digit);
        return identity;
    }
    // 0x65 gives key 5 and code Numpad5; the code and location 3 set it apart from the 5 in the
    // digit row.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) {  // the numeric keypad's digits
        identity.key = std::to_string(virtualKey - 0x60);
        identity.code = "Numpad" + identity.key;
        identity.location = 3;
        return identity;
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {  // F1 to F24
        // Subtracting 0x6F makes the count start at 1: 0x70 is F1, and 0x87 - 0x6F = 24 is F24.
        identity.key = "F" + std::to_string(virtualKey - 0x6F);
        identity.code = identity.key;
        return identity;
    }
    switch (virtualKey) {
        case 0x10:    // Shift
        case 0x11:    // Control
        case 0x12: {  // Alt
            // These numbers do not tell left from right, so rightSide decides both the code and
            // the location.
            const char* name = virtualKey == 0x10   ? "Shift"
                               : virtualKey == 0x11 ? "Control"
                                                    : "Alt";
            identity.key = name;
            identity.code = std::string(name) + (rightSide ? "Right" : "Left");
            identity.location = rightSide ? 2 : 1;
            return identity;
        }
        // Here the number itself names the side, and rightSide is ignored.
        case 0x5B:  // the left and right Windows keys
        case 0x5C:
            identity.key = "Meta";
            identity.code = virtualKey == 0x5B ? "MetaLeft" : "MetaRight";
            identity.location = virtualKey == 0x5B ? 1 : 2;
            return identity;
        default:
            break;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.virtualKey == virtualKey) {
            identity.key = named.key;
            identity.code = named.code;
            return identity;
        }
    }
    for (const SymbolKey& symbol : kSymbolKeys) {
        if (symbol.virtualKey == virtualKey) {
            identity.key = shift ? symbol.shifted : symbol.key;
            identity.code = symbol.code;
            return identity;
        }
    }
    return identity;
}

}  // namespace WebView2Standin
