#include "engine/command_split.h"

#include <windows.h>
#include <shellapi.h>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"

namespace Glimtak {

Tokens SplitUiArguments(const char16_t* text) {
    const std::size_t length = Utf16Length(text);
    // With an empty text the splitter would answer with the program's own path.
    if (length == 0)
        return {};
    const std::wstring wide = ToWide(std::u16string_view(text, length));
    int count = 0;
    const ScopedLocalMemory<LPWSTR*> argv(CommandLineToArgvW(wide.c_str(), &count));
    if (!argv)
        return {};
    Tokens tokens;
    tokens.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        tokens.push_back(FromWide(argv.Get()[i]));
    return tokens;
}

}  // namespace Glimtak
