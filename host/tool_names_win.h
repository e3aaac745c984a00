#pragma once
// Names and folders derived from the running executable's file name.

#include <string>

#include "common/executable_path_win.h"

namespace WebView2ToolHost {

// "Glimtak" for Glimtak.exe; the fallback name when the path cannot be read.
std::wstring ToolName();

// The tool's key below HKEY_CURRENT_USER.
std::wstring HostRegistryKey();

// The local application-data folder + "\" + subfolder, created; when no file can be written
// there, the temporary folder + subfolder instead.
std::wstring UserDataFolder(const std::wstring& subfolder);

// The running executable's full path; empty when it cannot be read.
using Glimtak::ExecutablePath;

}  // namespace WebView2ToolHost
