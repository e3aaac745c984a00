// Starting the browser runtime through Microsoft's loader, looked up at run time so that a
// machine without it gets the "runtime missing" message instead of a failed start.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <string>

#include "host/host_messages.h"
#include "host/host_seams_win.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler's IID.
constexpr IID kEnvironmentCompletedHandlerIid = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder,
                                                           PCWSTR userDataFolder, IUnknown* options,
                                                           IUnknown* handler);

void ReportFailure(HostApp& app) {
    if (app.webviewFailed || app.window == nullptr)
        return;
    app.webviewFailed = true;
    PostMessageW(app.window, WM_HOST_WEBVIEW_FAILED, 0, 0);
}

// The loader calls Invoke on the user-interface thread once the environment exists or failed.
class EnvironmentCompletedHandler : public IUnknown {
public:
    explicit EnvironmentCompletedHandler(HostApp& app) : app_(app) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kEnvironmentCompletedHandlerIid)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, IUnknown* environment) {
        if (FAILED(result) || environment == nullptr) {
            ReportFailure(app_);
            return S_OK;
        }
        if (app_.environment == nullptr) {
            environment->AddRef();
            app_.environment = environment;
        }
        return S_OK;
    }

private:
    virtual ~EnvironmentCompletedHandler() = default;

    HostApp& app_;
    std::atomic<ULONG> references_{1};
};

// Beside the executable first, then the system's safe search (never the current folder).
HMODULE LoadWebViewLoader(const HostApp& app) {
    const std::wstring beside = app.exeFolder + L"\\WebView2Loader.dll";
    if (HMODULE module = LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
        return module;
    return LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

void StartWebView2(HostApp& app) {
    if (app.webViewLoader == nullptr)
        app.webViewLoader = LoadWebViewLoader(app);
    const auto create =
        app.webViewLoader == nullptr
            ? nullptr
            : reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void*>(
                  GetProcAddress(app.webViewLoader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (create == nullptr) {
        ReportFailure(app);
        return;
    }
    const std::wstring userData = UserDataFolder(app.userDataSubfolder);
    auto* handler = new EnvironmentCompletedHandler(app);
    const HRESULT result = create(nullptr, userData.c_str(), nullptr, handler);
    handler->Release();  // the loader holds its own reference while it needs one
    if (FAILED(result))
        ReportFailure(app);
}

}  // namespace WebView2ToolHost
