#include "engine/command_split.h"

#include "common/utf_text.h"

namespace Glimtak {

// Platforms without CommandLineToArgvW split by the same rules in portable code.
Tokens SplitUiArguments(const char16_t* text) {
    const std::size_t length = Utf16Length(text);
    if (length == 0)
        return {};
    return SplitCommandLineRules(std::u16string_view(text, length));
}

}  // namespace Glimtak
