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

// Checks the COM declarations, the handler and object templates and the loader binding without
// creating a web view. The first tests compare sizes, enum values and identifiers with fixed
// values, and the next ones call handlers directly and follow their reference counts. Finding the
// loader depends on where the running program lies, so the last test copies this program into a
// prepared folder for each case and starts it with --probe-loader. In that child, wmain tries the
// loader and exits with 0 or 3 before any test runs, and ProbeLoaderIn hands the code back for
// comparison.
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

// Each identifier as the platform publishes it; a wrong one makes the real runtime refuse the
// interface while the stand-in, built from the same header, would still answer.
TEST(WebView2Abi, IdentifiersAreThePublishedOnes) {
    // The table refers to the header's own constants and pairs them with text typed separately, so
    // a mistake in the header cannot hide by appearing on both sides.
    const struct {
        const IID& iid;
        const wchar_t* published;
    } cases[] = {
        {IID_ICoreWebView2Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
        {IID_ICoreWebView2Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
        {IID_ICoreWebView2Controller2, L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
        {IID_ICoreWebView2, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
        {IID_ICoreWebView2_2, L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
        {IID_ICoreWebView2_3, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
        {IID_ICoreWebView2Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
        {IID_ICoreWebView2WebMessageReceivedEventArgs, L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
        {IID_ICoreWebView2WebMessageReceivedEventArgs2, L"{06FC7AB7-C90C-4297-9389-33CA01CF6D5E}"},
        {IID_ICoreWebView2ObjectCollectionView, L"{0F36FD87-4F69-4415-98DA-888F89FB9A33}"},
        {IID_ICoreWebView2File, L"{F2C19559-6BC1-4583-A757-90021BE9AFEC}"},
        {IID_ICoreWebView2WebResourceRequestedEventArgs, L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
        {IID_ICoreWebView2WebResourceRequest, L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
        {IID_ICoreWebView2WebResourceResponse, L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
        {IID_ICoreWebView2HttpRequestHeaders, L"{E86CAC0E-5523-465C-B536-8FB9FC8C8C60}"},
        {IID_ICoreWebView2HttpResponseHeaders, L"{03C5FF5A-9B45-4A88-881C-89A9F328619C}"},
        {IID_ICoreWebView2HttpHeadersCollectionIterator, L"{0702FC30-F43B-47BB-AB52-A42CB552AD9F}"},
        {IID_ICoreWebView2NavigationCompletedEventArgs, L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
        {IID_ICoreWebView2AcceleratorKeyPressedEventArgs, L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
        {IID_ICoreWebView2Deferral, L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
        {IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
         L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
         L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {IID_ICoreWebView2ZoomFactorChangedEventHandler, L"{B52D71D6-C4DF-4543-A90C-64A3E60F38CB}"},
        {IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
         L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
        {IID_ICoreWebView2WebResourceRequestedEventHandler,
         L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
        {IID_ICoreWebView2NavigationCompletedEventHandler, L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
        {IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
         L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
        {IID_ICoreWebView2WebMessageReceivedEventHandler, L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
        {IID_ICoreWebView2ExecuteScriptCompletedHandler, L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
    };
    for (const auto& c : cases) {
        // A braced GUID takes 38 characters and a terminating null, so 40 is enough;
        // StringFromGUID2 returns 0 when the buffer is too small. It writes upper-case digits, and
        // the comparison is case-sensitive, so new rows must be upper case too.
        wchar_t text[40] = {};
        ASSERT_GT(StringFromGUID2(c.iid, text, 40), 0);
        EXPECT_STREQ(text, c.published);
    }
}

TEST(WebView2Abi, CallbackForwardsArgumentsAndCountsReferences) {
    // Declared before the handler because its lambda captures both variables by reference and
    // writes to them during Invoke.
    HRESULT seenCode = S_OK;
    std::wstring seenText;
    auto handler =
        Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT code, LPCWSTR json) {
            seenCode = code;
            seenText = json;
            // S_FALSE instead of the usual S_OK, so the check on Invoke shows that the function's
            // own result is passed through.
            return S_FALSE;
        });
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->Invoke(E_ABORT, L"{\"a\":1}"), S_FALSE);
    EXPECT_EQ(seenCode, E_ABORT);
    EXPECT_EQ(seenText, L"{\"a\":1}");

    // The smart pointer holds the one reference the handler starts with, hence 2 and then 1. The
    // two calls must stay balanced, or the object would leak or die while handler still points to
    // it.
    EXPECT_EQ(handler->AddRef(), 2u);
    EXPECT_EQ(handler->Release(), 1u);

    IUnknown* unknown = nullptr;
    // A successful query adds a reference that the caller has to release, here and for the
    // handler's own interface below.
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(handler.Get()));
    unknown->Release();

    void* same = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_ICoreWebView2ExecuteScriptCompletedHandler, &same), S_OK);
    static_cast<IUnknown*>(same)->Release();

    // Starts non-null so that the last check can tell that a refused query wrote null. COM callers
    // may rely on that when they look at the pointer instead of the result.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2NavigationCompletedEventHandler, &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(WebView2Abi, CallbackReleasesItsFunctionWithTheLastReference) {
    auto token = std::make_shared<int>(7);
    // Watches the integer without owning it, so it expires exactly when the last shared owner
    // goes.
    std::weak_ptr<int> watch = token;
    {
        auto handler = Callback<ICoreWebView2ZoomFactorChangedEventHandler>(
            [token](ICoreWebView2Controller*, IUnknown*) { return S_OK; });
        // From here the copy captured by the lambda is the only owner, so the integer lives as
        // long as the handler keeps its function.
        token.reset();
        EXPECT_FALSE(watch.expired());
    }
    // Leaving the block dropped the handler's last reference, which has to destroy the function
    // and its captures with it. Otherwise anything a host captures in a callback would leak.
    EXPECT_TRUE(watch.expired());
}

TEST(WebView2Abi, VersionedInterfacesAnswerForTheirParents) {
    // ComObject supplies the IUnknown methods, so only the interface's own methods need bodies to
    // make the type concrete. The test calls none of them.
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
    // Asks with the parent's identifier, though the object is declared with the derived interface.
    // Answering only for its own identifier would turn away callers that know just the first
    // version.
    ASSERT_EQ(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs,
                                   reinterpret_cast<void**>(base.Receive())),
              S_OK);
    EXPECT_EQ(base.Get(), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.Get()));
}

TEST(WebView2Abi, AnUnloadedBindingCreatesNoEnvironment) {
    WebView2ToolHost::WebView2Loader loader;
    auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
    // An empty binding gives an error code at once. The second call passes no handler and expects
    // the same code, so the missing loader is what gets reported in both cases.
    EXPECT_EQ(WebView2ToolHost::CreateWebView2Environment(loader, L"C:\\x", handler.Get()),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(WebView2ToolHost::CreateWebView2Environment(loader, L"C:\\x", nullptr),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

std::wstring ProgramPath() {
    wchar_t path[MAX_PATH];
    // A null module means the running executable. The returned length leaves out the terminating
    // null, so it can size the string directly.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

// The result has no trailing separator, so callers add their own. Without any separator the whole
// input comes back, since substr then takes npos as its count.
std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Runs a copy of this program from folder with --probe-loader, in workingFolder; its exit code
// tells whether the binding found the loader (0) or reported a failed start (3).
DWORD ProbeLoaderIn(const std::wstring& folder, const std::wstring& workingFolder) {
    const std::wstring copy = folder + L"\\probe.exe";
    // 100, 101 and 102 stand apart from the probe's own 0 and 3: the copy failed, the process did
    // not start, or no exit code was obtained in time.
    if (!CopyFileW(ProgramPath().c_str(), copy.c_str(), FALSE))
        return 100;
    // The quotes keep a folder name with spaces in one argument, so the child sees argc == 2. The
    // string is not const because CreateProcessW may write to the command line buffer.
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
    // The exit code is read only after the process has ended; a running one would report
    // STILL_ACTIVE, which is 259. After a minute without an end, code stays 102.
    if (WaitForSingleObject(child.Get(), 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.Get(), &code);
    return code;
}

TEST(WebView2Abi, TheLoaderIsTakenFromBesideTheProgramAndNeedsItsExport) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the name is appended directly. The process
    // id keeps simultaneous runs out of each other's folders.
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
    // A real system library that can be loaded but lacks the loader's export, so this case tells
    // finding the file apart from finding the function.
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
        // The child's current folder lies below the program's folder, so a file placed here is not
        // beside the program.
        const std::wstring working = folder + L"\\working";
        CreateDirectoryW(working.c_str(), nullptr);
        if (c.loaderInWorkingFolder) {
            ASSERT_TRUE(
                CopyFileW(standin.c_str(), (working + L"\\WebView2Loader.dll").c_str(), FALSE));
        }
        EXPECT_EQ(ProbeLoaderIn(folder, working), c.expected) << c.name;
        // Clears from the inside out, because RemoveDirectoryW removes only empty folders.
        // Deleting a file that this case never made simply fails, and probe.exe can go once its
        // process has ended.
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
    // Has to come before the test run: a child that went on to the tests would reach the loader
    // test and start children of its own.
    if (argc == 2 && std::wstring(argv[1]) == L"--probe-loader") {
        WebView2ToolHost::WebView2Loader loader;
        // 3 also differs from the 1 that RUN_ALL_TESTS returns on failure, so a failed load cannot
        // be confused with a failed test run.
        return WebView2ToolHost::LoadWebView2Loader(loader) ? 0 : 3;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
