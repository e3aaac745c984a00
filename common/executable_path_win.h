#pragma once
// The running executable's full path, at any length the system allows.

#include <string>

namespace Glimtak {

// Empty when the system cannot say.
std::wstring ExecutablePath();

// The folder part of ExecutablePath() with its trailing separator; empty when there is none.
std::wstring ExecutableFolder();

}  // namespace Glimtak
