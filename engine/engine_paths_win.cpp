#include "engine/engine_paths.h"

#include <windows.h>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/directory_chain.h"

namespace Glimtak {

std::string DefaultSaveDir() {
    // The whole path, however long: a cut one would name another folder.
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size()));
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        if (folder.size() >= 32768) {
            folder.clear();
            break;
        }
        folder.resize(folder.size() * 2);
    }
    const std::size_t separator = folder.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        folder.resize(separator);
    folder += L"\\Snapshots";
    return Utf16ToUtf8(FromWide(folder));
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
