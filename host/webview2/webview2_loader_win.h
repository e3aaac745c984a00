#pragma once
// Binding to the WebView2 loader library, found at run time.

#include "host/webview2/webview2_abi.h"

#include "common/scoped_win.h"

namespace WebView2ToolHost {

// The loaded library and its environment-creation entry. The library must stay loaded until the
// WebView2 objects it handed out are released: their code may live in it.
struct WebView2Loader {
    Glimtak::ScopedModule module;
    CreateCoreWebView2EnvironmentWithOptionsFunction createEnvironment = nullptr;
};

inline constexpr wchar_t kWebView2LoaderFileName[] = L"WebView2Loader.dll";
inline constexpr char kCreateEnvironmentExportName[] = "CreateCoreWebView2EnvironmentWithOptions";

// Loads "WebView2Loader.dll" from the executable's folder, else through the system's default
// search without the current folder, and
// looks up CreateCoreWebView2EnvironmentWithOptions by name. False when the library or the entry
// is missing: the runtime counts as not installed.
bool LoadWebView2Loader(WebView2Loader& loader);

// Calls the loader's entry with the installed runtime (no browser folder) and no options.
// E_NOINTERFACE-style failures of the loader pass through; a loader that is not loaded gives
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND).
HRESULT CreateWebView2Environment(
    const WebView2Loader& loader, const wchar_t* userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace WebView2ToolHost
