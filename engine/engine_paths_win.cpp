#include "engine/engine_paths.h"

#include <windows.h>

#include "common/executable_path_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/save_folder.h"
#include "imaging/directory_chain.h"

namespace Glimtak {
namespace {

// The executable's folder without its trailing separator; the whole path, however long, since a
// cut one would name another folder.
std::string ExecutableFolderUtf8() {
    std::wstring folder = ExecutableFolder();
    if (!folder.empty())
        folder.pop_back();
    return Utf16ToUtf8(FromWide(folder));
}

}  // namespace

std::string DefaultSaveDir() {
    return ExecutableFolderUtf8() + "\\Snapshots";
}

std::string EffectiveSaveDir(std::string_view saveDir) {
    const std::string folder = ResolveSaveFolder(saveDir, ExecutableFolderUtf8(), DefaultSaveDir());
    // A file dropped onto the window, or typed, stands for the folder it is in.
    const DWORD attributes = GetFileAttributesW(ToWide(Utf8ToUtf16(folder)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return ParentFolder(folder);
    return folder;
}

std::string PreviewFolder() {
    std::wstring temp;
    const DWORD needed = GetEnvironmentVariableW(L"TEMP", nullptr, 0);
    if (needed > 1) {
        temp.resize(needed);
        const DWORD written = GetEnvironmentVariableW(L"TEMP", temp.data(), needed);
        temp.resize(written < needed ? written : 0);
    }
    if (temp.empty())
        temp = L".";
    const std::string folder = Utf16ToUtf8(FromWide(temp + L"\\OrvaneGlimtak"));
    CreateDirectoryChain(folder.c_str());
    return folder;
}

}  // namespace Glimtak
