// Window preferences with real windows and the real registry: what is saved from a window, and
// where the next start puts it. The key is this test program's own (Software\Vandrel\<exe name>).

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "common/scoped_win.h"
#include "host/tool_names_win.h"
#include "host/window_placement_win.h"
#include "tests/support/test_window_win.h"

namespace {

using namespace WebView2ToolHost;
using Glimtak::Testing::PumpMessagesFor;

// Checks how a window's rectangle, maximized state, memory switches and zoom reach the registry,
// and what rectangle the next start makes of them. Values get there through the host's own
// functions or straight through Store; StoredValue reads them back, giving nullopt for an absent
// one so that "not written" differs from zero. A fresh HostApp passed to InitialWindowRect plays
// the next start. The registry key is shared by all the tests, so the fixture deletes it before
// and after each one.
std::optional<DWORD> StoredValue(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    Glimtak::ScopedRegistryKey owner(key);
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    // The size goes in as the buffer's four bytes, so a longer value fails here and reads as
    // nullopt.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Creates the key when needed, since SetUp has deleted it. A failed assertion leaves only this
// helper, not the calling test.
void Store(const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    Glimtak::ScopedRegistryKey owner(key);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

RECT WorkArea() {
    RECT area{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The point (0, 0) is on the primary monitor, whose work area leaves out the taskbar.
    const POINT origin{0, 0};
    GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
    area = info.rcWork;
    return area;
}

// A resizable frameless window like the main window.
HWND MakeWindow(const RECT& rect) {
    // STATIC is a system class, so nothing has to be registered. Without WS_VISIBLE the window
    // stays hidden until a test shows it.
    return CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"placement",
                           WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                           nullptr, nullptr, nullptr);
}

class WindowPlacement : public ::testing::Test {
protected:
    // Clears what an interrupted earlier run may have left behind.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, HostRegistryKey().c_str()); }
    void TearDown() override {
        if (app_.window != nullptr)
            DestroyWindow(app_.window);
        RegDeleteTreeW(HKEY_CURRENT_USER, HostRegistryKey().c_str());
    }

    HostApp app_;
};

TEST_F(WindowPlacement, WithoutSavedValuesTheDefaultSizeIsCentred) {
    const RECT rect = InitialWindowRect(app_);
    // Centred on the whole screen, not the work area: 1920 x 1080 gives left 520 and top 210.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - 880) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - 660) / 2;
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, left + 880);
    EXPECT_EQ(rect.bottom, top + 660);
    // Switches that were never stored count as on.
    EXPECT_TRUE(app_.saveSize);
    EXPECT_TRUE(app_.savePos);
    EXPECT_FALSE(app_.startMaximized);
}

TEST_F(WindowPlacement, ARestoredWindowIsKeptAndReopensThere) {
    app_.window = MakeWindow({100, 120, 1100, 820});
    ASSERT_NE(app_.window, nullptr);
    ShowWindow(app_.window, SW_SHOWNOACTIVATE);
    PumpMessagesFor(100);
    SaveWindowGeometry(app_);
    // Kept as position and size, not as edges: 1100 - 100 is stored as width 1000, and 820 - 120
    // as height 700.
    EXPECT_EQ(StoredValue(L"WinX"), 100u);
    EXPECT_EQ(StoredValue(L"WinY"), 120u);
    EXPECT_EQ(StoredValue(L"WinW"), 1000u);
    EXPECT_EQ(StoredValue(L"WinH"), 700u);
    EXPECT_EQ(StoredValue(L"WinMax"), 0u);

    HostApp next;
    const RECT rect = InitialWindowRect(next);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 120);
    EXPECT_EQ(rect.right, 1100);
    EXPECT_EQ(rect.bottom, 820);
    EXPECT_FALSE(next.startMaximized);
}

TEST_F(WindowPlacement, MaximizedThenMinimizedStillReopensMaximized) {
    app_.window = MakeWindow({200, 150, 1100, 850});
    ASSERT_NE(app_.window, nullptr);
    ShowWindow(app_.window, SW_SHOW);
    // The order matters: Windows no longer reports a minimized window as maximized, and only its
    // placement remembers that it will restore to that state.
    ShowWindow(app_.window, SW_MAXIMIZE);
    PumpMessagesFor(100);
    ShowWindow(app_.window, SW_MINIMIZE);
    PumpMessagesFor(100);
    ASSERT_TRUE(IsIconic(app_.window));
    SaveWindowGeometry(app_);
    EXPECT_EQ(StoredValue(L"WinMax"), 1u);
    // The restored rectangle is what must be saved, 200 to 1100 giving 900, not the maximized or
    // minimized one.
    EXPECT_EQ(StoredValue(L"WinX"), 200u);
    EXPECT_EQ(StoredValue(L"WinW"), 900u);
    EXPECT_EQ(StoredValue(L"WinH"), 700u);

    HostApp next;
    const RECT rect = InitialWindowRect(next);
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.right, 1100);
    EXPECT_TRUE(next.startMaximized);
}

TEST_F(WindowPlacement, SavedGeometryIsFittedOntoTheNearestMonitor) {
    // The expected rectangles are worked out from the real work area, so the cases hold on any
    // screen size.
    const RECT area = WorkArea();
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    // Coordinates are stored as DWORD, so -30000 is kept as 4294937296 and must be read back as
    // signed. With a work area of 1920 x 1040 at (0, 0), a 1000 x 700 window off every monitor is
    // centred at (460, 170). One at (1840, 1000) stays put, because 80 x 40 of it is still inside.
    // A saved 300 x 200 gives way to 880 x 660, centred at (520, 190), and its saved position is
    // dropped too.
    const struct {
        const char* name;
        DWORD x, y, width, height;
        RECT expected;
    } cases[] = {
        {"larger than the work area", 10, 10, static_cast<DWORD>(areaWidth + 500),
         static_cast<DWORD>(areaHeight + 300), area},
        {"off every monitor", 30000, 20000, 1000, 700,
         {area.left + (areaWidth - 1000) / 2, area.top + (areaHeight - 700) / 2,
          area.left + (areaWidth - 1000) / 2 + 1000, area.top + (areaHeight - 700) / 2 + 700}},
        {"negative, off every monitor", static_cast<DWORD>(-30000), static_cast<DWORD>(-20000), 1000,
         700,
         {area.left + (areaWidth - 1000) / 2, area.top + (areaHeight - 700) / 2,
          area.left + (areaWidth - 1000) / 2 + 1000, area.top + (areaHeight - 700) / 2 + 700}},
        {"keeps 80 x 40 inside", static_cast<DWORD>(area.right - 80),
         static_cast<DWORD>(area.bottom - 40), 1000, 700,
         {area.right - 80, area.bottom - 40, area.right + 920, area.bottom + 660}},
        {"below the smallest size", 100, 100, 300, 200,
         {area.left + (areaWidth - 880) / 2, area.top + (areaHeight - 660) / 2,
          area.left + (areaWidth - 880) / 2 + 880, area.top + (areaHeight - 660) / 2 + 660}},
    };
    // Each case overwrites all four values, so the key need not be cleared in between. The
    // switches are absent and therefore on.
    for (const auto& c : cases) {
        Store(L"WinX", c.x);
        Store(L"WinY", c.y);
        Store(L"WinW", c.width);
        Store(L"WinH", c.height);
        HostApp next;
        const RECT rect = InitialWindowRect(next);
        EXPECT_TRUE(EqualRect(&rect, &c.expected))
            << c.name << ": " << rect.left << "," << rect.top << "," << rect.right << ","
            << rect.bottom;
    }
}

TEST_F(WindowPlacement, SwitchesDecideWhatIsSavedAndUsed) {
    // The first member is the size switch and the second the position switch.
    StoreSwitches({true, false});
    EXPECT_EQ(StoredValue(L"SaveWinSize"), 1u);
    EXPECT_EQ(StoredValue(L"SaveWinPos"), 0u);
    const PlacementSwitches loaded = LoadSwitches();
    EXPECT_TRUE(loaded.saveSize);
    EXPECT_FALSE(loaded.savePos);

    // Position memory off: the position is not written, and the saved size opens centred.
    app_.window = MakeWindow({100, 120, 1100, 820});
    ASSERT_NE(app_.window, nullptr);
    app_.saveSize = true;
    app_.savePos = false;
    // The window was never shown; its size is saved all the same.
    SaveWindowGeometry(app_);
    EXPECT_FALSE(StoredValue(L"WinX").has_value());
    EXPECT_EQ(StoredValue(L"WinW"), 1000u);
    HostApp next;
    const RECT rect = InitialWindowRect(next);
    // InitialWindowRect also loads the stored switches into the HostApp it is given.
    EXPECT_FALSE(next.savePos);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - 1000) / 2;
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.right - rect.left, 1000);
    EXPECT_EQ(rect.bottom - rect.top, 700);

    // Both off: nothing is written at all.
    RegDeleteTreeW(HKEY_CURRENT_USER, HostRegistryKey().c_str());
    app_.saveSize = false;
    SaveWindowGeometry(app_);
    EXPECT_FALSE(StoredValue(L"WinW").has_value());

    // A switch value that is not a four-byte REG_DWORD leaves the switch on.
    Store(L"SaveWinSize", 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, HostRegistryKey().c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t zero[] = L"0";
    // The size includes the terminator, so this text is four bytes long like a DWORD and differs
    // in type.
    RegSetValueExW(key, L"SaveWinPos", 0, REG_SZ, reinterpret_cast<const BYTE*>(zero), sizeof zero);
    RegCloseKey(key);
    const PlacementSwitches mixed = LoadSwitches();
    EXPECT_FALSE(mixed.saveSize);
    EXPECT_TRUE(mixed.savePos);
}

TEST_F(WindowPlacement, ZoomIsStoredAsPermille) {
    // The factor times 1000, rounded and held between 250 and 5000: 0.2 gives 200 and is raised to
    // 250, 7.5 gives 7500 and is lowered to 5000, and 0.6666 gives 666.6, which rounds up to 667.
    const struct {
        double factor;
        DWORD permille;
    } cases[] = {{1.0, 1000}, {1.25, 1250}, {0.2, 250}, {7.5, 5000}, {0.6666, 667}};
    for (const auto& c : cases) {
        SaveZoom(app_, c.factor);
        EXPECT_EQ(StoredValue(L"ZoomPermille"), c.permille) << c.factor;
    }
}

}  // namespace
