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

// {"ok":true,<state>,<session members>} (see SessionMembers): the annotations and history of the
// capture on screen in the reply itself when the whole reply fits in capacity, else only their
// sizes, and the page reads them with "sessiontext".
int StateWithSessionReply(EngineState& state, char16_t* out, int capacity);

// "session --id N --shapes P [--history H]": the annotations of capture N, which must be the one
// on screen, and its undo/redo history (none when the option is absent or empty), each written
// atomically, the history first. Code 3 when N is not on screen, a text is refused (nothing is
// written then) or cannot be written.
int SessionCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "sessiontext --id N --part shapes|history --from K": the piece of that text of capture N (on
// screen) from UTF-8 byte K on, as large as fits the reply (kSessionPieceBytes at most), never
// splitting a character:
//   {"ok":true,"id":N,"part":"history","revision":R,"from":K,"next":K2,"total":T,"text":"..."}
// The page asks again from next until next equals total; a revision other than the one its
// session member named means the texts changed meanwhile. Code 3 when N is not on screen, code 2
// for an unknown part or a from past total.
inline constexpr std::size_t kSessionPieceBytes = 98304;
int SessionTextCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "recall --id N": kept capture N becomes the current capture (preview written) and the first of
// the list; the reply is the state with the session members. Code 2 when it cannot be read back.
int RecallCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// "recent": the state with the session members (StateWithSessionReply).
int RecentCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

}  // namespace Glimtak
