/*
 * Copies the system's split of the process command line into strings the caller owns, because the
 * block returned by CommandLineToArgvW is released when argv leaves scope.
 */
#include "cli/command_line_win.h"

#include <windows.h>
#include <shellapi.h>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"

namespace Glimtak {

std::optional<std::vector<std::u16string>> ProcessArguments() {
    int count = 0;
    ScopedLocalMemory<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!argv)
        return std::nullopt;
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(FromWide(argv.Get()[i]));
    return arguments;
}

}  // namespace Glimtak
