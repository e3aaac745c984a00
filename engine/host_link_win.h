#pragma once
// The engine's side of the process-wide hooks that the host publishes: its main window, the
// sink that posts a JSON event to the page, and the engine's shut-down function that the host
// calls when it closes.

#include <windows.h>

#include <string_view>

namespace Glimtak {

// The host's main window, or null when there is none.
HWND HostWindowForEngine();

// Posts a UTF-8 JSON text to the page through the host's sink, if one is installed.
void PostPageEvent(std::string_view json);

// Installs the function the host calls when it closes.
void InstallEngineShutdownHook(void (*shutdown)());

// The host's side: what it publishes while its main window exists.
using PageEventSinkFunction = bool (*)(void* context, const wchar_t* json);
void PublishHostWindow(HWND window);
void PublishPageEventSink(PageEventSinkFunction sink, void* context);
void (*EngineShutdownHook())();

}  // namespace Glimtak
