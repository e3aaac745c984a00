// Hotkey texts as a user or another program could write them: whatever the bytes, a text is
// either refused with a reason or read into a combination whose canonical text reads back as
// the same combination, with exactly one key and the rules every accepted hotkey meets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/hotkey_combo.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Glimtak::HotkeyReading reading = Glimtak::ReadHotkey(text);
    if (reading.problem != nullptr) {
        if (reading.combo.key != 0 || reading.combo.modifiers != 0)
            Fail("a refused text carries a combination");
        if (Glimtak::HotkeyProblemMessage(reading).empty())
            Fail("a refusal without a message");
        return 0;
    }
    const Glimtak::HotkeyCombo combo = reading.combo;
    const std::string canonical = Glimtak::HotkeyText(combo);
    if (combo.key == 0) {
        if (!canonical.empty() || combo.modifiers != 0)
            Fail("no key but a combination");
        return 0;
    }
    if (canonical.size() > 30)
        Fail("a canonical text longer than the longest combination");
    if (combo.modifiers == 0 && !(combo.key >= 0x70 && combo.key <= 0x87))
        Fail("a key other than F1-F24 without a modifier");
    if (combo.key == 0x7B)
        Fail("F12 accepted");
    const Glimtak::HotkeyReading again = Glimtak::ReadHotkey(canonical);
    if (again.problem != nullptr)
        Fail("a canonical text is refused");
    if (again.combo.key != combo.key || again.combo.modifiers != combo.modifiers)
        Fail("a canonical text reads back as another combination");
    if (Glimtak::HotkeyText(again.combo) != canonical)
        Fail("the canonical text is not stable");
    return 0;
}
