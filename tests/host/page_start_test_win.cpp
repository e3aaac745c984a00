// Glimtak.exe under Wine with the stand-in browser runtime: the page's first frame reveals the
// window and ends the splash, the window never shows a white frame, and the page's site on disk
// is written once and afterwards only where its bytes differ.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/scoped_win.h"
#include "host/host_messages.h"
#include "tests/host/launch_win.h"
#include "tests/support/files_and_input_win.h"

namespace {

using Glimtak::Testing::LastWriteTime;
using Glimtak::Testing::SameFileTime;
using Glimtak::Testing::SetOldWriteTime;

using GlimtakTest::Child;
using namespace WebView2ToolHost;

constexpr COLORREF kThemeColor = RGB(0x14, 0x15, 0x18);

std::wstring MainClass(const std::wstring& tool) {
    return L"Orvane.WebView2ToolHost." + tool;
}

std::wstring LocalAppData() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// The source tree's web folder as Wine sees it.
std::wstring SourceWebFolder() {
    std::wstring path = L"Z:" GLIMTAK_SOURCE_WEB_DIR;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid());
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// Pixels of a screen rectangle, 0x00RRGGBB each.
std::vector<DWORD> CaptureScreen(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<DWORD> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        SelectObject(memory, old);
        const auto* data = static_cast<const DWORD*>(bits);
        pixels.assign(data, data + static_cast<size_t>(width) * height);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

double WhiteShare(const std::vector<DWORD>& pixels) {
    if (pixels.empty())
        return 0;
    size_t white = 0;
    for (const DWORD pixel : pixels)
        if ((pixel & 0xFF) >= 0xF0 && ((pixel >> 8) & 0xFF) >= 0xF0 && (pixel >> 16) >= 0xF0)
            ++white;
    return static_cast<double>(white) / pixels.size();
}

bool IsThemeColor(DWORD pixel) {
    const int r = static_cast<int>(pixel >> 16);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - GetRValue(kThemeColor)) <= 3 && std::abs(g - GetGValue(kThemeColor)) <= 3 &&
           std::abs(b - GetBValue(kThemeColor)) <= 3;
}

// Starts the copy, waits for its revealed window and ends it with the tray's quit message.
void StartShowAndQuit(const std::wstring& exe, const std::wstring& tool) {
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());
    const HWND main = GlimtakTest::WaitForWindow(child.id, MainClass(tool).c_str(), 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(GlimtakTest::WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, 30000));
    PostMessageW(main, WM_HOST_QUIT, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}

TEST(PageStart, FirstFrameRevealsTheWindowInTheThemeColourAndEndsTheSplash) {
    const std::wstring tool = L"PageStart";
    const std::wstring exe = GlimtakTest::PrepareToolCopyWithStandin(tool);
    const ULONGLONG started = GetTickCount64();
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());

    HWND main = nullptr;
    HWND splash = nullptr;
    ULONGLONG revealedAfter = 0;
    bool splashAtReveal = true;
    std::vector<std::vector<DWORD>> frames;
    // Watches the start closely: the moment of the reveal and what the window shows from then on.
    GlimtakTest::WaitUntil(
        [&] {
            if (main == nullptr)
                main = GlimtakTest::TopWindowsOf(child.id, MainClass(tool).c_str()).empty()
                           ? nullptr
                           : GlimtakTest::TopWindowsOf(child.id, MainClass(tool).c_str())[0];
            if (splash == nullptr) {
                const auto splashes =
                    GlimtakTest::TopWindowsOf(child.id, (MainClass(tool) + L".Splash").c_str());
                if (!splashes.empty())
                    splash = splashes[0];
            }
            if (main == nullptr || !IsWindowVisible(main))
                return false;
            if (revealedAfter == 0) {
                revealedAfter = GetTickCount64() - started;
                splashAtReveal = splash != nullptr && IsWindow(splash);
            }
            RECT rect{};
            GetWindowRect(main, &rect);
            frames.push_back(CaptureScreen(rect));
            return GetTickCount64() - started >= revealedAfter + 1500;
        },
        30000);

    ASSERT_NE(main, nullptr);
    ASSERT_NE(revealedAfter, 0u) << "the window was never revealed";
    EXPECT_NE(splash, nullptr) << "the splash covers the start";
    EXPECT_FALSE(splashAtReveal) << "the splash is gone when the window shows";
    // No bound on the time: on a slow machine the fallback timer may win the race. What the
    // window shows from its reveal on is checked instead.
    RecordProperty("revealed_after_ms", static_cast<int>(revealedAfter));
    ASSERT_FALSE(frames.empty());
    size_t painted = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Right after the window is mapped the display may not have drawn it yet: the screen
        // behind it is plain black there.
        if (std::all_of(frames[i].begin(), frames[i].end(), [](DWORD p) { return p == 0; }))
            continue;
        ++painted;
        EXPECT_LT(WhiteShare(frames[i]), 0.05) << "capture " << i << " after the reveal";
        // Inside the web view, not in the 6-pixel band the host paints itself: left of the
        // title bar's icon and below it, only the page's background.
        constexpr int kBand = 6;
        RECT rect{};
        GetWindowRect(main, &rect);
        const int width = rect.right - rect.left;
        const DWORD sample = frames[i][static_cast<size_t>(200) * width + kBand + 4];
        // A busy display may have drawn the window only in part: an untouched spot is still the
        // black screen behind it, which no theme colour is.
        if (sample == 0)
            continue;
        EXPECT_TRUE(IsThemeColor(sample)) << "capture " << i << std::hex << " shows " << sample;
    }

    EXPECT_GT(painted, frames.size() / 2);

    PostMessageW(main, WM_HOST_QUIT, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}

TEST(PageStart, SiteIsWrittenOnceThenOnlyWhereItsBytesDiffer) {
    const std::wstring tool = L"PageSite";
    const std::wstring exe = GlimtakTest::PrepareToolCopyWithStandin(tool);
    const std::wstring site = LocalAppData() + L"\\" + tool + L"\\web";
    for (const wchar_t* name : {L"index.html", L"app.js", L"app.css"})
        DeleteFileW((site + L"\\" + name).c_str());

    StartShowAndQuit(exe, tool);
    if (HasFatalFailure())
        return;

    const std::string index = GlimtakTest::ReadWholeFile(site + L"\\index.html");
    ASSERT_GE(index.size(), 3u);
    EXPECT_EQ(index.substr(0, 3), "\xEF\xBB\xBF") << "the byte-order mark is written back";
    EXPECT_NE(index.find("<img src=\"data:image/x-icon;base64,AAABAA"), std::string::npos);
    EXPECT_EQ(index.find("{{APP_ICON}}"), std::string::npos);
    EXPECT_NE(index.find("<title>Glimtak \xC2\xB7 \xE6\x88\xAA\xE5\x9B\xBE</title>"),
              std::string::npos);
    const std::string script = GlimtakTest::ReadWholeFile(SourceWebFolder() + L"\\app.js");
    const std::string styles = GlimtakTest::ReadWholeFile(SourceWebFolder() + L"\\app.css");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(GlimtakTest::ReadWholeFile(site + L"\\app.js"), script);
    EXPECT_EQ(GlimtakTest::ReadWholeFile(site + L"\\app.css"), styles);

    // An unchanged site is not written again; a file that differs is replaced.
    for (const wchar_t* name : {L"index.html", L"app.js"}) {
        ASSERT_TRUE(SetOldWriteTime(site + L"\\" + name));
        if (HasFatalFailure())
            return;
    }
    WriteBytes(site + L"\\app.css", "body{background:white}");
    ASSERT_TRUE(SetOldWriteTime(site + L"\\app.css"));
    const FILETIME oldIndex = LastWriteTime(site + L"\\index.html");
    const FILETIME oldScript = LastWriteTime(site + L"\\app.js");
    const FILETIME oldStyles = LastWriteTime(site + L"\\app.css");

    StartShowAndQuit(exe, tool);
    EXPECT_TRUE(SameFileTime(LastWriteTime(site + L"\\index.html"), oldIndex));
    EXPECT_TRUE(SameFileTime(LastWriteTime(site + L"\\app.js"), oldScript));
    EXPECT_FALSE(SameFileTime(LastWriteTime(site + L"\\app.css"), oldStyles));
    EXPECT_EQ(GlimtakTest::ReadWholeFile(site + L"\\app.css"), styles);
    EXPECT_EQ(GlimtakTest::ReadWholeFile(site + L"\\index.html"), index);
}

}  // namespace

namespace {

HWND ViewWindow(HWND main) {
    return FindWindowExW(main, nullptr, L"Glimtak.WebView2Standin.View", nullptr);
}

}  // namespace

// A maximized window overhangs its monitor by the frame's thickness; the page keeps to the work
// area, so its edges and its window buttons stay on the screen.
TEST(PageStart, AMaximizedWindowKeepsThePageWithinTheWorkArea) {
    const std::wstring tool = L"PageMaximized";
    const std::wstring exe = GlimtakTest::PrepareToolCopyWithStandin(tool);
    Child child = GlimtakTest::Launch(exe, L"");
    ASSERT_TRUE(child.process.IsValid());
    const HWND main = GlimtakTest::WaitForWindow(child.id, MainClass(tool).c_str(), 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(GlimtakTest::WaitUntil(
        [&] { return IsWindowVisible(main) != FALSE && ViewWindow(main) != nullptr; }, 30000));
    ShowWindow(main, SW_MAXIMIZE);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT view{};
    const bool kept = GlimtakTest::WaitUntil(
        [&] {
            GetWindowRect(ViewWindow(main), &view);
            return IsZoomed(main) && EqualRect(&view, &monitor.rcWork) != FALSE;
        },
        15000);
    RECT window{};
    GetWindowRect(main, &window);
    EXPECT_TRUE(kept) << "page " << view.left << "," << view.top << "," << view.right << ","
                      << view.bottom << " work area " << monitor.rcWork.left << ","
                      << monitor.rcWork.top << "," << monitor.rcWork.right << ","
                      << monitor.rcWork.bottom << " window " << window.left << "," << window.top
                      << "," << window.right << "," << window.bottom;
    PostMessageW(main, WM_HOST_QUIT, 0, 0);
    EXPECT_EQ(GlimtakTest::WaitForExit(child, 20000), std::optional<DWORD>(0));
}
