/*
 * Runs BoundedFormat through a table of calls and then checks the refused calls and the error-text
 * helpers built around a caller's buffer. A table row gives a capacity, a call, and the text and
 * result that call must produce. Buffers are filled with 'Z' before use, so a byte that still
 * holds 'Z' was left alone and a changed one gives away a stray write. The result is the text
 * length without its terminator when everything fits, and -1 when the text was cut or the
 * arguments were refused.
 */
#include "imaging/bounded_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "imaging/error_text.h"

namespace Glimtak {
namespace {

// The call is a function pointer because the rows pass different numbers and types of format
// arguments. A lambda converts to it only while it captures nothing, so a row's arguments have to
// be written inside its lambda.
struct FormatCase {
    const char* name;
    std::size_t capacity;
    int (*format)(char* buffer, std::size_t capacity);
    const char* expectedText;
    int expectedResult;
};

// The capacity counts the terminator: "abcde" returns 5 at capacity 6, but gives "abcd" and -1 at
// capacity 5. A minus sign goes before the padding and counts towards the width, so %5d of -42 is
// the sign, two spaces and two digits. Fixed-point text has a space where the minus would stand,
// and it drops digits instead of rounding: 0.125 with two digits is " 0.12". A new row's capacity
// must not exceed the 80-byte buffer of the test below.
const FormatCase kFormatCases[] = {
    {"capacity 1 keeps only the terminator", 1,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%s", "x"); }, "", -1},
    {"capacity 1 with empty output", 1,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, ""); }, "", 0},
    {"string cut at capacity 4", 4,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%s", "abcdef"); }, "abc", -1},
    {"exact fit", 6, [](char* b, std::size_t c) { return BoundedFormat(b, c, "%s", "abcde"); },
     "abcde", 5},
    {"one byte short", 5, [](char* b, std::size_t c) { return BoundedFormat(b, c, "%s", "abcde"); },
     "abcd", -1},
    {"null string", 32,
     [](char* b, std::size_t c) {
         return BoundedFormat(b, c, "%s", static_cast<const char*>(nullptr));
     },
     "(null)", 6},
    {"string precision", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%.2s", "abcdef"); }, "ab", 2},
    {"string width ignored", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%05s", "ab"); }, "ab", 2},
    {"zero-padded unsigned", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%04u", 7u); }, "0007", 4},
    {"width never cuts", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%03u", 1234u); }, "1234", 4},
    {"sign before zero padding", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%05d", -42); }, "-0042", 5},
    {"sign before space padding", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%5d", -42); }, "-  42", 5},
    {"space padding", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%3d|%i", 0, 17); }, "  0|17", 6},
    {"most negative 64-bit", 32,
     [](char* b, std::size_t c) {
         // The magnitude, 9223372036854775808, is one more than a long long can hold, so negating
         // the value as a signed number would overflow. Nineteen digits and the sign make 20.
         return BoundedFormat(b, c, "%lld", static_cast<long long>(INT64_MIN));
     },
     "-9223372036854775808", 20},
    {"most negative 32-bit", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%d", INT_MIN); }, "-2147483648", 11},
    {"l has no effect", 32, [](char* b, std::size_t c) { return BoundedFormat(b, c, "%ld", 5); },
     "5", 1},
    {"64-bit unsigned and hex", 64,
     [](char* b, std::size_t c) {
         return BoundedFormat(b, c, "%llu %llx", 18446744073709551615ull, 0x1234567890abcull);
     },
     "18446744073709551615 1234567890abc", 34},
    {"upper-case hex byte", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%02X", 10); }, "0A", 2},
    {"result code", 64,
     [](char* b, std::size_t c) {
         // The result counts bytes, not characters: the two Chinese characters take three bytes
         // each in UTF-8, and the 16 bytes of " (hr=0x80070002)" bring 6 to 22.
         return BoundedFormat(b, c, "%s (hr=0x%08X)", "失败", static_cast<unsigned>(-2147024894));
     },
     "失败 (hr=0x80070002)", 22},
    {"percent and char", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%%%c", 'Q'); }, "%Q", 2},
    {"unknown conversion consumes nothing", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%q%d", 5); }, "q5", 2},
    {"unsupported flag is ordinary text", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%-5d%d", 7); }, "-5d7", 4},
    {"trailing percent ends output", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "ab%"); }, "ab", 2},
    {"cut-off conversion ends output", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "ab%05.3l"); }, "ab", 2},
    {"fixed default precision", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%f", 1.5); }, " 1.500000", 9},
    {"fixed negative", 32, [](char* b, std::size_t c) { return BoundedFormat(b, c, "%f", -0.25); },
     "-0.250000", 9},
    {"fixed truncates", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%.0f|%.2f", 2.5, 0.125); },
     " 2.| 0.12", 9},
    {"fixed nine digits at most", 32,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%.9f|%.12f", 0.5, 0.5); },
     " 0.500000000| 0.500000000", 25},
    {"fixed out of range", 64,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%.1f", 1e30); },
     " 18446744073709551615.0", 23},
    {"read-out label", 64,
     [](char* b, std::size_t c) {
         // The zero padding turns a channel of 0 into "00"; without it the colour would come out
         // with fewer than six digits.
         return BoundedFormat(b, c, "X:%d  Y:%d  RGB(%d,%d,%d)  #%02X%02X%02X", -5, 12, 255, 0, 16,
                              255, 0, 16);
     },
     "X:-5  Y:12  RGB(255,0,16)  #FF0010", 34},
    {"numbered file name", 64,
     [](char* b, std::size_t c) {
         return BoundedFormat(b, c, "%s\\%s_%d%s", "C:\\out", "Snap", 3, ".png");
     },
     "C:\\out\\Snap_3.png", 17},
    {"huge width stops at the buffer", 8,
     [](char* b, std::size_t c) { return BoundedFormat(b, c, "%999999999999d", 1); }, "       ",
     -1},
};

TEST(BoundedFormat, FormatsByItsOwnRules) {
    for (const FormatCase& formatCase : kFormatCases) {
        char buffer[80];
        // The fill has to come before the call. In the row with capacity 5, bytes 0 to 4 may
        // change while bytes 5 to 79 must still be 'Z'.
        std::memset(buffer, 'Z', sizeof(buffer));
        // The call is told the row's capacity, not the larger real size, so an overrun lands
        // inside this array and is reported instead of damaging other memory.
        const int result = formatCase.format(buffer, formatCase.capacity);
        EXPECT_EQ(result, formatCase.expectedResult) << formatCase.name;
        EXPECT_STREQ(buffer, formatCase.expectedText) << formatCase.name;
        // Nothing is written at or beyond the capacity.
        for (std::size_t i = formatCase.capacity; i < sizeof(buffer); ++i) {
            // The ASSERT leaves the test at the first stray byte, while the two EXPECT checks
            // above let the remaining rows run.
            ASSERT_EQ(buffer[i], 'Z') << formatCase.name << " wrote past its capacity at " << i;
        }
    }
}

// A refused call writes no terminator either, so its buffer must not be read as a string. A cut
// text also returns -1 but is terminated, which means -1 alone does not tell the two apart.
TEST(BoundedFormat, InvalidArgumentsWriteNothing) {
    char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_EQ(BoundedFormat(nullptr, 8, "%s", "a"), -1);
    EXPECT_EQ(BoundedFormat(buffer, 0, "%s", "a"), -1);
    EXPECT_EQ(BoundedFormat(buffer, sizeof(buffer), nullptr), -1);
    // The array has no terminator, so the length is passed explicitly.
    EXPECT_EQ(std::string(buffer, 4), "ZZZZ");
}

TEST(ErrorText, FollowsTheMessageConvention) {
    char buffer[64];
    std::memset(buffer, 'Z', sizeof(buffer));
    ReportError({buffer, 64}, "截图失败");
    EXPECT_STREQ(buffer, "截图失败");
    ReportErrorCode({buffer, 64}, "创建 WIC 工厂失败", 0x80004005u);
    EXPECT_STREQ(buffer, "创建 WIC 工厂失败 (hr=0x80004005)");
    // The buffer still holds the last error here, so success has to put a terminator in the first
    // byte; leaving the buffer alone would keep the old message.
    ReportSuccess({buffer, 64});
    EXPECT_EQ(buffer[0], 0);

    // A short buffer keeps a terminator at its last byte.
    char small[6];
    std::memset(small, 'Z', sizeof(small));
    ReportError({small, 6}, "abcdefgh");
    EXPECT_STREQ(small, "abcde");

    // No message wanted: nothing is touched.
    char untouched[4] = {'Z', 'Z', 'Z', 'Z'};
    ReportError({untouched, 0}, "x");
    // Converted to an unsigned size, -3 would become a huge capacity, so the sign has to be
    // checked before such a conversion.
    ReportError({untouched, -3}, "x");
    ReportSuccess({untouched, 0});
    ReportError({nullptr, 8}, "x");
    ReportSuccess({nullptr, 8});
    EXPECT_EQ(std::string(untouched, 4), "ZZZZ");
}

}  // namespace
}  // namespace Glimtak
