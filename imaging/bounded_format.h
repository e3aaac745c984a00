#pragma once
// A printf-like formatter into fixed-size narrow buffers: no allocation, no locale, and exact
// truncation rules, so messages, file names and labels look the same at every limit.

#include <cstddef>

namespace Glimtak {

// Writes the formatted text into buffer, always leaving a terminating 0 when it writes at all.
// Returns -1 (writing nothing) for a null buffer or format or a zero capacity; otherwise the
// number of bytes before the terminator, or -1 if any byte had to be dropped.
int BoundedFormat(char* buffer, std::size_t capacity, const char* format, ...);

}  // namespace Glimtak
