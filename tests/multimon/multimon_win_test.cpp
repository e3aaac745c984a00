// Captures, the region overlay and window placement on a display with three monitors of
// different sizes, one left of and one above the primary (negative coordinates), and monitors
// coming and going while the program runs. Every case compares saved pixels, decoded back, with
// what was painted. run-multimon-tests.sh starts the display; these tests change its layout.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"
#include "host/host_app.h"
#include "host/tool_names_win.h"
#include "host/window_placement_win.h"
#include "imaging/pixel_image.h"
#include "imaging/region_overlay.h"
#include "imaging/screen_capture.h"
#include "tests/support/engine_worker_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using Testing::DecodedImage;
using Testing::DecodeImageFile;
using Testing::PatternAt;
using Testing::PumpMessagesFor;
using Testing::TestWindow;
using Testing::Xdotool;

// The layouts, as the display script takes them (X root pixels, the primary first) and as
// Windows reports them (the primary's top-left is the origin).
const wchar_t kThreeMonitors[] = L"1920x1080+1280+900 1280x1024+0+900 1600x900+1600+0";
// The primary sits at 1280,900 in X root pixels, and subtracting that gives these rectangles. The
// monitor at +1600+0 starts at 320,-900 and, being 1600x900, ends at 1920,0.
const std::vector<RECT> kThreeMonitorRects = {
    {0, 0, 1920, 1080}, {-1280, 0, 0, 1024}, {320, -900, 1920, 0}};
const RECT kLeftMonitor = {-1280, 0, 0, 1024};
const RECT kUpperMonitor = {320, -900, 1920, 0};

// ---- the display ------------------------------------------------------------------------------

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
    // TRUE keeps the enumeration going; FALSE would end it after the first monitor.
    return TRUE;
}

std::vector<RECT> Monitors() {
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    // EnumDisplayMonitors promises no order, so sorting keeps the failure messages stable.
    std::sort(monitors.begin(), monitors.end(), [](const RECT& a, const RECT& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return monitors;
}

// Takes copies because it sorts both lists, which makes the order of the arguments' monitors
// irrelevant.
bool SameMonitors(std::vector<RECT> a, std::vector<RECT> b) {
    auto byCorner = [](const RECT& p, const RECT& q) {
        return p.left != q.left ? p.left < q.left : p.top < q.top;
    };
    std::sort(a.begin(), a.end(), byCorner);
    std::sort(b.begin(), b.end(), byCorner);
    // Given both end iterators, std::equal returns false for lists of different length, so a
    // missing or extra monitor counts as a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const RECT& p, const RECT& q) { return EqualRect(&p, &q) != FALSE; });
}

std::string Describe(const std::vector<RECT>& monitors) {
    std::string text;
    for (const RECT& r : monitors) {
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ") ";
    }
    return text;
}

// Runs a Linux program with arguments and waits for it; false when it could not be started.
bool RunLinux(const std::wstring& commandLine) {
    // CreateProcessW may write into its command line, so it gets a buffer of its own and not the
    // caller's constant string.
    std::wstring command = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    // Waits 30 seconds at most and does not read the exit code. Whether the program did its work
    // is for the caller to find out, as SetLayout does by polling the monitors.
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// Lays the display out anew and waits until this process sees exactly the expected monitors
// (Wine learns of the change from the X server a moment later).
::testing::AssertionResult SetLayout(const std::wstring& monitors,
                                     const std::vector<RECT>& expected) {
    const char* script = std::getenv("GLIMTAK_MULTIMON_SCRIPT");
    if (script == nullptr)
        return ::testing::AssertionFailure() << "GLIMTAK_MULTIMON_SCRIPT is not set";
    // Wine shows the Linux root as drive Z:, so this starts /bin/bash with the script, the word
    // "layout" and the monitor list as arguments.
    if (!RunLinux(L"Z:\\bin\\bash " + ToWide(Utf8ToUtf16(script)) + L" layout " + monitors))
        return ::testing::AssertionFailure() << "the layout script did not start";
    // 600 rounds of 50 ms give the change about 30 seconds. Pumping instead of sleeping lets this
    // thread's windows handle the display messages meanwhile.
    for (int i = 0; i < 600; ++i) {
        if (SameMonitors(Monitors(), expected))
            return ::testing::AssertionSuccess();
        PumpMessagesFor(50);
    }
    return ::testing::AssertionFailure()
           << "monitors are " << Describe(Monitors()) << "; expected " << Describe(expected);
}

// X root coordinates start at the virtual screen's top-left corner.
std::wstring RootPoint(int x, int y) {
    // Asked for on each call because the corner moves with the layout. With three monitors it is
    // -1280,-900, so the Windows point -400,300 becomes "880 1200".
    RECT screen{};
    GetVirtualScreenRect(&screen);
    return std::to_wstring(x - screen.left) + L" " + std::to_wstring(y - screen.top);
}

void MovePointer(int x, int y) {
    Xdotool(L"mousemove " + RootPoint(x, y));
    // xdotool may return before the server has moved the pointer: wait until Wine sees it.
    POINT at{};
    // Gives up after about 4 seconds without reporting a failure; the caller's checks on the
    // result decide.
    for (int i = 0; i < 200 && (!GetCursorPos(&at) || at.x != x || at.y != y); ++i)
        PumpMessagesFor(20);
    // Lets the windows of this thread handle the mouse messages that follow the move.
    PumpMessagesFor(60);
}

// ---- the engine -------------------------------------------------------------------------------

using Reply = Testing::EngineReply;

// Runs a command as the host runs it while this thread pumps its windows' messages and does what
// the user does meanwhile.
Reply RunEngine(
    const std::wstring& command, const std::function<void()>& during = [] {}) {
    return Testing::RunEngineWhilePumping(command, during);
}

std::string Member(const std::string& json, const std::string& name) {
    return Testing::JsonMember(json, name);
}

std::string TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path that ends in a backslash, so the folder name is simply appended.
    return Utf16ToUtf8(FromWide(temp)) + "glimtak-multimon";
}

// Saves the engine's current picture as PNG and decodes the file back.
DecodedImage SaveAndDecode(const char* name) {
    const std::string folder = TempFolder();
    // The result is ignored because the call also fails when the folder exists from an earlier
    // save.
    CreateDirectoryW(ToWide(Utf8ToUtf16(folder)).c_str(), nullptr);
    const std::wstring path = ToWide(Utf8ToUtf16(folder + "\\" + name + ".png"));
    // Removes a file left by an earlier run, which could otherwise be decoded in place of the new
    // one.
    DeleteFileW(path.c_str());
    const Reply reply = RunEngine(L"--ui save --format 0 --dir \"" + ToWide(Utf8ToUtf16(folder)) +
                                  L"\" --template " + ToWide(Utf8ToUtf16(name)));
    EXPECT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "path"), folder + "\\" + name + ".png") << reply.text;
    // Decodes the path the engine reported, after the check above has compared it with the
    // expected one.
    DecodedImage decoded = DecodeImageFile(Member(reply.text, "path"));
    DeleteFileW(path.c_str());
    return decoded;
}

// ---- comparing pictures -----------------------------------------------------------------------

struct Rgb {
    int red, green, blue;
};

// Coordinates count from the top-left corner of the painted window, not of the screen, so callers
// subtract that corner first.
Rgb PatternRgb(int x, int y) {
    const Testing::PatternColor c = PatternAt(x, y);
    return {c.red, c.green, c.blue};
}

bool OnAMonitor(int x, int y, const std::vector<RECT>& monitors) {
    const POINT point{x, y};
    // PtInRect counts the left and top edges as inside and the right and bottom ones as outside,
    // so touching monitors share no pixel: x -1 is on the left monitor and x 0 on the primary.
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const RECT& r) { return PtInRect(&r, point) != FALSE; });
}

// Checks every pixel of a picture whose top-left shows the screen point origin; reports how
// many differ and the first of them.
::testing::AssertionResult PictureIs(const DecodedImage& picture, POINT origin, int width,
                                     int height, const std::function<Rgb(int, int)>& expected) {
    if (!picture.ok)
        return ::testing::AssertionFailure() << "the saved file did not decode";
    // The sizes must match before the loops run, because they index the picture by the expected
    // width and height.
    if (picture.width != width || picture.height != height) {
        return ::testing::AssertionFailure() << "saved " << picture.width << "x" << picture.height
                                             << ", painted " << width << "x" << height;
    }
    long long differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* got = picture.At(x, y);
            const Rgb want = expected(origin.x + x, origin.y + y);
            // The decoded bytes are in blue, green, red order, so index 2 is compared with red.
            // Alpha is not compared.
            if (got[2] != want.red || got[1] != want.green || got[0] != want.blue) {
                // Only the first difference builds a text. A wholly wrong full capture has over 6
                // million pixels, and formatting each would take very long.
                if (differing++ == 0) {
                    first = "screen " + std::to_string(origin.x + x) + "," +
                            std::to_string(origin.y + y) + " is " + std::to_string(got[2]) + "," +
                            std::to_string(got[1]) + "," + std::to_string(got[0]) + ", painted " +
                            std::to_string(want.red) + "," + std::to_string(want.green) + "," +
                            std::to_string(want.blue);
                }
            }
        }
    }
    if (differing > 0)
        return ::testing::AssertionFailure() << differing << " pixels differ; first: " << first;
    return ::testing::AssertionSuccess();
}

// ---- the cases --------------------------------------------------------------------------------

// A pattern window spans the whole virtual screen, gaps between monitors included: the screen
// shows the pattern where a monitor is and black elsewhere.
class MultiMonitor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Where no monitor is, the X server shows its root window, which holds whatever was
        // drawn there: a colour there must not reach a capture.
        RunLinux(L"Z:\\usr\\bin\\xsetroot -solid #405060");
        // Runs once, ahead of the first SetUp, so the cases share the same engine settings.
        RunEngine(
            L"--ui settings --mode 0 --delay 0 --cursor 0 --format 0 --quality 90 "
            L"--saveDir \"\" --template \"\"");
    }

    void SetUp() override {
        // A fatal failure in SetUp skips the test body, but TearDown still runs and tries to bring
        // the three monitors back for the next case.
        ASSERT_TRUE(SameMonitors(Monitors(), kThreeMonitorRects))
            << "the display is not the three-monitor layout: " << Describe(Monitors());
        // The virtual screen is the box around all monitors: x from -1280 to 1920 and y from -900
        // to 1080, which makes 3200x1980 with corners that no monitor covers.
        GetVirtualScreenRect(&screen_);
        ASSERT_EQ(screen_.left, -1280);
        ASSERT_EQ(screen_.top, -900);
        ASSERT_EQ(screen_.right, 1920);
        ASSERT_EQ(screen_.bottom, 1080);
        backdrop_ = std::make_unique<TestWindow>(screen_, true);
        // The window paints while this thread handles messages, so the pattern gets time to reach
        // the screen before a capture.
        PumpMessagesFor(300);
    }

    void TearDown() override {
        backdrop_.reset();
        // Repairs the layout when a case changed it, also if an assertion ended the case halfway.
        // The check spares the other cases a run of the script.
        if (!SameMonitors(Monitors(), kThreeMonitorRects)) {
            EXPECT_TRUE(SetLayout(kThreeMonitors, kThreeMonitorRects));
        }
        PumpMessagesFor(100);
    }

    // What the backdrop paints at a screen point of the three-monitor layout.
    std::function<Rgb(int, int)> Backdrop() const {
        // Copied into the function that is returned, so that function does not depend on the
        // fixture object.
        const RECT screen = screen_;
        return [screen](int x, int y) {
            // The pattern starts at the window's corner, so screen point 0,0 shows pattern point
            // 1280,900. Point -1000,-500 lies on no monitor and is expected black.
            return OnAMonitor(x, y, kThreeMonitorRects)
                       ? PatternRgb(x - screen.left, y - screen.top)
                       : Rgb{0, 0, 0};
        };
    }

    RECT screen_{};
    // Created in SetUp, once the screen size is known, and destroyed in TearDown, so each case
    // gets a fresh window.
    std::unique_ptr<TestWindow> backdrop_;
};

TEST_F(MultiMonitor, FullScreenCaptureIsThePaintedScreenWithBlackBetweenMonitors) {
    const Reply reply = RunEngine(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "width"), "3200");
    EXPECT_EQ(Member(reply.text, "height"), "1980");
    EXPECT_TRUE(PictureIs(SaveAndDecode("full"), {-1280, -900}, 3200, 1980, Backdrop()));
}

TEST_F(MultiMonitor, RegionDraggedAcrossMonitorBoundariesIsExact) {
    const struct {
        const char* name;
        POINT from;
        POINT to;
    } cases[] = {
        {"left monitor into the primary", {-400, 300}, {300, 700}},
        {"upper monitor down into the primary", {900, -300}, {1300, 200}},
        {"dragged up and left, from the primary onto the left monitor", {250, 800}, {-350, 500}},
    };
    for (const auto& c : cases) {
        // The function plays the user while the engine waits for a selection: it finds the
        // overlay, drags with the left button held and confirms if needed.
        const Reply reply = RunEngine(L"--ui capture --mode 2 --delay 0", [&] {
            HWND overlay = nullptr;
            // Looks for up to 5 seconds, pumping after each try. An overlay that exists but is
            // still hidden counts as not found, so dragging starts only once it can take input.
            for (int i = 0; i < 250 && overlay == nullptr; ++i, PumpMessagesFor(20)) {
                overlay = FindWindowW(kRegionOverlayClass, nullptr);
                if (overlay != nullptr && !IsWindowVisible(overlay))
                    overlay = nullptr;
            }
            // A failure leaves this function only; the test itself goes on to the check of the
            // reply.
            ASSERT_NE(overlay, nullptr) << c.name;
            PumpMessagesFor(300);
            MovePointer(c.from.x, c.from.y);
            Xdotool(L"mousedown 1");
            PumpMessagesFor(100);
            // Passing through the midpoint gives the overlay a movement while the button is down,
            // before the pointer reaches the end.
            MovePointer((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
            MovePointer(c.to.x, c.to.y);
            Xdotool(L"mouseup 1");
            // Where a released selection stays open for adjusting, Enter takes it as it is. A
            // taken selection hides the overlay at once (its window takes longer to go).
            for (int i = 0; i < 150 && IsWindowVisible(overlay); ++i)
                PumpMessagesFor(20);
            if (IsWindowVisible(overlay))
                Xdotool(L"key Return");
        });
        ASSERT_EQ(reply.code, 0) << c.name << ": " << reply.text;
        // The smaller coordinates give the top-left corner for any drag direction. Dragging from
        // 250,800 to -350,500 selects 600x300 at -350,500.
        const POINT origin{std::min(c.from.x, c.to.x), std::min(c.from.y, c.to.y)};
        // The plain difference means the end column is not part of the selection: -400 to 300 is
        // 700 columns.
        const int width = std::abs(c.to.x - c.from.x);
        const int height = std::abs(c.to.y - c.from.y);
        EXPECT_TRUE(PictureIs(SaveAndDecode("region"), origin, width, height, Backdrop()))
            << c.name;
    }
}

TEST_F(MultiMonitor, ActiveWindowOnTheLeftMonitorIsCapturedExactly) {
    const RECT frame = {-1100, 150, -500, 650};
    TestWindow active(frame, true);
    SetForegroundWindow(active.Get());
    // The capture takes whichever window is active, so the test waits up to 2 seconds for this one
    // to come to the front.
    for (int i = 0; i < 100 && GetForegroundWindow() != active.Get(); ++i)
        PumpMessagesFor(20);
    ASSERT_EQ(GetForegroundWindow(), active.Get());
    PumpMessagesFor(200);
    const Reply reply = RunEngine(L"--ui capture --mode 1 --delay 0");
    ASSERT_EQ(reply.code, 0) << reply.text;
    // The pattern is counted from the window's own corner here. A capture shifted by a pixel, or
    // one with backdrop along an edge, is therefore compared with different pattern points.
    EXPECT_TRUE(PictureIs(SaveAndDecode("active"), {frame.left, frame.top}, 600, 500,
                          [&](int x, int y) { return PatternRgb(x - frame.left, y - frame.top); }));
}

TEST_F(MultiMonitor, OverlayCoversTheVirtualScreenAndReadsOutWindowsCoordinates) {
    const struct {
        const char* name;
        POINT at;
    } cases[] = {
        {"left monitor", {-1000, 500}},
        {"upper monitor", {1000, -700}},
        {"primary", {1500, 900}},
    };
    for (const auto& c : cases) {
        PixelImage frozen;
        char message[256] = {};
        // The overlay works on a frozen picture, so the screen is captured before the overlay
        // exists and could appear in it.
        ASSERT_TRUE(CaptureVirtualScreen(&frozen, {message, sizeof(message)})) << message;
        RECT shownAt{};
        // SelectRegion keeps this thread busy until the selection ends, so a second thread acts as
        // the user. It owns no windows and can sleep where the other cases pump messages.
        std::thread user([&] {
            HWND overlay = nullptr;
            for (int i = 0; i < 250 && overlay == nullptr; ++i, Sleep(20)) {
                overlay = FindWindowW(kRegionOverlayClass, nullptr);
                if (overlay != nullptr && !IsWindowVisible(overlay))
                    overlay = nullptr;
            }
            if (overlay == nullptr)
                return;
            GetWindowRect(overlay, &shownAt);
            Sleep(200);
            Xdotool(L"mousemove " + RootPoint(c.at.x, c.at.y));
            POINT at{};
            for (int i = 0; i < 200 && (!GetCursorPos(&at) || at.x != c.at.x || at.y != c.at.y);
                 ++i)
                Sleep(20);
            Sleep(300);
            // Escape cancels the selection, which is why SelectRegion is expected to return false.
            Xdotool(L"key Escape");
            for (int i = 0; i < 250 && IsWindow(overlay); ++i)
                Sleep(20);
            // If the overlay is still there after 5 seconds, closing it keeps SelectRegion from
            // holding up the test run.
            if (IsWindow(overlay))
                PostMessageW(overlay, WM_CLOSE, 0, 0);
        });
        RegionOverlay overlay;
        RegionResult result;
        EXPECT_FALSE(SelectRegion(overlay, nullptr, frozen, screen_, &result)) << c.name;
        // The thread writes shownAt and uses locals of this round by reference, so it must have
        // ended before they are read or go out of scope.
        user.join();
        EXPECT_TRUE(EqualRect(&shownAt, &screen_))
            << c.name << ": the overlay is at " << Describe({shownAt});
        // The readout shows Windows coordinates, but the pattern counts from the backdrop's
        // corner: -1000,500 is pattern point 280,1400.
        const Rgb colour = PatternRgb(c.at.x - screen_.left, c.at.y - screen_.top);
        char expected[128];
        std::snprintf(expected, sizeof(expected), "X:%d  Y:%d  RGB(%d,%d,%d)",
                      static_cast<int>(c.at.x), static_cast<int>(c.at.y), colour.red, colour.green,
                      colour.blue);
        // Only the beginning is compared, so the readout may carry more text after the colour.
        EXPECT_EQ(std::string(overlay.readout).substr(0, std::string(expected).size()), expected)
            << c.name;
        overlay.Release();
        PumpMessagesFor(100);
    }
}

TEST_F(MultiMonitor, MonitorAddedWhileRunningIsInTheNextCapture) {
    // Captures once with three monitors, so the second capture shows that no size is kept from the
    // first.
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    // Placed at +3200+900 in X root pixels, which is 1920,0 after subtracting the primary's
    // 1280,900. The virtual screen grows to 4224 wide and keeps its height.
    const RECT added = {1920, 0, 2944, 768};
    std::vector<RECT> four = kThreeMonitorRects;
    four.push_back(added);
    ASSERT_TRUE(SetLayout(std::wstring(kThreeMonitors) + L" 1024x768+3200+900", four));
    // The backdrop was sized for the old virtual screen and ends at x 1920, so the new monitor
    // needs a window of its own.
    TestWindow onTheNewMonitor(added, false, RGB(250, 140, 20));
    PumpMessagesFor(300);

    const Reply reply = RunEngine(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(reply.code, 0) << reply.text;
    const RECT screen = screen_;
    EXPECT_TRUE(PictureIs(SaveAndDecode("added"), {-1280, -900}, 4224, 1980, [&](int x, int y) {
        const POINT point{x, y};
        if (PtInRect(&added, point))
            return Rgb{250, 140, 20};
        // Also asks for the old virtual screen, since the backdrop reaches no further than that.
        if (OnAMonitor(x, y, kThreeMonitorRects) && PtInRect(&screen, point))
            return PatternRgb(x - screen.left, y - screen.top);
        return Rgb{0, 0, 0};
    }));
}

// ---- where the main window opens --------------------------------------------------------------

// Saves the geometry of a main-window-like window at rect, as closing the main window does.
void SavePlacementOf(const RECT& rect) {
    // The object lives only in this function, so a HostApp made later can learn the rectangle only
    // from what was stored outside it.
    WebView2ToolHost::HostApp app;
    app.window = CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"placement",
                                 WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                 rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.window, nullptr);
    ShowWindow(app.window, SW_SHOWNOACTIVATE);
    PumpMessagesFor(100);
    // Has to come before DestroyWindow, while the handle still names a window with a position to
    // save.
    WebView2ToolHost::SaveWindowGeometry(app);
    DestroyWindow(app.window);
    PumpMessagesFor(50);
}

// True when rect lies wholly inside the work area of one monitor.
::testing::AssertionResult WhollyOnOneMonitor(const RECT& rect) {
    for (const RECT& monitor : Monitors()) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // A monitor's own top-left corner lies inside it, so MonitorFromPoint finds exactly this
        // monitor and the work area belongs to it.
        const POINT corner{monitor.left, monitor.top};
        GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTONULL), &info);
        RECT inside{};
        IntersectRect(&inside, &rect, &info.rcWork);
        // The intersection equals the rectangle only when nothing sticks out. A window across two
        // monitors is cut on both and so fails, even if all of it is visible.
        if (EqualRect(&inside, &rect))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << Describe({rect}) << "is not wholly on any of " << Describe(Monitors());
}

TEST_F(MultiMonitor, SavedPositionOnARemovedMonitorReopensWhollyOnARemainingOne) {
    const struct {
        const char* name;
        RECT saved;
        const wchar_t* layout;  // the display without the monitor the window was on
        std::vector<RECT> remaining;
    } cases[] = {
        {"wholly on the left monitor, which is removed",
         {-1100, 200, -100, 900},
         L"1920x1080+1280+900 1600x900+1600+0",
         {{0, 0, 1920, 1080}, kUpperMonitor}},
        {"mostly on the left monitor, partly on the primary; the left one is removed",
         {-900, 200, 200, 900},
         L"1920x1080+1280+900 1600x900+1600+0",
         {{0, 0, 1920, 1080}, kUpperMonitor}},
        {"on the upper monitor, which is removed",
         {500, -800, 1400, -150},
         L"1920x1080+1280+900 1280x1024+0+900",
         {{0, 0, 1920, 1080}, kLeftMonitor}},
    };
    for (const auto& c : cases) {
        // Clears what the previous round stored, so each round reads back only its own rectangle.
        RegDeleteTreeW(HKEY_CURRENT_USER, WebView2ToolHost::HostRegistryKey().c_str());
        SavePlacementOf(c.saved);
        WebView2ToolHost::HostApp before;
        const RECT kept = WebView2ToolHost::InitialWindowRect(before);
        // Shows first that the position is kept while its monitor exists, so a move seen later
        // comes from the removal.
        EXPECT_TRUE(EqualRect(&kept, &c.saved))
            << c.name << ": with the monitor present the window reopens at " << Describe({kept});

        ASSERT_TRUE(SetLayout(c.layout, c.remaining)) << c.name;
        WebView2ToolHost::HostApp after;
        const RECT reopened = WebView2ToolHost::InitialWindowRect(after);
        EXPECT_TRUE(WhollyOnOneMonitor(reopened)) << c.name;
        // The window may be moved but not resized. The largest saved size is 1100x700, which is
        // smaller than any of the monitors that remain.
        EXPECT_EQ(reopened.right - reopened.left, c.saved.right - c.saved.left) << c.name;
        EXPECT_EQ(reopened.bottom - reopened.top, c.saved.bottom - c.saved.top) << c.name;
        // The next round saves a position on a monitor that was just removed, so all three must be
        // back before it starts.
        ASSERT_TRUE(SetLayout(kThreeMonitors, kThreeMonitorRects));
    }
    // Leaves no stored position behind for whatever uses the same key next.
    RegDeleteTreeW(HKEY_CURRENT_USER, WebView2ToolHost::HostRegistryKey().c_str());
}

}  // namespace
}  // namespace Glimtak
