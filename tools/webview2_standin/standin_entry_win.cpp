// The loader's one export: creates a stand-in environment on headless Chromium.
#include "tools/webview2_standin/standin_runtime_win.h"

#include <string>

namespace {

std::wstring DefaultUserDataFolder() {
    // The platform's default: "<executable>.WebView2" beside the executable.
    std::wstring path(MAX_PATH, L'\0');
    // A result equal to the buffer size means the path was cut off, so it counts as a failure just
    // like 0, and the caller sees an empty folder name.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    // A dot counts only after the last slash: C:\apps\tool.exe gives C:\apps\tool.WebView2, while
    // C:\my.app\tool keeps its full name before the suffix.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        path.resize(dot);
    return path + L".WebView2";
}

}  // namespace

// Success here means the start is under way; the environment or an error reaches the handler
// later.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    (void)browserExecutableFolder;  // the stand-in always runs its own browser
    (void)environmentOptions;
    if (environmentCreatedHandler == nullptr)
        return E_POINTER;
    // An empty folder string is treated like a null one.
    std::wstring folder = userDataFolder != nullptr && *userDataFolder != 0
                              ? userDataFolder
                              : DefaultUserDataFolder();
    if (folder.empty())
        return E_INVALIDARG;
    auto environment = Glimtak::ScopedComPtr<WebView2Standin::StandinEnvironment>::Attach(
        new (std::nothrow) WebView2Standin::StandinEnvironment(std::move(folder)));
    if (!environment)
        return E_OUTOFMEMORY;
    // The local reference ends at this return; Start takes its own for the launcher.
    return environment->Start(environmentCreatedHandler);
}
