// Glimtak.exe's window under Wine: start-up with and without a browser runtime, the splash,
// the frame's hit-testing, hiding on close, the quit message and the single-instance rule.

#include <windows.h>
#include <dwmapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "host/host_messages.h"
#include "tests/host/launch_win.h"

namespace {

using GlimtakTest::Child;
using namespace WebView2ToolHost;

const wchar_t kRuntimeMissing[] =
    L"未检测到 WebView2 运行时。\n请安装 Microsoft Edge WebView2 Runtime 后重试。";
// Expected as the caption of both the error box and the main window.
const wchar_t kPageTitle[] = L"Glimtak · 截图";

// Mirrors the class the host derives when none is configured. Each test uses a tool name of its
// own, because class, mutex and user data folder follow from it and two tests with one name would
// meet each other's instance.
std::wstring MainClass(const std::wstring& tool) {
    return L"Orvane.WebView2ToolHost." + tool;
}

// Destroyed, not merely hidden: a hidden window still counts as there.
bool IsGone(HWND window) {
    return !IsWindow(window);
}

// Where DWM cloaks, a shown window can still be unseen; under Wine it is simply not shown.
bool IsShownUncloaked(HWND window) {
    DWORD cloaked = 0;
    // If the attribute cannot be read, the window counts as not cloaked and visibility alone
    // decides. A cloaked window still reports itself as visible, so IsWindowVisible on its own
    // would call it shown too early.
    const bool isCloaked =
        SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) &&
        cloaked != 0;
    return IsWindowVisible(window) && !isCloaked;
}

// A copy prepared with false ends up at the missing-runtime box; the tests that need a start that
// stays up pass true.
TEST(HostStart, WithoutRuntimeTheErrorBoxIsTitledLikeThePageAndTheExitCodeIsZero) {
    const std::wstring exe = GlimtakTest::PrepareToolCopy(L"NoRuntime", false);
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());

    // #32770 is the system's dialog class, which message boxes use too.
    const HWND box = GlimtakTest::WaitForTitledWindow(child.id, L"#32770", 30000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GlimtakTest::WindowText(box), kPageTitle);
    const auto texts = GlimtakTest::StaticTexts(box);
    ASSERT_EQ(texts.size(), 1u);
    // Message boxes may show line breaks as CR LF; the text itself is the one given.
    std::wstring shown = texts.front();
    // Each pass erases only the CR and leaves the LF, so "\r\n" turns into "\n". The text gets one
    // character shorter each time, so the loop ends.
    for (std::size_t at; (at = shown.find(L"\r\n")) != std::wstring::npos;)
        shown.erase(at, 1);
    EXPECT_EQ(shown, kRuntimeMissing);

    // The window was revealed for the box and the splash is gone.
    const HWND main = GlimtakTest::WaitForWindow(child.id, MainClass(L"NoRuntime").c_str(), 1000);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    // The box must be owned by the main window, so that it stays in front of it and is modal to
    // it.
    EXPECT_EQ(GetWindow(box, GW_OWNER), main);
    EXPECT_TRUE(GlimtakTest::TopWindowsOf(child.id, (MainClass(L"NoRuntime") + L".Splash").c_str())
                    .empty());
    EXPECT_EQ(GlimtakTest::WindowText(main), kPageTitle);

    // Same effect as a click on OK. It is posted, so the test does not wait inside the other
    // process's message loop.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The wait gives an empty optional when the time runs out, so a hang cannot be mistaken for
    // exit code 0.
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
    GlimtakTest::EndChild(child);
}

TEST(HostStart, SecondStartHandsItsArgumentsToTheRunningWindowAndExits) {
    // This test is the running instance: its mutex and a hidden window of the tool's class.
    const std::wstring tool = L"HandOver";
    const std::wstring className = MainClass(tool);
    struct Received {
        ULONG_PTR marker = 0;
        DWORD bytes = 0;
        std::wstring text;
        int count = 0;
    };
    // A window procedure has to be a lambda without captures, so the results go through a static.
    // It outlives one run of the test and is therefore cleared first.
    static Received received;
    received = {};
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            received.marker = data->dwData;
            received.bytes = data->cbData;
            // The data belongs to the sender and is valid only while the message is handled, so it
            // is copied here. The length comes from the byte count, so a terminating NUL ends up
            // inside the string.
            received.text.assign(static_cast<const wchar_t*>(data->lpData),
                                 data->cbData / sizeof(wchar_t));
            ++received.count;
            // TRUE tells the starting process that its arguments were taken, after which it may
            // exit. The next test answers FALSE.
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    const HWND running =
        CreateWindowExW(0, className.c_str(), L"running", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(running, nullptr);
    // The mutex is not owned, since its mere existence marks a running instance. The name lives
    // only as long as a handle is open, so this one must be held until the child has made its
    // decision.
    Glimtak::ScopedKernelHandle mutex(
        CreateMutexW(nullptr, FALSE, (L"Local\\TesselWebTool.Single." + tool).c_str()));
    ASSERT_TRUE(mutex.IsValid());

    const std::wstring exe = GlimtakTest::PrepareToolCopy(tool, false);
    // Leading blanks should be dropped, while the quotes and the two blanks inside them must
    // arrive unchanged.
    Child child = GlimtakTest::Launch(exe, L" \t --gui \"two  words\" 截图");
    ASSERT_TRUE(child.process.IsValid());
    // The window belongs to this thread, so the child's message gets through only while the wait
    // here lets sent messages in. A wait that blocked the thread would hold up both sides.
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 30000), std::optional<DWORD>(0));
    GlimtakTest::WaitUntil([] { return received.count > 0; }, 1000);

    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.marker, 0x4D525448u);
    const std::wstring expected = L"--gui \"two  words\" 截图";
    // The NUL is sent along: 21 characters plus one make 44 bytes. That is also why the expected
    // text below ends in an explicit NUL.
    EXPECT_EQ(received.bytes, (expected.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(received.text, expected + L'\0');
    // The window was created hidden and its procedure never shows it, so the starting process must
    // have done so.
    EXPECT_TRUE(IsWindowVisible(running));

    GlimtakTest::EndChild(child);
    // A class cannot be unregistered while one of its windows exists, so the window goes first.
    DestroyWindow(running);
    UnregisterClassW(className.c_str(), GetModuleHandleW(nullptr));
}

TEST(HostStart, AStartMeetingAClosingInstanceWaitsForItAndOpensItsOwnWindow) {
    // This test is an instance in its close sequence: its window refuses the hand-over.
    const std::wstring tool = L"ClosingInstance";
    const std::wstring className = MainClass(tool);
    static int offered = 0;
    offered = 0;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA) {
            ++offered;
            // Refusal: this instance is going away and will not act on the arguments, so the new
            // start must neither exit nor count them as delivered.
            return FALSE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    HWND closing = CreateWindowExW(0, className.c_str(), L"closing", WS_OVERLAPPEDWINDOW, 10, 10,
                                   300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(closing, nullptr);
    Glimtak::ScopedKernelHandle mutex(
        CreateMutexW(nullptr, FALSE, (L"Local\\TesselWebTool.Single." + tool).c_str()));
    ASSERT_TRUE(mutex.IsValid());

    const std::wstring exe = GlimtakTest::PrepareToolCopy(tool, true);
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());
    ASSERT_TRUE(GlimtakTest::WaitUntil([] { return offered > 0; }, 30000));
    // The start waits while the closing window is there; then it ends and its mutex goes.
    EXPECT_FALSE(GlimtakTest::WaitForExit(child, 300).has_value()) << "the start gave up";
    // Window first, then mutex, as a closing instance lets go of them. Only the thread that
    // created a window can destroy it, so this happens here and not in a helper.
    DestroyWindow(closing);
    mutex.Reset();

    const HWND own = GlimtakTest::WaitForWindow(child.id, className.c_str(), 30000);
    EXPECT_NE(own, nullptr) << "the start opened no window of its own";
    // One offer is enough: after the refusal the start waits and does not send its arguments
    // again.
    EXPECT_EQ(offered, 1);
    GlimtakTest::EndChild(child);
    UnregisterClassW(className.c_str(), GetModuleHandleW(nullptr));
}

// The receiving side of the hand-over: launch texts are taken (and the window shown) whatever
// their length and termination; other data is ignored. Every one is answered as handled.
TEST(HostStart, TheRunningWindowTakesLaunchTextsAndIgnoresOtherData) {
    const std::wstring tool = L"CopyDataReceiver";
    Child child = GlimtakTest::Launch(GlimtakTest::PrepareToolCopy(tool, true), L"");
    ASSERT_TRUE(child.process.IsValid());
    const HWND main = GlimtakTest::WaitForWindow(child.id, MainClass(tool).c_str(), 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, 30000));
    const wchar_t text[] = L"--gui abc";
    // The text is 9 characters, so sizeof gives 20 bytes and the row without its NUL 18. Seven
    // bytes still hold three whole characters and are taken; one byte holds none and is ignored,
    // as is a byte count with no data behind it.
    const struct {
        const char* name;
        ULONG_PTR marker;
        DWORD bytes;
        const void* data;
        bool taken;
    } cases[] = {
        {"terminated", 0x4D525448u, sizeof(text), text, true},
        {"without its NUL", 0x4D525448u, 9 * sizeof(wchar_t), text, true},
        {"odd byte count", 0x4D525448u, 7, text, true},
        {"wrong marker", 0x12345678u, sizeof(text), text, false},
        {"one byte", 0x4D525448u, 1, text, false},
        {"no data", 0x4D525448u, sizeof(text), nullptr, false},
    };
    for (const auto& c : cases) {
        // Hidden again before each row, because a row that was taken leaves the window shown and
        // would make the next one look taken as well.
        ShowWindow(main, SW_HIDE);
        ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsWindowVisible(main) == FALSE; }, 5000));
        COPYDATASTRUCT data{c.marker, c.bytes, const_cast<void*>(c.data)};
        DWORD_PTR answer = 0;
        // WM_COPYDATA has to be sent, not posted, since the system carries the data across only
        // for the length of the call. The time limit turns a hung window into a failure instead of
        // a hung test. The call's own result says whether it was delivered; the window's reply is
        // in answer.
        ASSERT_NE(SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_ABORTIFHUNG, 10000, &answer),
                  0)
            << c.name;
        // Ignored data gets TRUE too: FALSE would read as the refusal of a closing instance.
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << c.name;
        // The window handles the message before the send returns: shown or not, it is final.
        EXPECT_EQ(IsWindowVisible(main) != FALSE, c.taken) << c.name;
    }
    PostMessageW(main, WM_HOST_QUIT, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}

TEST(HostStart, AMutexWithoutAWindowDoesNotStopTheStart) {
    // Another instance that has no window yet: this start runs on as a normal instance.
    const std::wstring tool = L"NoWindowYet";
    Glimtak::ScopedKernelHandle mutex(
        CreateMutexW(nullptr, FALSE, (L"Local\\TesselWebTool.Single." + tool).c_str()));
    ASSERT_TRUE(mutex.IsValid());
    const std::wstring exe = GlimtakTest::PrepareToolCopy(tool, false);
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());
    // The mutex is still held by this test, so a start that judged by the mutex alone would never
    // get as far as this window.
    EXPECT_NE(GlimtakTest::WaitForWindow(child.id, MainClass(tool).c_str(), 30000), nullptr);
    const HWND box = GlimtakTest::WaitForTitledWindow(child.id, L"#32770", 30000);
    ASSERT_NE(box, nullptr);
    // Dismissing the runtime box is what ends this start.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
    GlimtakTest::EndChild(child);
}

// One instance whose browser never finishes starting, shared by the tests below in order:
// splash and reveal first, then the window's behaviour once revealed.
class SlowStart : public ::testing::Test {
protected:
    // Runs once for the whole suite. The clock is read before the launch, so the time measured up
    // to the reveal includes the whole start of the process.
    static void SetUpTestSuite() {
        exe_ = GlimtakTest::PrepareToolCopy(kTool, true);
        started_ = GetTickCount64();
        child_ = GlimtakTest::Launch(exe_, L"");
    }
    static void TearDownTestSuite() { GlimtakTest::EndChild(child_); }

    // Looked up afresh by each test. It also finds a window that is not shown yet, which the
    // splash test needs.
    static HWND MainWindow() {
        return GlimtakTest::WaitForWindow(child_.id, MainClass(kTool).c_str(), 30000);
    }

    // Takes screen coordinates, as the message does. Sending instead of posting brings the zone
    // back as the return value.
    static LRESULT HitTest(HWND window, int x, int y) {
        return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    }

    static constexpr const wchar_t* kTool = L"SlowStart";
    // Static, because the framework builds a new fixture object for every test while the process
    // has to last through all of them.
    static std::wstring exe_;
    static Child child_;
    static ULONGLONG started_;
};
std::wstring SlowStart::exe_;
Child SlowStart::child_;
ULONGLONG SlowStart::started_ = 0;

TEST_F(SlowStart, SplashCoversTheStartUntilTheRevealTimeout) {
    ASSERT_TRUE(child_.process.IsValid());
    const HWND splash =
        GlimtakTest::WaitForWindow(child_.id, (MainClass(kTool) + L".Splash").c_str(), 30000);
    ASSERT_NE(splash, nullptr);
    const HWND main = MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(splash));
    // Must be checked before the 5 s time-out reveals the window, so nothing slow belongs above
    // this line.
    EXPECT_FALSE(IsShownUncloaked(main)) << "the window must stay unseen until it is revealed";

    RECT splashRect{};
    RECT mainRect{};
    GetWindowRect(splash, &splashRect);
    GetWindowRect(main, &mainRect);
    EXPECT_EQ(splashRect.right - splashRect.left, 440);
    EXPECT_EQ(splashRect.bottom - splashRect.top, 196);
    EXPECT_EQ(mainRect.right - mainRect.left, 1040);
    EXPECT_EQ(mainRect.bottom - mainRect.top, 720);
    // Centred as SplashOriginFor computes it: 300 pixels in from the left and 262 down from the
    // top.
    EXPECT_EQ(splashRect.left, mainRect.left + (1040 - 440) / 2);
    EXPECT_EQ(splashRect.top, mainRect.top + (720 - 196) / 2);
    const LONG_PTR exStyle = GetWindowLongPtrW(splash, GWL_EXSTYLE);
    // Together these keep the splash above other windows, stop it from taking the keyboard and
    // leave it out of the taskbar.
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GlimtakTest::WindowText(main), kPageTitle);

    ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsShownUncloaked(main); }, 15000));
    const ULONGLONG revealedAfter = GetTickCount64() - started_;
    // The lower bound stays half a second under the time-out, as slack for timing. It catches a
    // reveal triggered by something other than the time-out.
    EXPECT_GE(revealedAfter, 4500u) << "revealed before the 5 s time-out";
    EXPECT_TRUE(GlimtakTest::WaitUntil([&] { return IsGone(splash); }, 1000));

    // The browser's user data goes to the tool's own folder.
    wchar_t localAppData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(
        SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData)));
    const DWORD attributes =
        GetFileAttributesW((std::wstring(localAppData) + L"\\TesselWebTool\\" + kTool).c_str());
    // Needed before the next check: the error value has every bit set, so the directory bit alone
    // would pass for a missing folder.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(SlowStart, FrameIsAllClientAreaWithASixPixelResizeBand) {
    const HWND main = MainWindow();
    ASSERT_NE(main, nullptr);
    // Relies on the splash test having waited for the reveal; the tests of this suite build on one
    // another in the order they are written.
    ASSERT_TRUE(IsWindowVisible(main));
    RECT window{};
    RECT client{};
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    // A client rectangle starts at 0,0, so its right and bottom are its size. Equal sizes mean
    // that the system draws no border or caption of its own.
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);

    const int l = window.left;
    const int t = window.top;
    const int r = window.right;
    const int b = window.bottom;
    // Right and bottom lie just outside the window, so r - 1 is its last column and r - 6 the
    // first of the band. All points are taken from the window's actual corners, so its place on
    // the screen does not matter.
    const struct {
        int x, y;
        LRESULT code;
    } cases[] = {
        {l, t, HTTOPLEFT},
        {l + 5, t + 5, HTTOPLEFT},
        {l + 6, t + 6, HTCLIENT},
        {r - 1, t, HTTOPRIGHT},
        {r - 6, t + 5, HTTOPRIGHT},
        {r - 7, t + 5, HTTOP},
        {l + 100, t + 5, HTTOP},
        {l + 100, t + 6, HTCLIENT},
        {l + 5, t + 100, HTLEFT},
        {r - 6, t + 100, HTRIGHT},
        {r - 7, t + 100, HTCLIENT},
        {l, b - 1, HTBOTTOMLEFT},
        {l + 100, b - 6, HTBOTTOM},
        {l + 100, b - 7, HTCLIENT},
        {r - 1, b - 1, HTBOTTOMRIGHT},
        {l + 5, b - 6, HTBOTTOMLEFT},
        {r - 6, b - 6, HTBOTTOMRIGHT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTest(main, c.x, c.y), c.code) << (c.x - l) << "," << (c.y - t);

    ShowWindow(main, SW_MAXIMIZE);
    ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsZoomed(main) != FALSE; }, 5000));
    RECT maximized{};
    GetWindowRect(main, &maximized);
    // Maximized, the band is off: the corners and a point 3 pixels in from the left edge, which
    // would be HTLEFT in a normal window, are all client area.
    for (const POINT point :
         {POINT{maximized.left, maximized.top}, POINT{maximized.right - 1, maximized.bottom - 1},
          POINT{maximized.left + 3, maximized.top + 300}})
        EXPECT_EQ(HitTest(main, point.x, point.y), HTCLIENT);
    // Put back to normal size, because the following tests use the same window.
    ShowWindow(main, SW_RESTORE);
    ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsZoomed(main) == FALSE; }, 5000));

    // Starts as zeros, so the 720 and 520 below can only have been filled in by the answer to the
    // message.
    MINMAXINFO limits{};
    SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 720);
    EXPECT_EQ(limits.ptMinTrackSize.y, 520);
}

TEST_F(SlowStart, ASecondStartShowsTheHiddenWindowAgain) {
    const HWND main = MainWindow();
    ASSERT_NE(main, nullptr);
    // Hidden as a capture or the close button (with the tray icon shown) hides it.
    ShowWindow(main, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(main));

    // The same executable gives the same tool name, so the second start finds the first one's
    // mutex and window and hands over.
    Child second = GlimtakTest::Launch(exe_, L"--gui again");
    ASSERT_TRUE(second.process.IsValid());
    EXPECT_EQ(GlimtakTest::WaitForExit(second, 30000), std::optional<DWORD>(0));
    EXPECT_TRUE(GlimtakTest::WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, 5000));
    // The running process must show its old window again, not open another.
    EXPECT_EQ(GlimtakTest::TopWindowsOf(child_.id, MainClass(kTool).c_str()).size(), 1u);
    GlimtakTest::EndChild(second);
}

// Before the engine has shown its tray icon (here it never starts), a hidden window could never
// come back: the close button ends the tool through the close sequence instead.
TEST(HostStart, WithoutTheTrayIconCloseEndsTheProcessWithZero) {
    // The framework groups tests by suite, so in the default order this one runs with the other
    // HostStart tests, before the shared SlowStart process is launched. It therefore uses a
    // process of its own, which it may end.
    const std::wstring tool = L"NoTrayClose";
    Child child = GlimtakTest::Launch(GlimtakTest::PrepareToolCopy(tool, true), L"");
    ASSERT_TRUE(child.process.IsValid());
    const HWND main = GlimtakTest::WaitForWindow(child.id, MainClass(tool).c_str(), 30000);
    ASSERT_NE(main, nullptr);
    // Sent as soon as the window exists, without waiting for the reveal, so the close may arrive
    // while the splash is still up.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}

// Has to stay the last test of the suite: it ends the shared process, and a test placed after it
// would find no window.
TEST_F(SlowStart, QuitMessageEndsTheProcessWithZero) {
    const HWND main = MainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_HOST_QUIT, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child_, 10000), std::optional<DWORD>(0));
}

}  // namespace
