// Where the browser's user data goes: the local application-data folder, or the temporary
// folder when nothing can be written there.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "common/scoped_win.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

std::wstring LocalAppData() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return folder;
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(UserDataFolder, CreatedUnderLocalAppDataWithoutLeavingTheProbe) {
    const std::wstring subfolder = L"TesselWebTool\\UserDataProbe\\nested";
    const std::wstring folder = UserDataFolder(subfolder);
    EXPECT_EQ(folder, LocalAppData() + L"\\" + subfolder);
    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_EQ(GetFileAttributesW((folder + L"\\~w.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // An existing folder is fine the second time.
    EXPECT_EQ(UserDataFolder(subfolder), folder);
}

TEST(UserDataFolder, FallsBackToTheTemporaryFolderWhenTheFolderCannotBeMade) {
    // A file where the folder should be: neither creating nor probing can succeed.
    const std::wstring parent = LocalAppData() + L"\\TesselWebTool";
    CreateDirectoryW(parent.c_str(), nullptr);
    const std::wstring blocker = parent + L"\\BlockedTool";
    RemoveDirectoryW(blocker.c_str());
    {
        Glimtak::ScopedFileHandle file(CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    const std::wstring folder = UserDataFolder(L"TesselWebTool\\BlockedTool");
    DeleteFileW(blocker.c_str());
    EXPECT_EQ(folder, TempFolder() + L"TesselWebTool\\BlockedTool");
    EXPECT_TRUE(IsDirectory(folder));
}

TEST(ToolNames, TheRunningProgramNamesItself) {
    EXPECT_EQ(ToolName(), L"host_window_tests");
    EXPECT_EQ(HostRegistryKey(), L"Software\\Vandrel\\host_window_tests");
}

}  // namespace
}  // namespace WebView2ToolHost
