#pragma once
// The record through which a tool describes itself to the host, and the host's entry point.

#include <windows.h>

#include <cstdint>

namespace WebView2ToolHost {

// In-process run-request handler: argument text, output buffer and its capacity in UTF-16
// units; returns the exit code.
using CommandCallback = int (*)(const wchar_t* args, wchar_t* out, int capacity);

// Receives page messages whose JSON "type" the bridge does not know.
using MessageHandler = void (*)(void* context, const wchar_t* message);

// Strings are NUL-terminated UTF-16 owned by the caller and outlive the host; null or empty
// means the default. Numbers not greater than 0 mean the default.
struct HostConfig {
    HINSTANCE instance = nullptr;
    const wchar_t* windowClass = nullptr;
    const wchar_t* defaultTitle = nullptr;
    const wchar_t* userDataSubfolder = nullptr;
    const wchar_t* appHost = nullptr;
    const wchar_t* mediaHost = nullptr;
    const wchar_t* extraBrowserArgs = nullptr;
    const wchar_t* cliExeName = nullptr;
    const wchar_t* commandLine = nullptr;
    std::uint32_t pageResourceId = 0;
    std::int32_t windowIconId = 0;
    std::int32_t pageIconResourceId = 0;
    std::int32_t defaultWidth = 0;
    std::int32_t defaultHeight = 0;
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    COLORREF backgroundColor = 0;
    std::uint32_t revealTimeoutMs = 0;
    std::uint32_t loadedRevealTimeoutMs = 0;
    std::uint32_t closeTimeoutMs = 0;
    CommandCallback commandHandler = nullptr;
    MessageHandler messageHandler = nullptr;
    void* messageContext = nullptr;
    std::uint8_t pageAssistedClose = 0;
    std::uint8_t writeWebFolder = 0;
    std::uint8_t singleInstance = 0;
};

// Runs the whole host on the calling thread: DPI awareness, OLE, the single-instance rule and
// the main window. Returns the process exit code.
int RunHost(const HostConfig* config);

}  // namespace WebView2ToolHost
