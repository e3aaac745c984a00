#pragma once
// The message buffer that a failing imaging or engine operation fills. Empty means no error,
// or that the caller's own fallback text applies. A null buffer or a capacity of 0 or less
// means the caller wants no message.

#include <cstdint>

namespace Glimtak {

struct ErrorText {
    char* buffer = nullptr;
    int capacity = 0;
};

// Stores message (UTF-8), cut to the buffer.
void ReportError(ErrorText error, const char* message);

// Stores "message (hr=0xXXXXXXXX)" for failures that carry a system result code.
void ReportErrorCode(ErrorText error, const char* message, std::uint32_t resultCode);

// Empties the text: the operation succeeded.
void ReportSuccess(ErrorText error);

}  // namespace Glimtak
