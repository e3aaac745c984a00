#pragma once
// Readable test failure output for UTF-16 texts.

#include <string>
#include <string_view>

#include "common/utf_text.h"

namespace Glimtak {

inline std::string Printable(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

}  // namespace Glimtak
