#pragma once
// The process command line split the way the shell splits it.

#include <optional>
#include <string>
#include <vector>

namespace Glimtak {

// CommandLineToArgvW on GetCommandLineW; nothing when the split fails.
std::optional<std::vector<std::u16string>> ProcessArguments();

}  // namespace Glimtak
