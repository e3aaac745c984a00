#include "engine/session_store.h"

#include "engine/engine_paths.h"
#include "engine/json_reply.h"

namespace Glimtak {

// Where there is no screen to capture there is never a capture to keep: the session is always
// empty, and its commands answer as they do on Windows with nothing kept.

std::string SessionFolder() {
    return PreviewFolder() + "/session";
}

void KeepCaptureInSession(EngineState&) {}

void RestoreSessionOnce(EngineState&) {}

void ForgetSessionScreen() {}

int StateWithSessionReply(EngineState& state, char16_t* out, int capacity) {
    return OkReply(out, capacity, StatePayload(state));
}

int SessionCommand(EngineState&, const Tokens&, char16_t* out, int capacity) {
    return ErrorReply(out, capacity, 3, "该截图已不在会话中");
}

int SessionTextCommand(EngineState&, const Tokens&, char16_t* out, int capacity) {
    return ErrorReply(out, capacity, 3, "该截图已不在会话中");
}

int RecallCommand(EngineState&, const Tokens&, char16_t* out, int capacity) {
    return ErrorReply(out, capacity, 2, "该截图已不在最近列表中");
}

int RecentCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    return StateWithSessionReply(state, out, capacity);
}

}  // namespace Glimtak
