#pragma once
// The engine's single entry point: the host's command handler for every "--ui" run request.

#include <string_view>

namespace Glimtak {

// Splits args (null means empty), runs the command word's handler and writes one JSON reply to
// out (capacity units, terminator included). Returns the exit code: 0 on success, 2 for an
// unknown word or a failed capture, 3 for a failed save or copy.
int RunUiCommand(const char16_t* args, char16_t* out, int capacity);

// The same for a text that carries its own length, as read from a file or a pipe: a U+0000
// inside it would silently drop the rest, so such a text is refused with code 2.
int RunUiCommandText(std::u16string_view args, char16_t* out, int capacity);

#ifdef _WIN32
// The same with Win32 wide text: the host's CommandCallback.
int RunUiCommand(const wchar_t* args, wchar_t* out, int capacity);
#endif

}  // namespace Glimtak
