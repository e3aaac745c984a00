#include "engine/native_companion.h"

#include "engine/engine_state.h"

namespace Glimtak {

// Without a notification area or global hotkeys there is no companion thread to run: jobs run
// on the caller, and shutting down only forgets the capture.

void EnsureEngineStarted() {}

void StartNativeThread() {}

void EnsureTrayAndHotkey() {}

bool RunOnNativeThread(std::function<void()> job, unsigned) {
    job();
    return true;
}

void ApplyHotkeys(const std::string&, const std::string&) {}

void RetryMissingHotkeys() {}

std::vector<HotkeyStatus> CurrentHotkeyStatuses() {
    return {};
}

void PostPageEvent(std::string_view) {}

void* CompanionTrayIcon() {
    return nullptr;
}

void ShutdownEngine() {
    ForgetCurrentImage(Engine());
}

}  // namespace Glimtak
