/*
 * Feeds the running executable's path through the portable name rules and picks the user-data
 * folder, testing the first choice by creating a file in it.
 */
#include "host/tool_names_win.h"

#include <windows.h>
#include <shlobj.h>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/tool_names.h"

namespace WebView2ToolHost {
namespace {

bool CanWriteIn(const std::wstring& folder) {
    // Creating a file is the test, since a folder can exist and still refuse new files.
    // CREATE_ALWAYS overwrites a probe left behind earlier.
    const std::wstring probe = folder + L"\\~w.tmp";
    Glimtak::ScopedFileHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        return false;
    // The handle was opened without sharing, so it must be closed before DeleteFileW can succeed.
    file.Reset();
    DeleteFileW(probe.c_str());
    return true;
}

}  // namespace

std::wstring ToolName() {
    return Glimtak::ToWide(ToolNameFromPath(Glimtak::FromWide(ExecutablePath())));
}

std::wstring HostRegistryKey() {
    return Glimtak::ToWide(HostRegistryKeyFor(Glimtak::FromWide(ToolName())));
}

std::wstring UserDataFolder(const std::wstring& subfolder) {
    wchar_t localAppData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   localAppData))) {
        const std::wstring folder = std::wstring(localAppData) + L"\\" + subfolder;
        // The result is ignored: a folder that already exists also reports an error, and
        // CanWriteIn decides.
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (CanWriteIn(folder))
            return folder;
    }
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);  // ends in a backslash
    const std::wstring folder = std::wstring(temp) + subfolder;
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}

}  // namespace WebView2ToolHost
