/*
 * String functions for request interception and folder serving; they keep no state between calls,
 * and those that can reject input do so through a bool. For a mapped host they form a chain:
 * VirtualHostPath cuts out and decodes the path, IsSafeRelativePath checks it, ContentTypeForPath
 * labels the file. The order matters, because the check looks for literal characters and "%2e%2e"
 * becomes ".." only by decoding. Letter case is folded for ASCII alone, so results do not depend
 * on the locale.
 */
#include "tools/webview2_standin/standin_text.h"

#include <cctype>

#include "common/ascii_text.h"

namespace WebView2Standin {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: returns 0 to 63, or -1 for a character outside it. '=' also gives -1, so
// the decoder handles padding before calling this.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Leaves bytes above 127 alone, so UTF-8 sequences pass through unchanged.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes '\r' only at the end, where a CR LF line leaves it after the split at '\n'. The result
// is a view into the caller's text and lives no longer than that.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter: where char is signed, a byte such as 0xFF would
        // extend to all ones and overwrite the neighbouring bytes.
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(value >> 18) & 63]);
        out.push_back(kAlphabet[(value >> 12) & 63]);
        out.push_back(kAlphabet[(value >> 6) & 63]);
        out.push_back(kAlphabet[value & 63]);
    }
    // 0, 1 or 2 bytes remain. A single "M" (0x4D) gives the digits 19 and 16, so the output is
    // "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(value >> 18) & 63]);
        out.push_back(kAlphabet[(value >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(value >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// On failure bytes may already hold the part decoded so far, so callers must look at the result
// first.
bool DecodeBase64(std::string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    unsigned accumulator = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int digit = Base64Digit(c);
        // Once a '=' has been seen only more padding or whitespace may follow, so "QQ==QQ" fails.
        if (digit < 0 || padding > 0)
            return false;
        // Old bits drop off the top of the unsigned value without harm, since only the lowest 8 to
        // 12 bits are ever read.
        accumulator = (accumulator << 6) | static_cast<unsigned>(digit);
        bits += 6;
        // Each digit adds 6 bits, and a byte is taken as soon as 8 are present. For "TWFu" the
        // count runs 6, 12 to 4, 10 to 2, 8 to 0, giving three bytes.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return padding <= 2;
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtracking point: linear in practice, no recursion.
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::string_view::npos;
    size_t starT = 0;
    while (t < text.size()) {
        // A '*' in the pattern is always the wildcard, also where the text holds a '*' itself.
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers this star and lets it match nothing at first. Only the latest star is
            // needed, because an earlier one that matched as little as possible already leaves the
            // most text for the rest.
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // Mismatch: the star takes one more character and the pattern resumes right after it.
            // With "a*b" and "axbxb" the first 'b' matches too early, so the star grows until the
            // last 'b' ends the text.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so whatever remains of the pattern must be able to match nothing, which
    // only stars can.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string ContentTypeForPath(std::string_view path) {
    struct Entry {
        const char* extension;
        const char* type;
    };
    static const Entry kTypes[] = {
        {".html", "text/html"},        {".htm", "text/html"},     {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".css", "text/css"},      {".json", "application/json"},
        {".txt", "text/plain"},        {".svg", "image/svg+xml"}, {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},   {".gif", "image/gif"},
        {".bmp", "image/bmp"},         {".webp", "image/webp"},   {".ico", "image/x-icon"},
        {".woff", "font/woff"},        {".woff2", "font/woff2"},  {".ttf", "font/ttf"},
        {".wasm", "application/wasm"}, {".mp4", "video/mp4"},     {".webm", "video/webm"},
        {".mp3", "audio/mpeg"},        {".wav", "audio/wav"},     {".xml", "text/xml"},
    };
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string extension;
    for (char c : path.substr(dot))
        extension.push_back(LowerAscii(c));
    for (const Entry& entry : kTypes) {
        if (extension == entry.extension)
            return entry.type;
    }
    return "application/octet-stream";
}

bool VirtualHostPath(std::string_view url, std::string_view host, std::string& path) {
    path.clear();
    constexpr std::string_view kScheme = "https://";
    // Guarantees that both loops below stay inside url and that at least one character is left for
    // the slash.
    if (url.size() < kScheme.size() + host.size() + 1)
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (LowerAscii(url[i]) != kScheme[i])
            return false;
    }
    url.remove_prefix(kScheme.size());
    for (size_t i = 0; i < host.size(); ++i) {
        if (LowerAscii(url[i]) != LowerAscii(host[i]))
            return false;
    }
    url.remove_prefix(host.size());
    // The slash must follow the host directly. This turns away a longer host name that merely
    // begins with host, and also an address with a port.
    if (url.empty() || url.front() != '/')
        return false;
    url.remove_prefix(1);
    // Cut before decoding, so an escaped "%3F" stays in the path as a question mark instead of
    // starting a query.
    const size_t end = url.find_first_of("?#");
    if (end != std::string_view::npos)
        url = url.substr(0, end);
    for (size_t i = 0; i < url.size(); ++i) {
        // Decodes in a single pass: "%41" becomes 'A', while "%2541" becomes "%41" and stays so. A
        // '%' without two hex digits after it is copied unchanged.
        if (url[i] == '%' && i + 2 < url.size() && Glimtak::HexDigitValue(url[i + 1]) >= 0 &&
            Glimtak::HexDigitValue(url[i + 2]) >= 0) {
            path.push_back(static_cast<char>(Glimtak::HexDigitValue(url[i + 1]) * 16 +
                                             Glimtak::HexDigitValue(url[i + 2])));
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    return true;
}

namespace {

// Names the system opens as devices, in any folder and with any extension ("aux.html", "COM1",
// "nul .txt"): compared without ASCII case, up to the first dot, trailing blanks ignored.
bool IsDeviceName(std::string_view segment) {
    // Without a dot, find returns npos and the whole segment is kept. "nul .txt" is cut to "nul ",
    // and the loop below then drops the blank.
    std::string_view base = segment.substr(0, segment.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.remove_suffix(1);
    std::string name;
    for (char c : base)
        name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$")
        return true;
    // The length test comes first so that a character after the prefix exists. "COM" alone and
    // "COM10" are ordinary names; "com1" is a device.
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0))
        return false;
    const std::string_view number = std::string_view(name).substr(3);
    // A digit, or the superscripts one to three (UTF-8), which the system counts too.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.find(':') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The comparison includes size() itself, so the empty segment after a final slash is visited
    // too; start then becomes size() + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == ".." || IsDeviceName(segment))
            return false;
        start = end + 1;
    }
    // A path that ends in a separator names a folder, and there is no file to serve for it. back()
    // is valid because the empty path was refused at the top.
    return path.back() != '/' && path.back() != '\\';
}

std::vector<std::pair<std::string, std::string>> ParseHeaderBlock(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> headers;
    while (!block.empty()) {
        size_t end = block.find('\n');
        // Without a final '\n', end is npos and substr takes the rest, so the last line needs no
        // line break.
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        const size_t colon = line.find(':');
        // Lines without a colon, blank ones included, are skipped and do not end the block.
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, colon));
        if (name.empty())
            continue;
        // Splits at the first colon only, so a value may contain more of them. Repeated names stay
        // separate entries in their order, as headers like Set-Cookie need, and an empty value is
        // kept.
        headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
    }
    return headers;
}

}  // namespace WebView2Standin
