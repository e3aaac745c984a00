// The whole capture job through RunUiCommand under Wine: captures of windows these tests make,
// the host window around captures, the preview, saving, copying and the output folder.
// The cases share one engine, as a running program does.

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "common/executable_path_win.h"
#include "common/host_hooks_win.h"
#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/capture_win.h"
#include "imaging/pixel_image_pool.h"
#include "engine/engine_paths.h"
#include "engine/hotkey_settings.h"
#include "engine/settings_store.h"
#include "engine/preview_size.h"
#include "engine/run_ui_command.h"
#include "imaging/region_overlay.h"
#include "imaging/screen_capture.h"
#include "tests/support/engine_worker_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/overlay_bar_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using Testing::DecodedImage;
using Testing::DecodeImageFile;
using Testing::PatternAt;
using Testing::PumpMessagesFor;
using Testing::TestWindow;

using Reply = Testing::EngineReply;

Reply RunOnThisThread(const std::wstring& command) {
    return Testing::RunUiCommandHere(command);
}

template <typename During>
Reply RunWhilePumping(const std::wstring& command, During during) {
    return Testing::RunEngineWhilePumping(command, during);
}

Reply RunEngine(const std::wstring& command) {
    return Testing::RunEngineWhilePumping(command);
}

std::string Member(const std::string& json, const std::string& name) {
    return Testing::JsonMember(json, name);
}

void SendKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

void SendButton(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
}

HWND WaitForOverlay() {
    for (int i = 0; i < 250; ++i, PumpMessagesFor(20)) {
        const HWND overlay = FindWindowW(kRegionOverlayClass, nullptr);
        if (overlay != nullptr && IsWindowVisible(overlay))
            return overlay;
    }
    return nullptr;
}

void HoldKey(WORD key, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

void Click(POINT at) {
    SetCursorPos(at.x, at.y);
    PumpMessagesFor(60);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    PumpMessagesFor(60);
    SendButton(MOUSEEVENTF_LEFTUP);
    PumpMessagesFor(60);
}

// Waits for the overlay and drags a selection over it with real input, in screen coordinates;
// the selection then waits on the overlay to be adjusted and taken.
void DragOnOverlay(POINT from, POINT to) {
    ASSERT_NE(WaitForOverlay(), nullptr);
    PumpMessagesFor(300);
    SetCursorPos(from.x, from.y);
    PumpMessagesFor(60);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    PumpMessagesFor(60);
    SetCursorPos((from.x + to.x) / 2, (from.y + to.y) / 2);
    PumpMessagesFor(60);
    SetCursorPos(to.x, to.y);
    PumpMessagesFor(60);
    SendButton(MOUSEEVENTF_LEFTUP);
    PumpMessagesFor(60);
}

POINT BarButtonOf(const RECT& selection, BarButton button) {
    RECT screen{};
    GetVirtualScreenRect(&screen);
    return Testing::OverlayBarButtonCenter(screen, selection, button);
}

std::string TempFolder(const char* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return Utf16ToUtf8(FromWide(temp)) + name;
}

void DeleteFolder(const std::string& folder) {
    const std::wstring wide = ToWide(Utf8ToUtf16(folder));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((wide + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(wide.c_str());
}

// The shell shows an opened folder in a window of its own process, titled with the folder's
// name, which would stay on the display and take the foreground from later tests. Waits for it
// (the shell can be slow to come up), closes it and waits until it is gone; false when no such
// window appeared.
bool CloseShellFolderWindow(const std::wstring& title) {
    HWND folder = nullptr;
    for (int i = 0; i < 600 && folder == nullptr; ++i, PumpMessagesFor(50))
        folder = FindWindowW(L"ExplorerWClass", title.c_str());
    if (folder == nullptr)
        return false;
    PostMessageW(folder, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && IsWindow(folder); ++i)
        PumpMessagesFor(50);
    return true;
}

class CaptureJob : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RunEngine(
            L"--ui settings --mode 2 --delay 0 --cursor 0 --format 0 --quality 90 --saveDir \"\" "
            L"--template \"\"");
    }
    void SetUp() override {
        host = std::make_unique<TestWindow>(RECT{1500, 900, 1600, 1000}, false, RGB(10, 200, 10));
        WebView2ToolHost::HostMainWindow.store(host->Get());
        pattern = std::make_unique<TestWindow>(RECT{100, 120, 420, 360}, true);
        PumpMessagesFor(300);
    }
    void TearDown() override {
        WebView2ToolHost::HostMainWindow.store(nullptr);
        pattern.reset();
        host.reset();
    }

    // Pixel (x, y) of the current capture, checked against the pattern window's client pixel.
    static void ExpectPattern(const PixelImage& image, int imageX, int imageY, int clientX,
                              int clientY) {
        const Testing::PatternColor want = PatternAt(clientX, clientY);
        const std::uint8_t* got = image.PixelAddress(imageX, imageY);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got[2], want.red) << imageX << "," << imageY;
        EXPECT_EQ(got[1], want.green) << imageX << "," << imageY;
        EXPECT_EQ(got[0], want.blue) << imageX << "," << imageY;
    }

    std::unique_ptr<TestWindow> host;
    std::unique_ptr<TestWindow> pattern;
};

TEST_F(CaptureJob, FullScreenCaptureKeepsTheScreenAndWritesThePreview) {
    bool hiddenDuringCountdown = false;
    const Reply reply = RunWhilePumping(L"--ui capture --mode 0 --delay 1", [&] {
        for (int i = 0; i < 100 && !hiddenDuringCountdown; ++i, PumpMessagesFor(10))
            hiddenDuringCountdown = !IsWindowVisible(host->Get());
    });
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_TRUE(hiddenDuringCountdown);
    EXPECT_TRUE(IsWindowVisible(host->Get()));

    RECT screen{};
    GetVirtualScreenRect(&screen);
    EXPECT_EQ(Member(reply.text, "has"), "true");
    EXPECT_EQ(Member(reply.text, "width"), std::to_string(screen.right - screen.left));
    EXPECT_EQ(Member(reply.text, "height"), std::to_string(screen.bottom - screen.top));
    {
        const std::lock_guard guard(Engine().imageLock);
        const PixelImage& image = CurrentImage();
        for (const POINT p : {POINT{0, 0}, POINT{319, 239}, POINT{150, 77}})
            ExpectPattern(image, 100 + p.x - screen.left, 120 + p.y - screen.top, p.x, p.y);
    }
    // The preview is the capture itself, every pixel, as the page zooms into it and computes
    // mosaic and blur from it.
    const DecodedImage preview =
        DecodeImageFile(Member(reply.text, "previewDir") + "\\preview.png");
    ASSERT_TRUE(preview.ok);
    EXPECT_EQ(Member(reply.text, "previewWidth"), std::to_string(screen.right - screen.left));
    EXPECT_EQ(Member(reply.text, "previewHeight"), std::to_string(screen.bottom - screen.top));
    const std::lock_guard guard(Engine().imageLock);
    const PixelImage& image = CurrentImage();
    ASSERT_EQ(preview.width, image.width);
    ASSERT_EQ(preview.height, image.height);
    int differing = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* kept = image.PixelAddress(x, y);
            const std::uint8_t* shown = preview.At(x, y);
            differing += kept[0] != shown[0] || kept[1] != shown[1] || kept[2] != shown[2] ||
                         shown[3] != 255;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Full-screen captures and saves draw on spare buffers instead of fresh ones; "clear" gives
// them all back to the system.
TEST_F(CaptureJob, CapturesReuseFullSizeBuffersAndClearReleasesThem) {
    const auto currentBits = [] {
        const std::lock_guard guard(Engine().imageLock);
        return CurrentImage().bits;
    };
    ASSERT_EQ(RunEngine(L"--ui clear").code, 0);
    ASSERT_EQ(FullSizeImages().SpareCount(), 0);
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    EXPECT_EQ(FullSizeImages().SpareCount(), 0);
    const std::uint8_t* first = currentBits();
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    EXPECT_NE(currentBits(), first) << "the previous capture stays whole until the new one exists";
    EXPECT_EQ(FullSizeImages().SpareCount(), 1) << "the previous buffer is kept";
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    EXPECT_EQ(currentBits(), first) << "the third capture lands in the first one's buffer";
    EXPECT_EQ(FullSizeImages().SpareCount(), 1);

    ASSERT_EQ(RunEngine(L"--ui copy").code, 0);
    EXPECT_EQ(FullSizeImages().SpareCount(), 1) << "the annotated copy borrows and returns";

    ASSERT_EQ(RunEngine(L"--ui clear").code, 0);
    EXPECT_EQ(FullSizeImages().SpareCount(), 0);
    EXPECT_EQ(currentBits(), nullptr);
}

TEST_F(CaptureJob, DraggedRegionIsCroppedExactly) {
    const Reply reply = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        DragOnOverlay({150, 170}, {300, 260});
        SendKey(VK_RETURN);
    });
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "width"), "150");
    EXPECT_EQ(Member(reply.text, "height"), "90");
    const std::lock_guard guard(Engine().imageLock);
    ExpectPattern(CurrentImage(), 0, 0, 50, 50);
    ExpectPattern(CurrentImage(), 149, 89, 199, 139);
}

// A dragged region adjusted on the overlay with the keys and a handle before it is taken: the
// capture is exactly the adjusted rectangle.
TEST_F(CaptureJob, AdjustedRegionIsCroppedExactly) {
    const Reply reply = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        DragOnOverlay({150, 170}, {300, 260});  // 150, 170 to 300, 260
        HoldKey(VK_SHIFT, true);
        SendKey(VK_RIGHT);  // 160, 170 to 310, 260
        HoldKey(VK_SHIFT, false);
        SendKey(VK_DOWN);  // 160, 171 to 310, 261
        HoldKey(VK_CONTROL, true);
        SendKey(VK_RIGHT);
        SendKey(VK_RIGHT);  // 160, 171 to 312, 261
        HoldKey(VK_CONTROL, false);
        PumpMessagesFor(60);
        // The bottom-right handle, pulled to 330, 280.
        SetCursorPos(312, 261);
        PumpMessagesFor(60);
        SendButton(MOUSEEVENTF_LEFTDOWN);
        PumpMessagesFor(60);
        SetCursorPos(320, 270);
        PumpMessagesFor(60);
        SetCursorPos(330, 280);
        PumpMessagesFor(60);
        SendButton(MOUSEEVENTF_LEFTUP);
        PumpMessagesFor(60);
        SendKey(VK_RETURN);
    });
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "width"), "170");
    EXPECT_EQ(Member(reply.text, "height"), "109");
    EXPECT_EQ(Member(reply.text, "outcome"), "") << "only taken";
    const std::lock_guard guard(Engine().imageLock);
    ExpectPattern(CurrentImage(), 0, 0, 60, 51);
    ExpectPattern(CurrentImage(), 169, 108, 229, 159);
    ExpectPattern(CurrentImage(), 85, 40, 145, 91);
}

// The bar's 复制 takes the region and puts it on the clipboard; the reply says so and the region
// is the current capture.
TEST_F(CaptureJob, RegionCopiedFromTheOverlayBar) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const Reply reply = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        DragOnOverlay({150, 170}, {300, 260});
        Click(BarButtonOf({150, 170, 300, 260}, BarButton::Copy));
    });
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "outcome"), "copy");
    EXPECT_EQ(Member(reply.text, "outcomeOk"), "true");
    EXPECT_EQ(Member(reply.text, "outcomeMessage"), "已复制到剪贴板");
    EXPECT_EQ(Member(reply.text, "width"), "150");
    EXPECT_EQ(Member(reply.text, "height"), "90");
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 150);
    EXPECT_EQ(header->biHeight, 90);  // bottom-up
    const auto* rows = reinterpret_cast<const std::uint8_t*>(header + 1);
    for (const POINT p : {POINT{0, 0}, POINT{149, 89}, POINT{70, 33}}) {
        const std::uint8_t* got = rows + (static_cast<std::size_t>(89 - p.y) * 150 + p.x) * 4;
        const Testing::PatternColor want = PatternAt(50 + p.x, 50 + p.y);
        EXPECT_EQ(got[2], want.red) << p.x << "," << p.y;
        EXPECT_EQ(got[1], want.green) << p.x << "," << p.y;
        EXPECT_EQ(got[0], want.blue) << p.x << "," << p.y;
    }
    GlobalUnlock(data);
    CloseClipboard();
    const std::lock_guard guard(Engine().imageLock);
    ExpectPattern(CurrentImage(), 0, 0, 50, 50);
}

// The bar's 保存 takes the region and saves it with the stored settings; the file decodes to the
// region's pixels and the reply names it.
TEST_F(CaptureJob, RegionSavedFromTheOverlayBar) {
    const std::string folder = TempFolder("glimtak_region_save");
    DeleteFolder(folder);
    ASSERT_EQ(RunEngine(L"--ui settings --format 0 --saveDir \"" +
                        ToWide(Utf8ToUtf16(folder)) + L"\" --template region_%n")
                  .code,
              0);
    const Reply reply = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        DragOnOverlay({150, 170}, {300, 260});
        Click(BarButtonOf({150, 170, 300, 260}, BarButton::Save));
    });
    RunEngine(L"--ui settings --saveDir \"\" --template \"\"");
    ASSERT_EQ(reply.code, 0) << reply.text;
    const std::string path = Member(reply.text, "path");
    EXPECT_EQ(path, folder + "\\region_1.png");
    EXPECT_EQ(Member(reply.text, "outcome"), "save");
    EXPECT_EQ(Member(reply.text, "outcomeOk"), "true");
    EXPECT_EQ(Member(reply.text, "outcomeMessage"), "已保存：" + path);
    const DecodedImage saved = DecodeImageFile(path);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.width, 150);
    EXPECT_EQ(saved.height, 90);
    for (const POINT p : {POINT{0, 0}, POINT{149, 89}, POINT{70, 33}}) {
        const Testing::PatternColor want = PatternAt(50 + p.x, 50 + p.y);
        const std::uint8_t* got = saved.At(p.x, p.y);
        EXPECT_EQ(got[2], want.red) << p.x << "," << p.y;
        EXPECT_EQ(got[1], want.green) << p.x << "," << p.y;
        EXPECT_EQ(got[0], want.blue) << p.x << "," << p.y;
    }
    DeleteFolder(folder);
}

// The region hotkey's capture: the rectangle last picked on the overlay, taken again from the
// screen as it is now (the window under it has moved), without the overlay, and remembered
// across starts.
TEST_F(CaptureJob, TheLastRegionIsCapturedAgainWithoutTheOverlay) {
    const Reply picked = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        DragOnOverlay({150, 170}, {300, 260});
        SendKey(VK_RETURN);
    });
    ASSERT_EQ(picked.code, 0) << picked.text;
    EXPECT_EQ(ReadStoredHotkeySettings().lastRegion, (ScreenRegion{150, 170, 150, 90}));

    SetWindowPos(pattern->Get(), nullptr, 120, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpMessagesFor(300);
    // An overlay would wait for a pick that never comes, and the run would end cancelled.
    const Reply again = RunEngine(L"--ui capture --repeatRegion --delay 0");
    ASSERT_EQ(again.code, 0) << again.text;
    EXPECT_EQ(Member(again.text, "width"), "150");
    EXPECT_EQ(Member(again.text, "height"), "90");
    EXPECT_TRUE(IsWindowVisible(host->Get()));
    {
        const std::lock_guard guard(Engine().imageLock);
        ExpectPattern(CurrentImage(), 0, 0, 30, 40);
        ExpectPattern(CurrentImage(), 149, 89, 179, 129);
    }

    // After a restart the region is still there; with none stored, the reply says so.
    ForgetLoadedSettings();
    const Reply restarted = RunEngine(L"--ui capture --repeatRegion --delay 0");
    EXPECT_EQ(restarted.code, 0) << restarted.text;
    WriteStoredNumber(u"LastRegionWidth", 0);
    ForgetLoadedSettings();
    const Reply none = RunEngine(L"--ui capture --repeatRegion --delay 0");
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.text,
              "{\"ok\":false,\"message\":\"还没有可重复的选区：请先用区域模式截一次图\"}");
}

TEST_F(CaptureJob, CancelledOverlayKeepsThePreviousImage) {
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    const std::string before = RunEngine(L"--ui state").text;
    const Reply reply = RunWhilePumping(L"--ui capture --mode 2 --delay 0", [] {
        ASSERT_NE(WaitForOverlay(), nullptr);
        SetCursorPos(700, 500);
        PumpMessagesFor(60);
        SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(reply.code, 2);
    EXPECT_EQ(reply.text, "{\"ok\":false,\"message\":\"已取消\"}");
    EXPECT_TRUE(IsWindowVisible(host->Get()));
    EXPECT_EQ(RunEngine(L"--ui state").text, before);
}

TEST_F(CaptureJob, ActiveWindowModeTakesTheWindowWithoutThePointer) {
    SetForegroundWindow(pattern->Get());
    SetCursorPos(200, 200);  // over the window
    PumpMessagesFor(200);
    const Reply reply = RunWhilePumping(L"--ui capture --mode 1 --delay 0 --cursor 1", [] {});
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_EQ(Member(reply.text, "width"), "320");
    EXPECT_EQ(Member(reply.text, "height"), "240");
    const std::lock_guard guard(Engine().imageLock);
    for (int y = 70; y < 110; ++y)
        for (int x = 90; x < 130; ++x)
            ExpectPattern(CurrentImage(), x, y, x, y);
}

TEST_F(CaptureJob, SaveWritesAnnotatedFilesUnderUniqueNames) {
    const std::string folder = TempFolder("glimtak-save-test");
    DeleteFolder(folder);
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    RECT screen{};
    GetVirtualScreenRect(&screen);
    const int width = screen.right - screen.left;
    const PreviewSize grid = ComputePreviewSize(width, screen.bottom - screen.top);

    // "0,10,10,60,40,16728128,4," in the preview grid.
    const std::wstring dir = L" --dir \"" + ToWide(Utf8ToUtf16(folder)) + L"\" --template shot";
    const Reply first =
        RunEngine(L"--ui save --format 0 --shapes MCwxMCwxMCw2MCw0MCwxNjcyODEyOCw0LA==" + dir);
    ASSERT_EQ(first.code, 0) << first.text;
    EXPECT_EQ(Member(first.text, "path"), folder + "\\shot.png");
    const Reply second = RunEngine(L"--ui save --format 0" + dir);
    EXPECT_EQ(Member(second.text, "path"), folder + "\\shot_1.png");

    const DecodedImage annotated = DecodeImageFile(folder + "\\shot.png");
    ASSERT_TRUE(annotated.ok);
    EXPECT_EQ(annotated.width, width);
    const int left = (10 * width + grid.width / 2) / grid.width;
    const std::uint8_t* edge = annotated.At(left, (25 * annotated.height) / grid.height);
    EXPECT_EQ(edge[2], 0xFF);
    EXPECT_EQ(edge[1], 0x40);
    EXPECT_EQ(edge[0], 0x40);

    const Reply bmp = RunEngine(L"--ui save --format 9" + dir);
    EXPECT_EQ(Member(bmp.text, "path"), folder + "\\shot.bmp");
    EXPECT_TRUE(DecodeImageFile(folder + "\\shot.bmp").ok);

    const Reply worst = RunEngine(L"--ui save --format 1 --quality 0 --template worst --dir \"" +
                                  ToWide(Utf8ToUtf16(folder)) + L"\"");
    const Reply best = RunEngine(L"--ui save --format 1 --quality 100 --template best --dir \"" +
                                 ToWide(Utf8ToUtf16(folder)) + L"\"");
    ASSERT_EQ(worst.code, 0);
    ASSERT_EQ(best.code, 0);
    WIN32_FILE_ATTRIBUTE_DATA worstData{}, bestData{};
    GetFileAttributesExW(ToWide(Utf8ToUtf16(folder + "\\worst.jpg")).c_str(), GetFileExInfoStandard,
                         &worstData);
    GetFileAttributesExW(ToWide(Utf8ToUtf16(folder + "\\best.jpg")).c_str(), GetFileExInfoStandard,
                         &bestData);
    // The quality option reaches the JPEG writer: the worst quality makes the smaller file.
    EXPECT_LT(worstData.nFileSizeLow, bestData.nFileSizeLow);
    DeleteFolder(folder);
}

// Saves into a folder near the length that a 520-byte path buffer once cut: each save writes
// exactly the file its reply names, with its extension, and none overwrites another. A folder
// too long for any path fails clearly and creates nothing.
TEST_F(CaptureJob, SavesIntoLongFoldersKeepEveryFile) {
    const std::string root = TempFolder("glimtak-long-test");
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(root)));
    std::string folder = root;
    while (folder.size() < 497)
        folder += "\\长文件夹长文件夹长文件夹";
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    const std::wstring dir = L" --dir \"" + ToWide(Utf8ToUtf16(folder)) + L"\"";
    std::vector<std::string> paths;
    for (int save = 0; save < 2; ++save) {
        const Reply reply = RunEngine(L"--ui save --format 0" + dir);
        ASSERT_EQ(reply.code, 0) << reply.text;
        paths.push_back(Member(reply.text, "path"));
        EXPECT_EQ(paths.back().rfind(folder + "\\Snap_", 0), 0u) << paths.back();
        EXPECT_EQ(paths.back().substr(paths.back().size() - 4), ".png") << paths.back();
    }
    EXPECT_NE(paths[0], paths[1]);
    for (const std::string& path : paths)
        EXPECT_TRUE(DecodeImageFile(path).ok) << path;

    const std::string tooLong = root + "\\x\\" + std::string(1100, 'y');
    const Reply refused =
        RunEngine(L"--ui save --format 0 --dir \"" + ToWide(Utf8ToUtf16(tooLong)) + L"\"");
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.text, "{\"ok\":false,\"message\":\"保存路径过长\"}");
    EXPECT_EQ(GetFileAttributesW(ToWide(Utf8ToUtf16(root + "\\x")).c_str()),
              INVALID_FILE_ATTRIBUTES);
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(root)));
}

// Runs a command on a thread of its own that ends with it, while this thread pumps its windows.
Reply RunOnNewThread(const std::wstring& command) {
    std::future<Reply> pending =
        std::async(std::launch::async, [command] { return RunOnThisThread(command); });
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        PumpMessagesFor(20);
    return pending.get();
}

// The encoder needs COM on the thread it runs on, whichever that is: a query-lane command, a
// caller's second thread, or a short-lived thread that did the first encode of the process.
TEST_F(CaptureJob, EncodesWorkOnEveryThread) {
    const std::string folder = TempFolder("glimtak-thread-test");
    DeleteFolder(folder);
    const std::wstring dir = L" --dir \"" + ToWide(Utf8ToUtf16(folder)) + L"\" --template t";
    const Reply first = RunOnNewThread(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(first.code, 0) << first.text;
    // BMP goes through WIC, which needs COM on the saving thread; PNG and JPEG may not.
    for (const wchar_t* format : {L" --format 2", L" --format 0", L" --format 1"}) {
        const Reply reply = RunOnNewThread(L"--ui save" + std::wstring(format) + dir);
        EXPECT_EQ(reply.code, 0) << reply.text;
        EXPECT_TRUE(DecodeImageFile(Member(reply.text, "path")).ok) << reply.text;
    }
    const Reply onWorker = RunEngine(L"--ui capture --mode 0 --delay 0");
    EXPECT_EQ(onWorker.code, 0) << onWorker.text;
    EXPECT_TRUE(DecodeImageFile(Member(onWorker.text, "previewDir") + "\\preview.png").ok);
    EXPECT_EQ(RunEngine(L"--ui save --format 2" + dir).code, 0);
    EXPECT_EQ(RunOnNewThread(L"--ui copy").code, 0);
    DeleteFolder(folder);
}

TEST_F(CaptureJob, CopyPutsTheAnnotatedCaptureOnTheClipboard) {
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    RECT screen{};
    GetVirtualScreenRect(&screen);
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    const PreviewSize grid = ComputePreviewSize(width, height);
    // The rectangle "0,10,10,60,40,16728128,4," in the preview grid, as the save test draws it.
    const Reply reply = RunEngine(L"--ui copy --shapes MCwxMCwxMCw2MCw0MCwxNjcyODEyOCw0LA==");
    ASSERT_EQ(reply.code, 0) << reply.text;
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, width);
    EXPECT_EQ(header->biHeight, height);  // bottom-up
    EXPECT_EQ(header->biBitCount, 32);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(header + 1);
    const auto pixel = [&](int x, int y) {
        return rows + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    };
    // On the rectangle's left edge: the annotation's colour; inside it: the capture, untouched.
    const int left = (10 * width + grid.width / 2) / grid.width;
    const int middleY = (25 * height) / grid.height;
    const std::uint8_t* edge = pixel(left, middleY);
    EXPECT_EQ(edge[2], 0xFF);
    EXPECT_EQ(edge[1], 0x40);
    EXPECT_EQ(edge[0], 0x40);
    {
        const std::lock_guard guard(Engine().imageLock);
        const int insideX = (35 * width) / grid.width;
        const std::uint8_t* inside = pixel(insideX, middleY);
        const std::uint8_t* captured = CurrentImage().PixelAddress(insideX, middleY);
        EXPECT_EQ(std::memcmp(inside, captured, 3), 0) << "the copy is the capture elsewhere";
        const std::uint8_t* plain = CurrentImage().PixelAddress(left, middleY);
        EXPECT_FALSE(plain[2] == 0xFF && plain[1] == 0x40 && plain[0] == 0x40)
            << "the current image itself is never annotated";
    }
    GlobalUnlock(data);
    CloseClipboard();
}

// Without "--dir" and with no stored folder, files go to "Snapshots" beside the executable; an
// empty "--template" takes the stored one.
TEST_F(CaptureJob, SaveFallsBackToTheDefaultFolderAndTheStoredTemplate) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring snapshots(self);
    snapshots.resize(snapshots.find_last_of(L"\\/"));
    snapshots += L"\\Snapshots";
    const bool existed = GetFileAttributesW(snapshots.c_str()) != INVALID_FILE_ATTRIBUTES;
    ASSERT_EQ(RunEngine(L"--ui settings --saveDir \"\" --template stored_gap_%n").code, 0);
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    const Reply reply = RunEngine(L"--ui save --format 2 --template \"\"");
    ASSERT_EQ(reply.code, 0) << reply.text;
    const std::string path = Member(reply.text, "path");
    EXPECT_EQ(path, Utf16ToUtf8(FromWide(snapshots)) + "\\stored_gap_1.bmp");
    EXPECT_TRUE(DecodeImageFile(path).ok);
    DeleteFileW(ToWide(Utf8ToUtf16(path)).c_str());
    if (!existed)
        RemoveDirectoryW(snapshots.c_str());
    RunEngine(L"--ui settings --template \"\"");
}

// Out-of-range options are clamped, never refused: mode 7 is the region mode, a negative delay
// is no countdown at all.
TEST_F(CaptureJob, OutOfRangeModeAndDelayAreClamped) {
    bool overlaySeen = false;
    const Reply region = RunWhilePumping(L"--ui capture --mode 7 --delay 0", [&] {
        overlaySeen = WaitForOverlay() != nullptr;
        SetCursorPos(700, 500);
        PumpMessagesFor(60);
        SendKey(VK_ESCAPE);
    });
    EXPECT_TRUE(overlaySeen);
    EXPECT_EQ(region.text, "{\"ok\":false,\"message\":\"已取消\"}");
    EXPECT_TRUE(IsWindowVisible(host->Get())) << "the window comes back after a cancel";

    bool countdownSeen = false;
    const Reply now = RunWhilePumping(L"--ui capture --mode 0 --delay -5", [] {});
    for (int i = 0; i < 20 && !countdownSeen; ++i, PumpMessagesFor(10))
        countdownSeen = FindWindowW(L"OrvaneSnapDelayWnd", nullptr) != nullptr;
    EXPECT_EQ(now.code, 0) << now.text;
    EXPECT_FALSE(countdownSeen);
}

// A capture whose preview cannot be written fails with its own text, and the window comes back.
TEST_F(CaptureJob, PreviewWriteFailureIsReportedAndTheWindowReturns) {
    const std::string blocked = TempFolder("glimtak-preview-blocked");
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(blocked)));
    CreateDirectoryW(ToWide(Utf8ToUtf16(blocked)).c_str(), nullptr);
    {
        // A file where the preview folder should be.
        const ScopedFileHandle file(
            CreateFileW(ToWide(Utf8ToUtf16(blocked + "\\OrvaneGlimtak")).c_str(), GENERIC_WRITE, 0,
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    std::wstring previousTemp(32768, L'\0');
    previousTemp.resize(GetEnvironmentVariableW(L"TEMP", previousTemp.data(), 32768));
    SetEnvironmentVariableW(L"TEMP", ToWide(Utf8ToUtf16(blocked)).c_str());
    const Reply reply = RunEngine(L"--ui capture --mode 0 --delay 0");
    SetEnvironmentVariableW(L"TEMP", previousTemp.c_str());
    EXPECT_EQ(reply.code, 2);
    EXPECT_EQ(reply.text, "{\"ok\":false,\"message\":\"写入预览图失败\"}");
    EXPECT_TRUE(IsWindowVisible(host->Get()));
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(blocked)));
}

// With the tool's own window in front, the active-window mode takes the window that was active
// before it rather than the tool's window or nothing.
TEST_F(CaptureJob, ActiveWindowModeWithTheHostInFront) {
    SetForegroundWindow(pattern->Get());
    PumpMessagesFor(100);
    SetForegroundWindow(host->Get());
    PumpMessagesFor(200);
    ASSERT_EQ(GetForegroundWindow(), host->Get());
    const Reply reply = RunWhilePumping(L"--ui capture --mode 1 --delay 0", [] {});
    ASSERT_EQ(reply.code, 0) << reply.text;
    EXPECT_TRUE(IsWindowVisible(host->Get()));
    EXPECT_NE(Member(reply.text, "width"), "100") << "the tool's own window was captured";
}

TEST_F(CaptureJob, WithoutACaptureSaveAndCopyFailAndOpenFolderCreatesIt) {
    ASSERT_EQ(RunEngine(L"--ui clear").code, 0);
    EXPECT_EQ(RunEngine(L"--ui save").text, "{\"ok\":false,\"message\":\"尚未截图，无法保存\"}");
    const Reply copy = RunEngine(L"--ui copy");
    EXPECT_EQ(copy.code, 3);
    EXPECT_EQ(copy.text, "{\"ok\":false,\"message\":\"尚未截图，无法复制\"}");

    const std::string folder = TempFolder("glimtak-open-test\\nested");
    DeleteFolder(folder);
    ASSERT_EQ(RunEngine(L"--ui settings --saveDir \"" + ToWide(Utf8ToUtf16(folder)) + L"\"").code,
              0);
    const Reply open = RunEngine(L"--ui opendir");
    EXPECT_EQ(open.code, 0);
    EXPECT_EQ(Member(open.text, "dir"), folder);
    const DWORD attributes = GetFileAttributesW(ToWide(Utf8ToUtf16(folder)).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(CloseShellFolderWindow(L"nested")) << "the folder was not shown";
    RunEngine(L"--ui settings --saveDir \"\"");
    DeleteFolder(folder);
}

// "opendir" makes and shows the folder that "save" writes into, however it is written, and
// names it in full.
TEST_F(CaptureJob, OpenFolderCreatesFoldersWrittenAnyWay) {
    const std::string temp = TempFolder("glimtak-open-any");
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(temp)));
    std::wstring exeFolder = ExecutableFolder();
    exeFolder.pop_back();
    const std::string besideExe = Utf16ToUtf8(FromWide(exeFolder));
    const struct {
        std::string saveDir;
        std::string made;
        std::wstring title;
    } cases[] = {
        {temp + "/fwd/slashed", temp + "\\fwd\\slashed", L"slashed"},
        {"glimtak-open-any-rel\\relative. ", besideExe + "\\glimtak-open-any-rel\\relative",
         L"relative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveDir);
        ASSERT_EQ(
            RunEngine(L"--ui settings --saveDir \"" + ToWide(Utf8ToUtf16(c.saveDir)) + L"\"").code,
            0);
        const Reply open = RunEngine(L"--ui opendir");
        EXPECT_EQ(open.code, 0);
        EXPECT_EQ(Member(open.text, "dir"), c.made);
        const DWORD attributes = GetFileAttributesW(ToWide(Utf8ToUtf16(c.made)).c_str());
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(CloseShellFolderWindow(c.title)) << "the folder was not shown";
    }
    RunEngine(L"--ui settings --saveDir \"\"");
    std::filesystem::remove_all(ToWide(Utf8ToUtf16(temp)));
    std::filesystem::remove_all(exeFolder + L"\\glimtak-open-any-rel");
}

TEST_F(CaptureJob, OpenFolderNeverRunsASaveDirectoryThatNamesAFile) {
    // A script that leaves a mark when it runs, named as the save directory.
    const std::string script = TempFolder("glimtak-open-test.cmd");
    const std::string mark = TempFolder("glimtak-open-test.mark");
    DeleteFileW(ToWide(Utf8ToUtf16(mark)).c_str());
    {
        const ScopedFileHandle file(CreateFileW(ToWide(Utf8ToUtf16(script)).c_str(), GENERIC_WRITE,
                                                0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                nullptr));
        ASSERT_TRUE(file.IsValid());
        const std::string body = "echo ran> \"" + mark + "\"\r\n";
        DWORD written = 0;
        WriteFile(file.Get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    }
    ASSERT_EQ(RunEngine(L"--ui settings --saveDir \"" + ToWide(Utf8ToUtf16(script)) + L"\"").code,
              0);
    // A save directory naming a file stands for the file's folder: that folder is shown, and
    // the file is never opened or run.
    const Reply open = RunEngine(L"--ui opendir");
    EXPECT_EQ(open.code, 0);
    std::string folder = TempFolder("");
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    EXPECT_EQ(Member(open.text, "dir"), folder);
    const std::string title = folder.substr(folder.find_last_of('\\') + 1);
    EXPECT_TRUE(CloseShellFolderWindow(ToWide(Utf8ToUtf16(title)))) << "the folder was not shown";
    PumpMessagesFor(2000);
    EXPECT_EQ(GetFileAttributesW(ToWide(Utf8ToUtf16(mark)).c_str()), INVALID_FILE_ATTRIBUTES);
    RunEngine(L"--ui settings --saveDir \"\"");
    DeleteFileW(ToWide(Utf8ToUtf16(script)).c_str());
    DeleteFileW(ToWide(Utf8ToUtf16(mark)).c_str());
}

}  // namespace
}  // namespace Glimtak
