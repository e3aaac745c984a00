#pragma once
// The engine's side of the kept session (engine/capture_session.h): the files in the tool's own
// data folder, the captures brought back from them, and the commands the page uses. Everything
// here runs under engineLock.

#include <string>

#include "engine/command_split.h"
#include "engine/engine_state.h"

namespace Glimtak {

// The tool's session folder: the local application-data folder, the executable's name, then
// "session" (so a copy of the program under another name keeps its own), created. UTF-8.
std::string SessionFolder();

// Keeps the new current capture as the first kept capture, on screen, with no annotations, and
// removes the files of the captures that fall off the list. Caller holds imageLock too. A capture
// that cannot be kept stays a capture: only the session misses it.
void KeepCaptureInSession(EngineState& state);

// On the first call in the process, when there is no current capture, the capture the session
// had on screen becomes the current one again, preview included.
void RestoreSessionOnce(EngineState& state);

// Nothing is on screen any more; the kept captures stay.
void ForgetSessionScreen();

// The session members of a reply (see SessionMembers), with the annotations of the capture on
// screen read from its file.
std::u16string SessionReplyMembers(EngineState& state);

// "session --id N --shapes P": the annotations of capture N, which must be the one on screen,
// written atomically. Code 3 when they cannot be written or N is not on screen.
int SessionCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "recall --id N": kept capture N becomes the current capture (preview written) and the first of
// the list; the reply is the state with the session members. Code 2 when it cannot be read back.
int RecallCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "recent": the state with the session members.
int RecentCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

}  // namespace Glimtak
