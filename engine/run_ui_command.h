#pragma once
// The engine's single entry point: the host's command handler for every "--ui" run request.

#include <chrono>
#include <string_view>

namespace Glimtak {

// How long the host's close waits for a command that still holds the engine lock, within the
// close sequence's own limits (2500 ms for the command, 2800 ms in all).
inline constexpr std::chrono::milliseconds kCloseEngineLockWait{250};

// Splits args (null means empty), runs the command word's handler and writes one JSON reply to
// out (capacity units, terminator included). Returns the exit code: 0 on success, 2 for an
// unknown word or a failed capture, 3 for a failed save or copy.
int RunUiCommand(const char16_t* args, char16_t* out, int capacity);

// The same for a text that carries its own length, as read from a file or a pipe: a U+0000
// inside it would silently drop the rest, so such a text is refused with code 2.
int RunUiCommandText(std::u16string_view args, char16_t* out, int capacity);

// Shuts the engine down as the "shutdown" command does, under the engine lock, waiting at most
// wait for a command that holds it. When the lock stays busy nothing is done and the result is
// false: the close goes on, and the process ends soon after.
bool ShutdownEngineWhenIdle(std::chrono::milliseconds wait);

#ifdef _WIN32
// The same with Win32 wide text: the host's CommandCallback.
int RunUiCommand(const wchar_t* args, wchar_t* out, int capacity);
#endif

}  // namespace Glimtak
