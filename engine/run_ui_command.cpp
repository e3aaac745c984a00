/*
 * Turns one command text into one JSON reply and an exit code. RunUiCommand and RunUiCommandText
 * both go through Dispatch, which finds the command word in kCommands, makes the preparations its
 * row asks for and calls the handler. Handlers whose row takes engineLock may use the shared
 * engine state without locking it themselves. Running out of memory is caught at these two entry
 * points and answered with a fixed reply.
 */
#include "engine/run_ui_command.h"

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "engine/capture_commands.h"
#include "engine/command_split.h"
#include "engine/engine_state.h"
#include "engine/json_reply.h"
#include "engine/native_companion.h"
#include "engine/session_store.h"

namespace Glimtak {
namespace {

using Handler = int (*)(EngineState& state, const Tokens& tokens, char16_t* out, int capacity);

// One command word with its handler; the flags tell Dispatch what to do before the call, in the
// order of the fields.
struct CommandRow {
    std::u16string_view word;
    Handler handler;
    bool takesLock;      // runs entirely under engineLock
    bool loadsSettings;  // LoadSettingsOnce first
    bool startsEngine;   // then EnsureEngineStarted
};

int ReportState(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    // The page asks for the state when it is shown: a hotkey freed meanwhile is taken now.
    RetryMissingHotkeys();
    return OkReply(out, capacity, StatePayload(state));
}

// The page's first command: a picture the last run left on screen comes back with it.
int StartPage(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    // Must come before the reply is built, so that the reply can describe the restored capture.
    RestoreSessionOnce(state);
    return StateWithSessionReply(state, out, capacity);
}

// A refused folder or template changes and stores nothing.
constexpr int kRefusedSettingsCode = 2;

int ChangeSettings(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    // Nothing changes unless every option is acceptable.
    SnapSettings changed = state.settings;
    // A copy too, because hotkeys are checked after the settings: a good folder sent with a
    // refused hotkey must leave the folder as it was.
    HotkeySettings hotkeys = state.hotkeys;
    if (const char* problem = ApplySettingsOptions(tokens, changed))
        return ErrorReply(out, capacity, kRefusedSettingsCode, problem);
    if (const std::string problem = ApplyHotkeyOptions(tokens, hotkeys); !problem.empty())
        return ErrorReply(out, capacity, kRefusedSettingsCode, problem);
    state.settings = std::move(changed);
    state.hotkeys = std::move(hotkeys);
    // The local copies have been moved from by now, so storing and applying read from state.
    StoreSettings(state.settings);
    StoreHotkeySettings(state.hotkeys);
    ApplyHotkeys(state.hotkeys.capture, state.hotkeys.region);
    return OkReply(out, capacity, StatePayload(state));
}

// Its row takes the lock but loads no settings and does not start the engine just to stop it.
int Shutdown(EngineState&, const Tokens&, char16_t* out, int capacity) {
    ShutdownEngine();
    return OkReply(out, capacity, u"");
}

// Searched from the top by exact word. The flags are takesLock, loadsSettings and startsEngine;
// opendir needs the stored save folder but no started engine.
constexpr CommandRow kCommands[] = {
    {u"init", StartPage, true, true, true},
    {u"state", ReportState, true, true, true},
    {u"settings", ChangeSettings, true, true, true},
    {u"capture", CaptureCommand, true, true, true},
    {u"save", SaveCommand, true, true, true},
    {u"copy", CopyCommand, true, true, true},
    {u"clear", ClearCommand, true, true, true},
    {u"opendir", OpenFolderCommand, true, true, false},
    {u"session", SessionCommand, true, true, true},
    {u"sessiontext", SessionTextCommand, true, true, true},
    {u"recall", RecallCommand, true, true, true},
    {u"recent", RecentCommand, true, true, true},
    {u"shutdown", Shutdown, true, false, false},
};

constexpr std::string_view kUnknownCommand = "未知命令";

int Dispatch(const char16_t* args, char16_t* out, int capacity) {
    const Tokens tokens = SplitUiArguments(args);
    // The command word is the second token; the first is not examined here.
    if (tokens.size() < 2)
        return ErrorReply(out, capacity, 2, kUnknownCommand);
    for (const CommandRow& row : kCommands) {
        if (tokens[1] != row.word)
            continue;
        EngineState& state = Engine();
        if (!row.takesLock)
            return row.handler(state, tokens, out, capacity);
        // Held until the handler returns, since the handler both changes the state and builds its
        // reply from it.
        const std::lock_guard guard(state.engineLock);
        if (row.loadsSettings) {
            // Settings are loaded before the engine starts and before the handler reads them.
            LoadSettingsOnce(state.settings);
            LoadHotkeySettingsOnce(state.hotkeys);
        }
        if (row.startsEngine)
            EnsureEngineStarted();
        return row.handler(state, tokens, out, capacity);
    }
    return ErrorReply(out, capacity, 2, kUnknownCommand);
}

// The runner must see a reply; this one is copied without allocating.
int OutOfMemory(char16_t* out, int capacity) {
    CopyReplyOut(u"{\"ok\":false,\"message\":\"内存不足\"}", out, capacity);
    return 2;
}

}  // namespace

int RunUiCommand(const char16_t* args, char16_t* out, int capacity) {
    // When the catch runs, unwinding has already released engineLock, so the fixed reply is
    // written without it.
    try {
        return Dispatch(args, out, capacity);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(out, capacity);
    }
}

bool ShutdownEngineWhenIdle(std::chrono::milliseconds wait) {
    // Deferred, because locking in the constructor would block without limit; the timed attempt
    // below bounds the wait.
    std::unique_lock lock(Engine().engineLock, std::defer_lock);
    if (!lock.try_lock_for(wait))
        return false;
    ShutdownEngine();
    return true;
}

int RunUiCommandText(std::u16string_view args, char16_t* out, int capacity) {
    try {
        if (args.find(u'\0') != std::u16string_view::npos)
            return ErrorReply(out, capacity, 2, "命令含有空字符");
        // A view need not end in a null, but Dispatch reads up to one, hence the copy. The check
        // above ensures that reading stops only at the end of the text.
        const std::u16string text(args);
        return Dispatch(text.c_str(), out, capacity);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(out, capacity);
    }
}

}  // namespace Glimtak
