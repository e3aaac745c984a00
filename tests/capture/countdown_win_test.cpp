// The delay countdown window, found and inspected with Win32 calls while it runs.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "engine/countdown.h"
#include "common/host_hooks_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

HWND FindCountdownWindow() {
    return FindWindowW(L"OrvaneSnapDelayWnd", L"截图倒计时");
}

// The owner window lives on this thread, which must keep pumping its messages as a host's
// user-interface thread does: the countdown thread sends it activation messages.
using Testing::PumpMessagesFor;

template <typename Future>
bool PumpUntilReady(Future& future, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return true;
        PumpMessagesFor(20);
    }
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

COLORREF PixelOnScreen(int x, int y) {
    const HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

TEST(Countdown, NothingToWaitForShowsNoWindow) {
    EXPECT_TRUE(ShowCountdown(0));
    EXPECT_TRUE(ShowCountdown(-5));
    EXPECT_EQ(FindWindowW(L"OrvaneSnapDelayWnd", nullptr), nullptr);
}

TEST(Countdown, CountsDownInTheWorkAreaCentreOwnedByTheHostWindow) {
    const HWND owner = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    WebView2ToolHost::HostMainWindow.store(owner);
    const auto start = std::chrono::steady_clock::now();
    auto countdown = std::async(std::launch::async, [] { return ShowCountdown(2); });

    HWND window = nullptr;
    for (int i = 0; i < 200 && window == nullptr; ++i, PumpMessagesFor(10))
        window = FindCountdownWindow();
    ASSERT_NE(window, nullptr);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, work.left + (work.right - work.left - 200) / 2);
    EXPECT_EQ(frame.top, work.top + (work.bottom - work.top - 150) / 2);
    EXPECT_EQ(frame.right - frame.left, 200);
    EXPECT_EQ(frame.bottom - frame.top, 150);
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    PumpMessagesFor(300);
    // The corner shows the plain background colour.
    EXPECT_EQ(PixelOnScreen(frame.left + 3, frame.top + 3), RGB(28, 30, 34));

    ASSERT_TRUE(PumpUntilReady(countdown, 20000));
    EXPECT_TRUE(countdown.get());
    // Two ticks of one second each: it waited for them, not less.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_FALSE(IsWindow(window));
    WebView2ToolHost::HostMainWindow.store(nullptr);
    DestroyWindow(owner);
}

TEST(Countdown, ClosingTheWindowEndsTheWait) {
    auto countdown = std::async(std::launch::async, [] { return ShowCountdown(60); });
    HWND window = nullptr;
    for (int i = 0; i < 200 && window == nullptr; ++i, PumpMessagesFor(10))
        window = FindCountdownWindow();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntilReady(countdown, 20000));
    EXPECT_TRUE(countdown.get());
}

}  // namespace
}  // namespace Glimtak
