#include "host/webview2/webview2_loader_win.h"

#include <string>

#include "common/executable_path_win.h"

namespace WebView2ToolHost {

bool LoadWebView2Loader(WebView2Loader& loader) {
    loader.createEnvironment = nullptr;
    loader.module.Reset();

    // Beside the executable first, so a loader shipped with the program wins over any other.
    const std::wstring folder = Glimtak::ExecutableFolder();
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
