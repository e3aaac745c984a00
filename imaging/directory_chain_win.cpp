#include "imaging/directory_chain.h"

#include <windows.h>

#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"

namespace Glimtak {
namespace {

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool CreateDirectoryChain(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == 0)
        return false;
    // The whole path, never a cut one: a cut chain would be a folder nobody asked for.
    const std::string_view path(utf8Path);
    if (PathExists(ToWide(Utf8ToUtf16(path))))
        return true;
    // Separators before the fourth character belong to a drive root such as C:\ .
    for (std::size_t i = 3; i < path.size(); ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            CreateDirectoryW(ToWide(Utf8ToUtf16(path.substr(0, i))).c_str(), nullptr);
        }
    }
    const std::wstring whole = ToWide(Utf8ToUtf16(path));
    CreateDirectoryW(whole.c_str(), nullptr);
    return PathExists(whole);
}

}  // namespace Glimtak
