// The stand-in runtime driven through the declared interfaces only, as the host drives the real
// one: messages both ways, document scripts, the mapped folder, filtered requests, scripts, zoom,
// drawing into the window and real X input on it.
//
// With "--serve FOLDER" the program instead opens the test page and keeps it open until its
// window is closed or the process is killed, printing each page message as a line; the Playwright
// test drives it that way.

#include "tests/webview2/standin_session.h"

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace WebView2Test {
namespace {

// A folder of this run's own: Wine hands out the same process ids run after run.
std::wstring WorkFolder(const wchar_t* name) {
    static const std::wstring run =
        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name + run;
}

// Starts a program without waiting for it. For a Linux program (xdotool, by its path as seen
// from Wine) Wine gives no handle to wait on, so callers wait for the effect instead.
bool StartProgram(const std::wstring& commandLine, bool inheritHandles = false) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // For a Linux child Wine leaves no process handle, and a thread value that is not ours.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return colour;
}

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 12 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 12;
}

// The page's body colour, #1e90ff.
constexpr COLORREF kPageBlue = RGB(0x1e, 0x90, 0xff);

class StandinRuntime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new Session();
        std::string error;
        started_ = session_->Start(WorkFolder(L"glimtak-webview2-test-"), error);
        startError_ = error;
    }
    static void TearDownTestSuite() {
        session_->Stop();
        delete session_;
        session_ = nullptr;
        RemoveWorkFolder(WorkFolder(L"glimtak-webview2-test-"));
    }
    void SetUp() override { ASSERT_TRUE(started_) << startError_; }

    ICoreWebView2* WebView() { return session_->webView.Get(); }
    bool WaitForMessages(size_t count, int timeoutMs = 10000) {
        return PumpUntil([&] { return session_->messages.size() >= count; }, timeoutMs);
    }
    POINT ClientToScreenPoint(int x, int y) {
        POINT point{x, y};
        ClientToScreen(session_->window, &point);
        return point;
    }

    static Session* session_;
    static bool started_;
    static std::string startError_;
};

Session* StandinRuntime::session_ = nullptr;
bool StandinRuntime::started_ = false;
std::string StandinRuntime::startError_;

TEST_F(StandinRuntime, DocumentScriptRunsBeforeThePageScripts) {
    EXPECT_EQ(RunScript(WebView(), L"window.__fromHost"), L"\"document-created\"");
    EXPECT_EQ(RunScript(WebView(), L"window.__scriptOrder"), L"\"string\"");
}

TEST_F(StandinRuntime, MappedFolderServesItsFilesWithTheirTypes) {
    EXPECT_EQ(RunScript(WebView(), L"location.href"), L"\"https://app.test/index.html\"");
    EXPECT_EQ(RunScript(WebView(), L"document.contentType"), L"\"text/html\"");
    RunScript(WebView(),
              L"fetch('/data.json').then(r => r.headers.get('content-type') + ' ' + r.status)"
              L".then(t => r2 = t, e => r2 = 'error'); var r2; 0");
    EXPECT_TRUE(WaitForScript(WebView(), L"window.r2", L"\"application/json 200\""));
    RunScript(
        WebView(),
        L"fetch('/missing.txt').then(r => window.r3 = r.status, e => window.r3 = 'error'); 0");
    EXPECT_TRUE(WaitForScript(WebView(), L"window.r3", L"404"));
}

// A real file beside the served folder, and device names inside it, never reach the page.
TEST_F(StandinRuntime, MappedFolderKeepsToItsFiles) {
    const std::wstring secret = session_->siteFolder + L"\\..\\secret.txt";
    {
        Glimtak::ScopedFileHandle file(
            CreateFileW(secret.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), "outside-the-site", 16, &written, nullptr));
    }
    const wchar_t* paths[] = {
        L"/..%2fsecret.txt", L"/%2e%2e/secret.txt", L"/..%5csecret.txt", L"/COM1", L"/NUL",
        L"/aux.html",        L"/nul.txt",           L"/sub/CON"};
    for (const wchar_t* path : paths) {
        RunScript(WebView(), std::wstring(L"window.r5 = null; fetch('") + path +
                                 L"').then(r => r.text().then(t => window.r5 = r.status + ' ' + t),"
                                 L" e => window.r5 = 'error'); 0");
        EXPECT_TRUE(WaitForScript(WebView(), L"window.r5", L"\"404 not found\""))
            << Glimtak::Utf16ToUtf8(Glimtak::FromWide(path)) << " gave "
            << Glimtak::Utf16ToUtf8(Glimtak::FromWide(RunScript(WebView(), L"window.r5")));
    }
    DeleteFileW(secret.c_str());
}

TEST_F(StandinRuntime, PageMessagesArriveAsStringOrJson) {
    const size_t before = session_->messages.size();
    RunScript(WebView(), L"window.chrome.webview.postMessage('hello \u4e2d'); 0");
    RunScript(WebView(), L"window.chrome.webview.postMessage({a: 1, b: 'x\"y'}); 0");
    ASSERT_TRUE(WaitForMessages(before + 2));
    const ReceivedMessage& text = session_->messages[before];
    EXPECT_TRUE(text.isString);
    EXPECT_EQ(text.text, L"hello \u4e2d");
    EXPECT_EQ(text.json, L"\"hello \u4e2d\"");
    const ReceivedMessage& object = session_->messages[before + 1];
    EXPECT_FALSE(object.isString);
    EXPECT_EQ(object.json, L"{\"a\":1,\"b\":\"x\\\"y\"}");
}

TEST_F(StandinRuntime, HostMessagesArriveParsedOrAsText) {
    RunScript(WebView(), L"window.__received = []; 0");
    ASSERT_EQ(WebView()->PostWebMessageAsString(L"\u6765\u81ea\u4e3b\u673a \"quoted\""), S_OK);
    ASSERT_EQ(WebView()->PostWebMessageAsJson(L"{\"kind\":\"launch\",\"args\":[1,2]}"), S_OK);
    EXPECT_EQ(WebView()->PostWebMessageAsJson(L"{not json"), E_INVALIDARG);
    EXPECT_TRUE(WaitForScript(WebView(), L"JSON.stringify(window.__received)",
                              L"\"[\\\"\u6765\u81ea\u4e3b\u673a \\\\\\\"quoted\\\\\\\"\\\","
                              L"{\\\"kind\\\":\\\"launch\\\",\\\"args\\\":[1,2]}]\""));

    // A round trip: the page answers an object message with one of its own.
    const size_t before = session_->messages.size();
    ASSERT_EQ(WebView()->PostWebMessageAsJson(L"{\"echo\":\"ping\"}"), S_OK);
    ASSERT_TRUE(WaitForMessages(before + 1));
    EXPECT_EQ(session_->messages.back().json, L"{\"echoed\":\"ping\"}");
}

// The host reveals its window when the page reports two animation frames; that must also work
// while the host window is still hidden.
TEST_F(StandinRuntime, AnimationFramesRunWhileTheHostWindowIsHidden) {
    ShowWindow(session_->window, SW_HIDE);
    const size_t before = session_->messages.size();
    RunScript(WebView(),
              L"requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>"
              L" window.chrome.webview.postMessage('__firstFrame'), 0))); 0");
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (size_t i = before; i < session_->messages.size(); ++i) {
                if (session_->messages[i].text == L"__firstFrame")
                    return true;
            }
            return false;
        },
        10000));
    ShowWindow(session_->window, SW_SHOWNA);
}

TEST_F(StandinRuntime, FilteredRequestsAreAnsweredByTheHostHandler) {
    const size_t before = session_->served.size();
    RunScript(
        WebView(),
        L"fetch('/media/clip.bin', {headers: {Range: 'bytes=10-19'}})"
        L".then(async r => window.m1 = [r.status, r.statusText, r.headers.get('content-range'),"
        L" Array.from(new Uint8Array(await r.arrayBuffer()))].join(' '),"
        L" e => window.m1 = 'error ' + e); 0");
    EXPECT_TRUE(
        WaitForScript(WebView(), L"window.m1",
                      L"\"206 Partial Content bytes 10-19/256 10,11,12,13,14,15,16,17,18,19\""));
    RunScript(WebView(),
              L"fetch('/media/absent.bin').then(async r => window.m2 = r.status + ' ' +"
              L" await r.text(), e => window.m2 = 'error'); 0");
    EXPECT_TRUE(WaitForScript(WebView(), L"window.m2", L"\"404 not found\""));
    ASSERT_GE(session_->served.size(), before + 2);
    EXPECT_EQ(session_->served[before].uri, L"https://app.test/media/clip.bin");
    EXPECT_EQ(session_->served[before].range, L"bytes=10-19");
    // Requests outside the filter never reach the handler.
    for (size_t i = before; i < session_->served.size(); ++i)
        EXPECT_EQ(session_->served[i].uri.rfind(L"https://app.test/media/", 0), 0u);
}

TEST_F(StandinRuntime, ScriptResultsComeBackAsJson) {
    EXPECT_EQ(RunScript(WebView(), L"({n: 1 + 2, s: '\u4e2d', list: [true, null]})"),
              L"{\"n\":3,\"s\":\"\u4e2d\",\"list\":[true,null]}");
    EXPECT_EQ(RunScript(WebView(), L"undefined"), L"null");
    EXPECT_EQ(RunScript(WebView(), L"throw new Error('x')"), L"null");
    EXPECT_EQ(RunScript(WebView(), L"'a\\nb'"), L"\"a\\nb\"");
}

TEST_F(StandinRuntime, ZoomChangesTheLayoutAndIsReportedFromTheMessageLoop) {
    ICoreWebView2Controller* controller = session_->controller.Get();
    const int before = session_->zoomChanges;
    ASSERT_EQ(controller->put_ZoomFactor(2.0), S_OK);
    EXPECT_EQ(session_->zoomChanges, before) << "raised inside the call";
    EXPECT_TRUE(PumpUntil([&] { return session_->zoomChanges == before + 1; }, 5000));
    double zoom = 0;
    controller->get_ZoomFactor(&zoom);
    EXPECT_EQ(zoom, 2.0);
    EXPECT_TRUE(WaitForScript(WebView(), L"[window.innerWidth, window.devicePixelRatio].join()",
                              L"\"320,2\""));
    EXPECT_EQ(controller->put_ZoomFactor(-1), E_INVALIDARG);
    ASSERT_EQ(controller->put_ZoomFactor(1.0), S_OK);
    EXPECT_TRUE(WaitForScript(WebView(), L"String(window.innerWidth)", L"\"640\""));
}

TEST_F(StandinRuntime, ThePageIsDrawnIntoTheWindowAndHiddenWithTheController) {
    const POINT inside = ClientToScreenPoint(500, 400);
    EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixel(inside.x, inside.y), kPageBlue); }, 15000))
        << std::hex << ScreenPixel(inside.x, inside.y);

    session_->controller->put_IsVisible(FALSE);
    EXPECT_TRUE(
        PumpUntil([&] { return Near(ScreenPixel(inside.x, inside.y), RGB(0, 0, 0)); }, 5000))
        << std::hex << ScreenPixel(inside.x, inside.y);
    session_->controller->put_IsVisible(TRUE);
    EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixel(inside.x, inside.y), kPageBlue); }, 10000));

    // Hiding the host's window hides the page with it.
    ShowWindow(session_->window, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !Near(ScreenPixel(inside.x, inside.y), kPageBlue); }, 5000));
    ShowWindow(session_->window, SW_SHOWNA);
    EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixel(inside.x, inside.y), kPageBlue); }, 10000));
}

TEST_F(StandinRuntime, ClicksAndTypingOnTheWindowReachThePage) {
    SetForegroundWindow(session_->window);
    const POINT button = ClientToScreenPoint(140, 80);
    const size_t before = session_->messages.size();
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool mousemove " + std::to_wstring(button.x) +
                             L" " + std::to_wstring(button.y) + L" click 1"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (size_t i = before; i < session_->messages.size(); ++i) {
                if (session_->messages[i].text == L"clicked")
                    return true;
            }
            return false;
        },
        15000));

    const POINT field = ClientToScreenPoint(190, 180);
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool mousemove " + std::to_wstring(field.x) + L" " +
                             std::to_wstring(field.y) + L" click 1"));
    EXPECT_TRUE(WaitForScript(WebView(), L"document.activeElement && document.activeElement.id",
                              L"\"field\""));
    // xdotool types a character that no key carries by first remapping a spare key; under load
    // Wine can read the press before it has taken the new mapping and lose the character. That
    // race lies outside the stand-in, so the text is typed up to three times into a cleared
    // field; a stand-in that loses typed text fails every attempt.
    const std::wstring fieldValue = L"document.getElementById('field').value";
    bool typed = false;
    std::wstring seen;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        RunScript(WebView(), fieldValue + L" = ''");
        ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool type --delay 60 ab\u4e2d\u6587"));
        typed = WaitForScript(WebView(), fieldValue, L"\"ab\u4e2d\u6587\"", 20000);
        if (!typed)
            seen += L" " + RunScript(WebView(), fieldValue);
    }
    EXPECT_TRUE(typed) << "the field held" << seen;
    // Editing keys act on the text: Backspace removes the last character.
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool key BackSpace"));
    EXPECT_TRUE(
        WaitForScript(WebView(), L"document.getElementById('field').value", L"\"ab\u4e2d\""));
}

TEST_F(StandinRuntime, HandledAcceleratorKeysDoNotReloadThePage) {
    const POINT field = ClientToScreenPoint(190, 180);
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool mousemove " + std::to_wstring(field.x) + L" " +
                             std::to_wstring(field.y) + L" click 1"));
    EXPECT_TRUE(WaitForScript(WebView(), L"document.activeElement && document.activeElement.id",
                              L"\"field\""));
    RunScript(WebView(), L"window.__marker = 'before-f5'; 0");
    const size_t before = session_->acceleratorKeys.size();
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool key F5"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (size_t i = before; i < session_->acceleratorKeys.size(); ++i) {
                if (session_->acceleratorKeys[i] == VK_F5)
                    return true;
            }
            return false;
        },
        10000));
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(RunScript(WebView(), L"window.__marker"), L"\"before-f5\"");

    // The same key path without Handled: Ctrl+R is reported and the page reloads.
    const size_t reported = session_->acceleratorKeys.size();
    const int navigations = session_->navigationsCompleted;
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool key ctrl+r"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (size_t i = reported; i < session_->acceleratorKeys.size(); ++i) {
                if (session_->acceleratorKeys[i] == 'R')
                    return true;
            }
            return false;
        },
        10000));
    EXPECT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > navigations; }, 15000));
    EXPECT_TRUE(WaitForScript(WebView(), L"window.__marker", L"\"loaded-once\""));
}

// Keys reach the page with the key, code and modifiers a browser reports for them, so page
// shortcuts such as Ctrl+S can tell them apart.
TEST_F(StandinRuntime, KeysReachThePageWithTheirKeyCodeAndModifiers) {
    struct Case {
        const wchar_t* keys;  // as xdotool names them
        const wchar_t* seen;  // the event the page must record
    };
    const Case cases[] = {
        {L"a", L"keydown a KeyA"},
        {L"shift+a", L"keydown A KeyA shift"},
        {L"1", L"keydown 1 Digit1"},
        {L"ctrl+s", L"keydown s KeyS ctrl"},
        {L"ctrl+z", L"keydown z KeyZ ctrl"},
        // Function keys pass the accelerator check first; this host handles only F5.
        {L"shift+F2", L"keydown F2 F2 shift"},
        {L"Escape", L"keydown Escape Escape"},
    };
    const POINT field = ClientToScreenPoint(190, 180);
    ASSERT_TRUE(StartProgram(L"Z:\\usr\\bin\\xdotool mousemove " + std::to_wstring(field.x) + L" " +
                             std::to_wstring(field.y) + L" click 1"));
    ASSERT_TRUE(WaitForScript(WebView(), L"document.activeElement && document.activeElement.id",
                              L"\"field\""));
    for (const Case& c : cases) {
        RunScript(WebView(), L"window.__keys = []; 0");
        ASSERT_TRUE(StartProgram(std::wstring(L"Z:\\usr\\bin\\xdotool key ") + c.keys));
        const std::wstring probe = std::wstring(L"window.__keys.includes('") + c.seen + L"')";
        EXPECT_TRUE(WaitForScript(WebView(), probe, L"true", 10000))
            << Glimtak::Utf16ToUtf8(Glimtak::FromWide(c.keys)) << " gave "
            << Glimtak::Utf16ToUtf8(Glimtak::FromWide(RunScript(WebView(), L"window.__keys")));
    }
}

TEST_F(StandinRuntime, NavigateToStringLoadsTheTextWithDocumentScripts) {
    const int before = session_->navigationsCompleted;
    ASSERT_EQ(WebView()->NavigateToString(
                  L"<html><body style='background:#1e90ff'><p id=p>\u6587\u672c</p></body></html>"),
              S_OK);
    ASSERT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > before; }, 15000));
    EXPECT_EQ(RunScript(WebView(), L"document.getElementById('p').textContent"),
              L"\"\u6587\u672c\"");
    EXPECT_EQ(RunScript(WebView(), L"window.__fromHost"), L"\"document-created\"");
    EXPECT_EQ(RunScript(WebView(), L"typeof window.chrome.webview.postMessage"), L"\"function\"");
    // Back to the mapped page for any test that runs later.
    const int again = session_->navigationsCompleted;
    ASSERT_EQ(WebView()->Navigate(L"https://app.test/index.html"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > again; }, 15000));
    EXPECT_EQ(WebView()->Navigate(L"not a uri"), E_INVALIDARG);
}

TEST_F(StandinRuntime, TheDefaultBackgroundShowsBehindAPageWithoutOne) {
    ScopedComPtr<ICoreWebView2Controller2> controller2;
    ASSERT_EQ(session_->controller->QueryInterface(IID_ICoreWebView2Controller2,
                                                   reinterpret_cast<void**>(controller2.Receive())),
              S_OK);
    EXPECT_EQ(controller2->put_DefaultBackgroundColor({128, 1, 2, 3}), E_INVALIDARG);
    ASSERT_EQ(controller2->put_DefaultBackgroundColor({255, 0x14, 0x15, 0x18}), S_OK);
    COREWEBVIEW2_COLOR colour{};
    controller2->get_DefaultBackgroundColor(&colour);
    EXPECT_EQ(colour.R, 0x14);

    const int before = session_->navigationsCompleted;
    ASSERT_EQ(WebView()->NavigateToString(L"<p>no background of its own</p>"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > before; }, 15000));
    const POINT inside = ClientToScreenPoint(500, 400);
    EXPECT_TRUE(PumpUntil(
        [&] { return Near(ScreenPixel(inside.x, inside.y), RGB(0x14, 0x15, 0x18)); }, 10000))
        << std::hex << ScreenPixel(inside.x, inside.y);

    controller2->put_DefaultBackgroundColor({255, 255, 255, 255});
    const int again = session_->navigationsCompleted;
    ASSERT_EQ(WebView()->Navigate(L"https://app.test/index.html"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > again; }, 15000));
}

TEST_F(StandinRuntime, AFailedNavigationIsReportedOnceAsAFailure) {
    int completions = 0;
    BOOL success = TRUE;
    EventRegistrationToken token{};
    auto handler = WebView2ToolHost::Callback<ICoreWebView2NavigationCompletedEventHandler>(
        [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            ++completions;
            args->get_IsSuccess(&success);
            return S_OK;
        });
    ASSERT_EQ(WebView()->add_NavigationCompleted(handler.Get(), &token), S_OK);
    ASSERT_EQ(WebView()->Navigate(L"https://nowhere.invalid/"), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return completions > 0; }, 20000));
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(success);
    WebView()->remove_NavigationCompleted(token);

    const int before = session_->navigationsCompleted;
    ASSERT_EQ(WebView()->Navigate(L"https://app.test/index.html"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return session_->navigationsCompleted > before; }, 15000));
}

// Two hosts on one user data folder (two instances started at the same moment) each get a
// browser of their own: ending one leaves the other's page working.
TEST(StandinStart, EnvironmentsOnOneFolderEachOwnTheirBrowser) {
    const std::wstring folder = WorkFolder(L"glimtak-webview2-pair-");
    Session first;
    Session second;
    std::string error;
    ASSERT_TRUE(first.Start(folder, error)) << error;
    ASSERT_TRUE(second.Start(folder, error)) << error;
    RunScript(second.webView.Get(), L"window.__mark = 'second'; 0");
    EXPECT_EQ(RunScript(first.webView.Get(), L"window.__mark === undefined"), L"true")
        << "the two share one page";
    first.Stop();
    PumpUntil([] { return false; }, 3000);
    EXPECT_EQ(RunScript(second.webView.Get(), L"window.__mark"), L"\"second\"")
        << "ending the first host ended the second's page";
    second.Stop();
    RemoveWorkFolder(folder);
}

// Without a browser the environment fails, and says so through its completion handler.
TEST(StandinStart, AMissingBrowserIsAFailedEnvironment) {
    SetEnvironmentVariableW(L"GLIMTAK_STANDIN_BROWSER", L"Z:\\nowhere\\chromium");
    WebView2ToolHost::WebView2Loader loader;
    ASSERT_TRUE(WebView2ToolHost::LoadWebView2Loader(loader));
    HRESULT result = E_PENDING;
    bool gotEnvironment = true;
    auto handler =
        WebView2ToolHost::Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [&](HRESULT code, ICoreWebView2Environment* environment) {
                result = code;
                gotEnvironment = environment != nullptr;
                return S_OK;
            });
    const HRESULT call = WebView2ToolHost::CreateWebView2Environment(
        loader, WorkFolder(L"glimtak-webview2-missing-").c_str(), handler.Get());
    SetEnvironmentVariableW(L"GLIMTAK_STANDIN_BROWSER", nullptr);
    ASSERT_EQ(call, S_OK);
    EXPECT_EQ(result, E_PENDING) << "completed inside the call";
    ASSERT_TRUE(PumpUntil([&] { return result != E_PENDING; }, 20000));
    EXPECT_TRUE(FAILED(result));
    EXPECT_FALSE(gotEnvironment);
    RemoveWorkFolder(WorkFolder(L"glimtak-webview2-missing-"));
}

// Starts a second copy of this program that inherits every inheritable handle of this one, the
// connection to the browser among them, and keeps them until the file "stop" appears.
bool StartHandleHolder(const std::wstring& folder) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    return StartProgram(L"\"" + std::wstring(program) + L"\" --hold \"" + folder + L"\"", true);
}

// Waits for the file "stop", five minutes at most.
int Hold(const std::wstring& folder) {
    const std::wstring stopFile = folder + L"\\stop";
    for (int waited = 0;
         waited < 300000 && GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES;
         waited += 250)
        Sleep(250);
    return 0;
}

// Keeps the page open until the window goes, the file "stop" appears in the folder or the
// process is killed; prints "ready", then one line per page message and one per file it carried.
// The file "share" makes it start a copy that holds its handles ("shared" once it runs).
int Serve(const std::wstring& folder) {
    Session session;
    std::string error;
    if (!session.Start(folder, error)) {
        std::printf("failed: %s\n", error.c_str());
        std::fflush(stdout);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const std::wstring stopFile = folder + L"\\stop";
    const std::wstring shareFile = folder + L"\\share";
    bool shared = false;
    size_t printed = 0;
    while (IsWindow(session.window) &&
           GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!shared && GetFileAttributesW(shareFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
            shared = true;
            std::printf(StartHandleHolder(folder) ? "shared\n" : "failed: no holder\n");
            std::fflush(stdout);
        }
        PumpUntil([&] { return session.messages.size() > printed; }, 250);
        for (; printed < session.messages.size(); ++printed) {
            const ReceivedMessage& message = session.messages[printed];
            std::printf("message %s\n",
                        Glimtak::Utf16ToUtf8(Glimtak::FromWide(message.json)).c_str());
            for (const std::wstring& file : message.files)
                std::printf("file %s\n", Glimtak::Utf16ToUtf8(Glimtak::FromWide(file)).c_str());
            std::fflush(stdout);
        }
    }
    session.Stop();
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace WebView2Test

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--serve")
        return WebView2Test::Serve(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"--hold")
        return WebView2Test::Hold(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    OleInitialize(nullptr);
    const int result = RUN_ALL_TESTS();
    OleUninitialize();
    return result;
}
