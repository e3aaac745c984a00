#include "host/webview2/webview2_loader_win.h"

#include <string>

namespace WebView2ToolHost {
namespace {

std::wstring ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace

bool LoadWebView2Loader(WebView2Loader& loader) {
    loader.createEnvironment = nullptr;
    loader.module.Reset();

    // Beside the executable first, so a loader shipped with the program wins over any other.
    const std::wstring folder = ExecutableFolder();
    if (!folder.empty()) {
        const std::wstring besideExecutable = folder + kWebView2LoaderFileName;
        loader.module.Reset(
            LoadLibraryExW(besideExecutable.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    // Then the system's safe search: never the current folder, where anyone could plant a DLL.
    if (!loader.module)
        loader.module.Reset(
            LoadLibraryExW(kWebView2LoaderFileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!loader.module)
        return false;

    FARPROC entry = GetProcAddress(loader.module.Get(), kCreateEnvironmentExportName);
    if (entry == nullptr) {
        loader.module.Reset();
        return false;
    }
    // GetProcAddress hands out every export as the same generic function type.
    loader.createEnvironment = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunction>(
        reinterpret_cast<void*>(entry));
    return true;
}

HRESULT CreateWebView2Environment(
    const WebView2Loader& loader, const wchar_t* userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (loader.createEnvironment == nullptr)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    if (handler == nullptr)
        return E_POINTER;
    return loader.createEnvironment(nullptr, userDataFolder, nullptr, handler);
}

}  // namespace WebView2ToolHost
