/*
 * Fills a caller's message buffer with a text, a text plus result code, or an empty string. Each
 * reporting function asks Wanted first, so a default ErrorText can be passed without a check.
 */
#include "imaging/error_text.h"

#include <cstddef>

#include "imaging/bounded_format.h"

namespace Glimtak {
namespace {

bool Wanted(ErrorText error) {
    return error.buffer != nullptr && error.capacity > 0;
}

void Terminate(ErrorText error) {
    // Needs Wanted to have passed: a capacity of 0 would index before the buffer.
    error.buffer[error.capacity - 1] = 0;
}

}  // namespace

void ReportError(ErrorText error, const char* message) {
    if (!Wanted(error))
        return;
    BoundedFormat(error.buffer, static_cast<std::size_t>(error.capacity), "%s", message);
    Terminate(error);
}

void ReportErrorCode(ErrorText error, const char* message, std::uint32_t resultCode) {
    if (!Wanted(error))
        return;
    BoundedFormat(error.buffer, static_cast<std::size_t>(error.capacity), "%s (hr=0x%08X)", message,
                  static_cast<unsigned>(resultCode));
    Terminate(error);
}

void ReportSuccess(ErrorText error) {
    if (!Wanted(error))
        return;
    error.buffer[0] = 0;
}

}  // namespace Glimtak
