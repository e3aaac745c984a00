/*
 * Converts between UTF-8 and UTF-16 and finds safe places to cut UTF-8. Neither conversion reports
 * failure: a malformed sequence or lone surrogate becomes U+FFFD and the scan goes on with what
 * follows. Lengths come from the views, so embedded zeros are converted like other characters,
 * except in Utf16Length, which stops at the first zero.
 */
#include "common/utf_text.h"

namespace Glimtak {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes one sequence at text[pos]; returns the code point or -1 and the bytes consumed.
// Bounds for the second byte follow the well-formed table, so overlongs and surrogates
// stop at the first offending byte.
long DecodeSequence(std::string_view text, std::size_t pos, std::size_t& used) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte counts as consumed even on failure, so the caller's loop moves forward.
    used = 1;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    // The range narrows for four leads: after E0 a second byte below A0 would be overlong, after
    // ED one above 9F would give a surrogate, after F0 one below 90 would be overlong, and after
    // F4 one above 8F would exceed U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    long value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos + used >= text.size())
            return -1;
        const auto byte = static_cast<unsigned char>(text[pos + used]);
        // The offending byte is not counted in used, so it is decoded afresh: E2 41 yields U+FFFD
        // and then "A".
        if (i == 0 ? (byte < low || byte > high) : !IsContinuation(byte))
            return -1;
        value = (value << 6) | (byte & 0x3F);
        ++used;
    }
    return value;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string result;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    result.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t used = 0;
        const long value = DecodeSequence(utf8, pos, used);
        pos += used;
        if (value < 0) {
            result.push_back(kReplacement);
        } else if (value < 0x10000) {
            result.push_back(static_cast<char16_t>(value));
        } else {
            // U+1F600 leaves offset 0xF600, which splits into the pair D83D DE00.
            const long offset = value - 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string result;
    // A single unit needs at most 3 bytes, and a surrogate pair takes 4 for its two units.
    result.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        unsigned long value = utf16[i];
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // The low half is already part of value, so it is skipped.
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = kReplacement;
        }
        if (value < 0x80) {
            result.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (value >> 6)));
            result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (value >> 12)));
            result.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (value >> 18)));
            result.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return result;
}

std::size_t Utf8BoundaryPrefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    // Reading text[cut] stays in range because the text is longer than maxBytes. For "a€" (61 E2
    // 82 AC) and a limit of 2, cut moves from 82 back to E2 and the result is 1.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so the cut lands before a lead byte.
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return cut;
}

std::size_t Utf16Length(const char16_t* text) {
    if (text == nullptr)
        return 0;
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

}  // namespace Glimtak
