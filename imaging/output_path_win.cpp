#include <windows.h>

#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/output_path.h"

namespace Glimtak {

LocalStamp SystemLocalStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds};
}

bool OutputNameTaken(const char* utf8Path) {
    const std::string_view path(utf8Path);
    const std::u16string wide = Utf8ToUtf16(path);
    // A name that is not valid UTF-8 cannot be checked; it is taken as it is.
    if (Utf16ToUtf8(wide) != path)
        return false;
    return GetFileAttributesW(ToWide(wide).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace Glimtak
