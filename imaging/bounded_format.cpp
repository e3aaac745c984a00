/*
 * Formats text into a caller's buffer with a small set of printf conversions. BoundedFormat walks
 * the format once, reads the arguments in order and hands each to a Put helper. The helpers write
 * only through Output, which alone enforces the capacity and remembers whether a byte was lost.
 * Finish then adds the terminator and turns that state into the return value.
 */
#include "imaging/bounded_format.h"

#include <cstdarg>
#include <cstdint>

namespace Glimtak {
namespace {

// Bytes past the capacity are dropped, never written; the dropped mark turns the result to -1.
struct Output {
    char* buffer;
    std::size_t capacity;
    std::size_t position = 0;
    bool dropped = false;

    void Put(char byte) {
        // One byte is held back for the terminator, so a capacity of 4 takes 3 bytes. Once a byte
        // is dropped the position stays put, so the buffer holds an unbroken start of the text.
        if (position + 1 < capacity) {
            buffer[position++] = byte;
        } else {
            dropped = true;
        }
    }

    // Padding runs can be asked for with huge widths; once bytes are dropped, more of the same
    // changes nothing, so the loop stops there.
    void Repeat(char byte, std::size_t count) {
        for (std::size_t i = 0; i < count && !dropped; ++i)
            Put(byte);
    }

    int Finish() {
        // Put keeps position below capacity, and BoundedFormat refuses a capacity of 0, so this
        // write has room.
        buffer[position] = 0;
        return dropped ? -1 : static_cast<int>(position);
    }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits, saturating instead of overflowing.
std::size_t ReadNumber(const char*& cursor) {
    std::size_t value = 0;
    constexpr std::size_t kLimit = 1u << 30;
    while (IsDigit(*cursor)) {
        // Digits beyond the limit are still consumed, so the cursor ends on the character after
        // the number. No digits at all give 0.
        if (value < kLimit)
            value = value * 10 + static_cast<std::size_t>(*cursor - '0');
        ++cursor;
    }
    return value;
}

// Writes magnitude in the given base, left-padded to width characters.
void PutUnsigned(Output& out, std::uint64_t magnitude, unsigned base, bool upper, std::size_t width,
                 char pad) {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Enough for any 64-bit value in the bases used here: 20 digits in decimal, 16 in hexadecimal.
    char digits[32];
    std::size_t count = 0;
    // Digits come out lowest first and are written backwards below. The body runs at least once,
    // so 0 prints as "0".
    do {
        digits[count++] = digitSet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0 && count < sizeof(digits));
    // Width is a minimum: 42 with width 5 and a zero pad gives 00042, while a longer number is
    // never cut.
    if (width > count)
        out.Repeat(pad, width - count);
    while (count > 0)
        out.Put(digits[--count]);
}

void PutSigned(Output& out, std::int64_t value, std::size_t width, char pad) {
    if (value < 0) {
        // The sign goes ahead of the padding and uses one column of the width: -42 with width 5
        // and a zero pad gives -0042.
        out.Put('-');
        // Negating in unsigned arithmetic keeps the most negative value exact.
        const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
        PutUnsigned(out, magnitude, 10, false, width > 0 ? width - 1 : 0, pad);
    } else {
        PutUnsigned(out, static_cast<std::uint64_t>(value), 10, false, width, pad);
    }
}

void PutFixed(Output& out, double value, bool hasPrecision, std::size_t precision) {
    // Values that are not negative get a space in the sign's place, so 1.5 becomes " 1.500000".
    out.Put(value < 0 ? '-' : ' ');
    double magnitude = value < 0 ? -value : value;
    // Integer parts of 2^64 and above are outside the format's range; they are written as the
    // largest 64-bit value rather than converted with undefined results. NaN writes as 0.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    std::uint64_t whole = 0;
    // Only NaN differs from itself.
    if (magnitude != magnitude) {
        magnitude = 0;
    } else if (magnitude >= kTwoTo64) {
        whole = UINT64_MAX;
        magnitude = 0;
    } else {
        whole = static_cast<std::uint64_t>(magnitude);
        magnitude -= static_cast<double>(whole);
        if (magnitude < 0)
            magnitude = 0;
    }
    PutUnsigned(out, whole, 10, false, 0, ' ');
    out.Put('.');
    // Six digits by default and at most nine; a larger precision is cut to nine without marking
    // the output as dropped.
    std::size_t fractionDigits = hasPrecision ? precision : 6;
    if (fractionDigits > 9)
        fractionDigits = 9;
    for (std::size_t i = 0; i < fractionDigits; ++i) {
        // Digits are peeled off one by one and the rest is cut, not rounded: 1.75 with precision 1
        // gives " 1.7".
        magnitude *= 10;
        int digit = static_cast<int>(magnitude);
        // Keeps the character a digit should the multiplication round up to 10.
        if (digit > 9)
            digit = 9;
        out.Put(static_cast<char>('0' + digit));
        magnitude -= digit;
    }
}

void PutString(Output& out, const char* text, bool hasPrecision, std::size_t precision) {
    if (text == nullptr)
        text = "(null)";
    for (std::size_t i = 0; text[i] != 0 && (!hasPrecision || i < precision); ++i)
        out.Put(text[i]);
}

}  // namespace

int BoundedFormat(char* buffer, std::size_t capacity, const char* format, ...) {
    if (buffer == nullptr || capacity == 0 || format == nullptr)
        return -1;
    Output out{buffer, capacity};
    va_list args;
    va_start(args, format);
    const char* cursor = format;
    while (*cursor != 0) {
        if (*cursor != '%') {
            out.Put(*cursor++);
            continue;
        }
        ++cursor;
        if (*cursor == '%') {
            out.Put('%');
            ++cursor;
            continue;
        }
        // Zero padding is the only flag read, and it must come before the width.
        const bool zeroPad = *cursor == '0';
        if (zeroPad)
            ++cursor;
        const std::size_t width = ReadNumber(cursor);
        bool hasPrecision = false;
        std::size_t precision = 0;
        if (*cursor == '.') {
            ++cursor;
            hasPrecision = true;
            precision = ReadNumber(cursor);
        }
        // Only "ll" selects a 64-bit argument; a single "l" is skipped and the argument is read as
        // an int.
        bool wide = false;
        if (*cursor == 'l') {
            ++cursor;
            if (*cursor == 'l') {
                wide = true;
                ++cursor;
            }
        }
        const char conversion = *cursor;
        if (conversion == 0)
            break;  // a conversion cut off by the end of the format
        ++cursor;
        const char pad = zeroPad ? '0' : ' ';
        switch (conversion) {
            case 'd':
            case 'i':
                // Only the chosen branch runs, so one argument is consumed. Its type must match
                // the conversion, or this and later arguments are misread.
                PutSigned(out, wide ? va_arg(args, long long) : va_arg(args, int), width, pad);
                break;
            case 'u':
            case 'x':
            case 'X': {
                // A 32-bit argument is widened without its sign, so -1 under %x prints as
                // ffffffff, not sixteen digits.
                const std::uint64_t value =
                    wide ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
                PutUnsigned(out, value, conversion == 'u' ? 10 : 16, conversion == 'X', width, pad);
                break;
            }
            case 'c':
                out.Put(static_cast<char>(va_arg(args, int) & 0xFF));
                break;
            case 's':
                PutString(out, va_arg(args, const char*), hasPrecision, precision);
                break;
            case 'f':
                PutFixed(out, va_arg(args, double), hasPrecision, precision);
                break;
            default:
                // An unknown conversion prints its own letter and consumes no argument.
                out.Put(conversion);
                break;
        }
    }
    va_end(args);
    return out.Finish();
}

}  // namespace Glimtak
