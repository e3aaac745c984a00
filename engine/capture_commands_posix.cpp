#include "engine/capture_commands.h"
#include "engine/capture_options.h"
#include "engine/engine_paths.h"
#include "engine/json_reply.h"
#include "imaging/directory_chain.h"
#include "imaging/output_path.h"

namespace Glimtak {

// Where there is no screen to capture, captures fail and so there is never an image to save or
// copy; the commands still answer exactly as they do on Windows in that state.

ImageSummary CurrentImageSummary(EngineState& state) {
    const std::lock_guard guard(state.imageLock);
    return {};
}

void ForgetCurrentImage(EngineState& state) {
    const std::lock_guard guard(state.imageLock);
    state.previewFile.clear();
}

int CaptureCommand(EngineState&, const Tokens&, char16_t* out, int capacity) {
    return ErrorReply(out, capacity, 2, "截图失败");
}

int SaveCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    if (const char* problem = SaveRequestProblem(ReadSaveRequest(tokens, state.settings)))
        return ErrorReply(out, capacity, 3, problem);
    return ErrorReply(out, capacity, 3, "尚未截图，无法保存");
}

int CopyCommand(EngineState&, const Tokens&, char16_t* out, int capacity) {
    return ErrorReply(out, capacity, 3, "尚未截图，无法复制");
}

int ClearCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    ForgetCurrentImage(state);
    return OkReply(out, capacity, StatePayload(state));
}

int OpenFolderCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    const std::string folder = EffectiveSaveDir(state.settings.saveDir);
    // The same folder rules and creation as a save.
    if (SaveFolderProblem(folder.c_str()) == nullptr)
        CreateDirectoryChain(folder.c_str());
    return OkReply(out, capacity, u"\"dir\":" + JsonQuoteUtf8(folder));
}

}  // namespace Glimtak
