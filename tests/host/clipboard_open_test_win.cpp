// Clipboard text through the real clipboard (also while another process holds it), and opening
// targets through the real shell.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scoped_win.h"
#include "host/bridge/clipboard_open_win.h"
#include "tests/host/launch_win.h"
#include "tests/support/test_window_win.h"

namespace {

using Glimtak::Testing::PumpMessagesFor;
using WebView2ToolHost::OpenTarget;
using WebView2ToolHost::ReadClipboardText;
using WebView2ToolHost::WriteClipboardText;

class ClipboardText : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }

    HWND owner_ = nullptr;
};

TEST_F(ClipboardText, WriteThenReadRoundTrips) {
    const std::wstring texts[] = {
        L"hello",
        L"截图工具：中文剪贴板",
        L"",
        L"line one\r\nline two\ttab \"quoted\" \\",
        L"emoji \U0001F600 end",
    };
    for (const auto& text : texts) {
        ASSERT_TRUE(WriteClipboardText(owner_, text));
        EXPECT_EQ(ReadClipboardText(owner_), text);
        // What other programs see: exactly one Unicode text with its terminating NUL.
        ASSERT_TRUE(OpenClipboard(owner_));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(data, nullptr);
        const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(std::wstring(units), text);
        GlobalUnlock(data);
        CloseClipboard();
    }
}

TEST_F(ClipboardText, AnEmptyClipboardReadsAsEmptyText) {
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(ReadClipboardText(owner_), L"");
}

// The holder program opens the clipboard, signals the event and keeps it open for 4 seconds.
TEST_F(ClipboardText, AClipboardHeldByAnotherProcessFailsWritesAndReadsEmpty) {
    ASSERT_TRUE(WriteClipboardText(owner_, L"before"));
    Glimtak::ScopedKernelHandle ready(
        CreateEventW(nullptr, TRUE, FALSE, L"GlimtakClipboardHolderReady"));
    ASSERT_TRUE(ready);
    const std::wstring holder = GlimtakTest::BuildFolder() + L"\\clipboard_holder.exe";
    std::wstring command = L"\"" + holder + L"\" 4000";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    Glimtak::ScopedKernelHandle holderProcess(process.hProcess);
    Glimtak::ScopedKernelHandle holderThread(process.hThread);
    ASSERT_EQ(WaitForSingleObject(ready.Get(), 30000), WAIT_OBJECT_0);

    const DWORD start = GetTickCount();
    EXPECT_FALSE(WriteClipboardText(owner_, L"while held"));
    // Ten attempts with a 10 ms pause after each: the write gave up only after retrying.
    EXPECT_GE(GetTickCount() - start, 90u);
    EXPECT_EQ(ReadClipboardText(owner_), L"");

    WaitForSingleObject(holderProcess.Get(), 30000);
    EXPECT_EQ(ReadClipboardText(owner_), L"before") << "the failed write changed the clipboard";
}

TEST(OpenTarget, RefusesEmptyTargetsAndOtherSchemes) {
    const struct {
        const wchar_t* target;
        bool isUrl;
    } refused[] = {
        {L"", false},
        {L"", true},
        {L"ftp://example.com/file", true},
        {L"file:///C:/windows/win.ini", true},
        {L"FILE:///C:/windows", true},
        {L"C:\\windows", true},
        {L"javascript:alert(1)", true},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(OpenTarget(nullptr, c.target, c.isUrl)) << c.target;
    const std::wstring missing = GlimtakTest::BuildFolder() + L"\\no such file here.glimtak";
    EXPECT_FALSE(OpenTarget(nullptr, missing, false));
}

// The shell's folder window, titled with the folder's name; null when none came within 30 s.
HWND AwaitFolderWindow(const std::wstring& name) {
    HWND shown = nullptr;
    for (int i = 0; i < 600 && shown == nullptr; ++i, PumpMessagesFor(50))
        shown = FindWindowW(L"ExplorerWClass", name.c_str());
    return shown;
}

void CloseFolderWindow(HWND shown) {
    PostMessageW(shown, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && IsWindow(shown); ++i)
        PumpMessagesFor(50);
    EXPECT_FALSE(IsWindow(shown));
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(OpenTarget, OpenPathOfAFolderShowsIt) {
    const std::wstring name = L"glimtak_open_path_folder";
    const std::wstring folder = GlimtakTest::BuildFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(OpenTarget(nullptr, folder, false));
    const HWND shown = AwaitFolderWindow(name);
    ASSERT_NE(shown, nullptr) << "the folder was not shown";
    CloseFolderWindow(shown);
}

// A page may name any file. A script or program is shown in its folder, never run: each of these
// would write its marker file if anything ran it.
TEST(OpenTarget, OpenPathOfAFileShowsItsFolderAndNeverRunsIt) {
    const Glimtak::OleSession ole;  // as on the host's user-interface thread
    const std::wstring name = L"glimtak_open_path_files";
    const std::wstring folder = GlimtakTest::BuildFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring marker = folder + L"\\ran.txt";
    DeleteFileW(marker.c_str());
    const std::string script =
        "@echo ran> \"" + std::string(marker.begin(), marker.end()) + "\"\r\n";
    const struct {
        const wchar_t* file;
        std::wstring asGiven;  // how the page names it
    } cases[] = {
        {L"run.bat", folder + L"\\run.bat"},
        {L"run.cmd", folder + L"\\run.cmd"},
        {L"run.bat", folder + L"\\..\\" + name + L"\\.\\run.bat"},
    };
    for (const auto& c : cases) {
        const std::wstring file = folder + L"\\" + c.file;
        const Glimtak::ScopedFileHandle written(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                            nullptr));
        ASSERT_TRUE(written);
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(written.Get(), script.data(), static_cast<DWORD>(script.size()),
                              &done, nullptr));
    }
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenTarget(nullptr, c.asGiven, false)) << c.asGiven;
        const HWND shown = AwaitFolderWindow(name);
        // A script that was started writes its marker within moments; give it plenty.
        for (int i = 0; i < 60 && !Exists(marker); ++i)
            PumpMessagesFor(50);
        EXPECT_FALSE(Exists(marker)) << c.asGiven << " was run";
        DeleteFileW(marker.c_str());
        ASSERT_NE(shown, nullptr) << "the folder of " << c.file << " was not shown";
        CloseFolderWindow(shown);
    }
}

// Only folders and files are shown: a web address or a missing item handed in as a path is not
// given to the shell at all.
TEST(OpenTarget, OpenPathRefusesWhatIsNeitherFolderNorFile) {
    const std::wstring refused[] = {
        L"https://example.com/",
        L"mailto:someone@example.com",
        L"notepad.exe",
        GlimtakTest::BuildFolder() + L"\\no such folder\\file.bat",
    };
    for (const auto& target : refused)
        EXPECT_FALSE(OpenTarget(nullptr, target, false)) << target;
}

}  // namespace
