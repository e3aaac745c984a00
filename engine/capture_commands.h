#pragma once
// The commands that take, keep, write out and forget captures. Each runs under engineLock after
// the settings are loaded; the reply goes to out as for every command.

#include "engine/command_split.h"
#include "engine/engine_state.h"

namespace Glimtak {

// "capture" with "--mode", "--delay", "--cursor" (stored settings as fallbacks); code 2 on failure.
int CaptureCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "save" with "--format", "--quality", "--dir", "--template", "--shapes"; code 3 on failure.
int SaveCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "copy" with "--shapes"; code 3 on failure.
int CopyCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "clear": forgets the current capture (the preview file on disk stays).
int ClearCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "opendir": creates the save folder and shows it; always succeeds.
int OpenFolderCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

}  // namespace Glimtak
