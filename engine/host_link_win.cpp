/*
 * Keeps the host's window, page event sink and shutdown function in separate atomics, so host and
 * engine can publish and read them without a lock.
 */
#include "engine/host_link_win.h"

#include <atomic>

#include "common/utf_text.h"
#include "common/wide_text_win.h"

namespace Glimtak {
namespace {

std::atomic<HWND> hostWindow{nullptr};
std::atomic<PageEventSinkFunction> sinkFunction{nullptr};
std::atomic<void*> sinkContext{nullptr};
std::atomic<void (*)()> shutdownHook{nullptr};

}  // namespace

HWND HostWindowForEngine() {
    return hostWindow.load();
}

void PostPageEvent(std::string_view json) {
    // Loaded once, so the pointer tested is the pointer called.
    const PageEventSinkFunction sink = sinkFunction.load();
    if (sink == nullptr)
        return;
    const std::wstring text = ToWide(Utf8ToUtf16(json));
    // The text lives only until this call returns; a sink that needs it longer must copy it.
    sink(sinkContext.load(), text.c_str());
}

void InstallEngineShutdownHook(void (*shutdown)()) {
    shutdownHook.store(shutdown);
}

void PublishHostWindow(HWND window) {
    hostWindow.store(window);
}

void PublishPageEventSink(PageEventSinkFunction sink, void* context) {
    // The context goes in before the function, so a reader that sees a newly installed sink does
    // not pair it with the context from before.
    sinkContext.store(context);
    sinkFunction.store(sink);
}

void (*EngineShutdownHook())() {
    return shutdownHook.load();
}

}  // namespace Glimtak
