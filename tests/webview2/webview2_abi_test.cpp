// The declared WebView2 interfaces keep their slots, the handler template counts references and
// answers QueryInterface, and a missing loader is reported as a failed start.
#include "host/webview2/com_object.h"
#include "host/webview2/webview2_loader_win.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

using WebView2ToolHost::Callback;

TEST(WebView2Abi, StructuresHaveThePlatformLayout) {
    EXPECT_EQ(sizeof(COREWEBVIEW2_COLOR), 4u);
    EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, A), 0u);
    EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, B), 3u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS), 24u);
    EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
    EXPECT_EQ(static_cast<int>(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER), 16);
    EXPECT_EQ(static_cast<int>(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW), 1);
    EXPECT_EQ(static_cast<int>(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN), 2);
}

TEST(WebView2Abi, CallbackForwardsArgumentsAndCountsReferences) {
    HRESULT seenCode = S_OK;
    std::wstring seenText;
    auto handler =
        Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT code, LPCWSTR json) {
            seenCode = code;
            seenText = json;
            return S_FALSE;
        });
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->Invoke(E_ABORT, L"{\"a\":1}"), S_FALSE);
    EXPECT_EQ(seenCode, E_ABORT);
    EXPECT_EQ(seenText, L"{\"a\":1}");

    EXPECT_EQ(handler->AddRef(), 2u);
    EXPECT_EQ(handler->Release(), 1u);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(handler.Get()));
    unknown->Release();

    void* same = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_ICoreWebView2ExecuteScriptCompletedHandler, &same), S_OK);
    static_cast<IUnknown*>(same)->Release();

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2NavigationCompletedEventHandler, &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(WebView2Abi, CallbackReleasesItsFunctionWithTheLastReference) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    {
        auto handler = Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
            [token](ICoreWebView2Controller*, IUnknown*) { return S_OK; });
        token.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(WebView2Abi, VersionedInterfacesAnswerForTheirParents) {
    struct Args final : WebView2ToolHost::ComObject<ICoreWebView2WebMessageReceivedEventArgs2> {
        HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE
        get_AdditionalObjects(ICoreWebView2ObjectCollectionView**) override {
            return E_NOTIMPL;
        }
    };
    auto args = Glimtak::ScopedComPtr<ICoreWebView2WebMessageReceivedEventArgs2>::Attach(new Args);
    Glimtak::ScopedComPtr<ICoreWebView2WebMessageReceivedEventArgs> base;
    ASSERT_EQ(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs,
                                   reinterpret_cast<void**>(base.Receive())),
              S_OK);
    EXPECT_EQ(base.Get(), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.Get()));
}

TEST(WebView2Abi, AnUnloadedBindingCreatesNoEnvironment) {
    WebView2ToolHost::WebView2Loader loader;
    auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
    EXPECT_EQ(WebView2ToolHost::CreateWebView2Environment(loader, L"C:\\x", handler.Get()),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(WebView2ToolHost::CreateWebView2Environment(loader, L"C:\\x", nullptr),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

std::wstring ProgramPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Runs a copy of this program from folder with --probe-loader, in workingFolder; its exit code
// tells whether the binding found the loader (0) or reported a failed start (3).
DWORD ProbeLoaderIn(const std::wstring& folder, const std::wstring& workingFolder) {
    const std::wstring copy = folder + L"\\probe.exe";
    if (!CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE))
        return 100;
    std::wstring commandLine = L"\"" + copy + L"\" --probe-loader";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.c_str(), &startup, &process))
        return 101;
    Glimtak::ScopedKernelHandle thread(process.hThread);
    Glimtak::ScopedKernelHandle child(process.hProcess);
    DWORD code = 102;
    if (WaitForSingleObject(child.Get(), 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.Get(), &code);
    return code;
}

TEST(WebView2Abi, TheLoaderIsTakenFromBesideTheProgramAndNeedsItsExport) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base =
        std::wstring(temp) + L"glimtak-loader-" + std::to_wstring(GetCurrentProcessId());
    struct Case {
        const wchar_t* name;
        const wchar_t* dllSource;    // copied as WebView2Loader.dll; null for none
        bool loaderInWorkingFolder;  // a loader planted in the current folder is never taken
        DWORD expected;
    };
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring otherDll = std::wstring(system) + L"\\version.dll";
    const std::wstring standin = FolderOf(ProgramPath()) + L"\\WebView2Loader.dll";
    const Case cases[] = {
        {L"none", nullptr, false, 3},
        {L"no-export", otherDll.c_str(), false, 3},
        {L"stand-in", standin.c_str(), false, 0},
        {L"planted", nullptr, true, 3},
    };
    CreateDirectoryW(base.c_str(), nullptr);
    for (const Case& c : cases) {
        const std::wstring folder = base + L"\\" + c.name;
        CreateDirectoryW(folder.c_str(), nullptr);
        if (c.dllSource != nullptr) {
            ASSERT_TRUE(CopyFileW(c.dllSource, (folder + L"\\WebView2Loader.dll").c_str(), FALSE))
                << c.name;
        }
        const std::wstring working = folder + L"\\working";
        CreateDirectoryW(working.c_str(), nullptr);
        if (c.loaderInWorkingFolder) {
            ASSERT_TRUE(
                CopyFileW(standin.c_str(), (working + L"\\WebView2Loader.dll").c_str(), FALSE));
        }
        EXPECT_EQ(ProbeLoaderIn(folder, working), c.expected) << c.name;
        DeleteFileW((working + L"\\WebView2Loader.dll").c_str());
        RemoveDirectoryW(working.c_str());
        DeleteFileW((folder + L"\\probe.exe").c_str());
        DeleteFileW((folder + L"\\WebView2Loader.dll").c_str());
        RemoveDirectoryW(folder.c_str());
    }
    RemoveDirectoryW(base.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--probe-loader") {
        WebView2ToolHost::WebView2Loader loader;
        return WebView2ToolHost::LoadWebView2Loader(loader) ? 0 : 3;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
