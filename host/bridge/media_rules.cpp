/*
 * Holds the rules for serving local media files over a virtual https host, as functions on text
 * and numbers that touch no files. A request address is split into a folder key and a relative
 * path, the path is checked and joined to a folder, and the Range header decides status, offset
 * and length, from which the header texts are built. Other functions derive folders from paths and
 * write the folder-mapping replies. There is no shared state, but the path check relies on the
 * backslashes that SplitMediaUri produces.
 */
#include "host/bridge/media_rules.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "common/ascii_text.h"
#include "common/utf_text.h"
#include "host/bridge/json_text.h"

namespace WebView2ToolHost {
namespace {

constexpr std::u16string_view kOctetStream = u"application/octet-stream";

// Extensions include the dot and are compared whole, ignoring ASCII case. The count is part of the
// type, so it has to grow with the list.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 26> kMimeTypes{{
    {u".png", u"image/png"},       {u".jpg", u"image/jpeg"},     {u".jpeg", u"image/jpeg"},
    {u".gif", u"image/gif"},       {u".bmp", u"image/bmp"},      {u".webp", u"image/webp"},
    {u".tif", u"image/tiff"},      {u".tiff", u"image/tiff"},    {u".ico", u"image/x-icon"},
    {u".svg", u"image/svg+xml"},   {u".mp4", u"video/mp4"},      {u".m4v", u"video/mp4"},
    {u".mov", u"video/quicktime"}, {u".webm", u"video/webm"},    {u".mkv", u"video/x-matroska"},
    {u".avi", u"video/x-msvideo"}, {u".wmv", u"video/x-ms-wmv"}, {u".flv", u"video/x-flv"},
    {u".ts", u"video/mp2t"},       {u".mp3", u"audio/mpeg"},     {u".wav", u"audio/wav"},
    {u".flac", u"audio/flac"},     {u".aac", u"audio/aac"},      {u".m4a", u"audio/aac"},
    {u".ogg", u"audio/ogg"},       {u".wma", u"audio/x-ms-wma"},
}};

constexpr std::u16string_view kRanges = u"Accept-Ranges: bytes\r\n";

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

std::u16string Decimal(std::uint64_t value) {
    std::u16string digits;
    // Runs at least once, so zero is written as "0".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Spaces and tabs skipped, then decimal digits; saturates instead of wrapping, so a huge first
// byte is past every end rather than near the start.
std::uint64_t DecimalPrefix(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const unsigned digit = text[i] - u'0';
        // The test is made before multiplying, so the product cannot wrap. At 1844674407370955161
        // a next digit 5 still fits and gives exactly the maximum, while 6 saturates. Once at the
        // maximum, the value stays there for all further digits.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           Glimtak::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// A segment Windows may read as the parent folder once it trims trailing dots and spaces.
bool IsDotsAndSpacesSegment(std::u16string_view segment) {
    std::size_t dots = 0;
    for (const char16_t c : segment) {
        if (c == u'.')
            ++dots;
        else if (c != u' ')
            return false;
    }
    // A single dot names the current folder and passes; "..", "..." and ". ." do not.
    return dots >= 2;
}

bool IsDeviceName(std::u16string_view segment) {
    // The name before its first dot, trailing spaces trimmed: "nul.txt" and "CON " are devices.
    std::u16string_view base = segment.substr(0, segment.find(u'.'));
    while (!base.empty() && base.back() == u' ')
        base.remove_suffix(1);
    static constexpr std::u16string_view kPlain[] = {u"con", u"prn",    u"aux",
                                                     u"nul", u"conin$", u"conout$"};
    for (const auto name : kPlain) {
        if (Glimtak::EqualsIgnoringAsciiCase(base, name))
            return true;
    }
    // Covers com1 to com9 and lpt1 to lpt9. The length test comes first, so longer names such as
    // com10 are ordinary files.
    if (base.size() == 4 && base[3] >= u'1' && base[3] <= u'9')
        return Glimtak::EqualsIgnoringAsciiCase(base.substr(0, 3), u"com") ||
               Glimtak::EqualsIgnoringAsciiCase(base.substr(0, 3), u"lpt");
    return false;
}

}  // namespace

std::u16string_view MimeTypeForPath(std::u16string_view path) {
    // The last dot may belong to a folder name. For a.b\clip the extension is then .b\clip, which
    // matches no entry, so the default type is returned.
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return kOctetStream;
    const std::u16string_view extension = path.substr(dot);
    for (const auto& [known, type] : kMimeTypes) {
        if (Glimtak::EqualsIgnoringAsciiCase(extension, known))
            return type;
    }
    return kOctetStream;
}

// Decodes to bytes first and converts from UTF-8 at the end, because one character may span
// several escapes: %C3%A9 is a single letter. Each escape is decoded once, so %2541 becomes %41
// and stays so.
std::u16string PercentDecode(std::string_view bytes) {
    std::string decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An escape that is cut short or has a non-hexadecimal digit is kept literally, as in
        // "50%".
        if (bytes[i] == '%' && i + 2 < bytes.size() && Glimtak::HexDigitValue(bytes[i + 1]) >= 0 &&
            Glimtak::HexDigitValue(bytes[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(Glimtak::HexDigitValue(bytes[i + 1]) * 16 +
                                                Glimtak::HexDigitValue(bytes[i + 2])));
            i += 2;
        } else {
            decoded.push_back(bytes[i]);
        }
    }
    return Glimtak::Utf8ToUtf16(decoded);
}

// Splits an address of the media host into key and relative path: after the host,
// k1/a%20b/c.mp4?x=1 gives key k1 and relative a b\c.mp4. An address of another host, or one with
// nothing after the host's slash, returns the default result; one without a slash after the key is
// NotFound.
MediaUri SplitMediaUri(std::u16string_view uri, std::u16string_view mediaHost) {
    MediaUri result;
    const std::u16string prefix = u"https://" + std::u16string(mediaHost) + u"/";
    if (uri.size() <= prefix.size() || !StartsWithIgnoringAsciiCase(uri, prefix))
        return result;
    std::u16string_view rest = uri.substr(prefix.size());
    rest = rest.substr(0, rest.find(u'?'));
    const std::string bytes = Glimtak::Utf16ToUtf8(rest);
    const std::size_t slash = bytes.find('/');
    result.kind = MediaUri::Kind::NotFound;
    if (slash == std::string::npos)
        return result;
    result.kind = MediaUri::Kind::File;
    // The key is taken as written, without percent decoding; only the relative part is decoded.
    result.key = Glimtak::Utf8ToUtf16(bytes.substr(0, slash));
    result.relative = PercentDecode(std::string_view(bytes).substr(slash + 1));
    // Must follow the decoding, so that a slash written as %2F also becomes a separator and
    // MediaRelativePathAllowed sees the segments on both sides of it.
    std::replace(result.relative.begin(), result.relative.end(), u'/', u'\\');
    return result;
}

// Checks a decoded relative path segment by segment and refuses it if one segment is unacceptable.
// Only backslashes separate segments here, so slashes must have been converted before.
bool MediaRelativePathAllowed(std::u16string_view relative) {
    if (relative.empty())
        return false;
    for (const char16_t c : relative) {
        // A colon could introduce a drive letter or an alternate data stream; units below 0x20
        // include the null that would end the path early in a Windows call.
        if (c == u':' || c < 0x20)
            return false;
    }
    std::size_t start = 0;
    // The comparison includes the size, so the part after a trailing backslash is examined as an
    // empty segment. The loop still ends, since start then moves past the size.
    while (start <= relative.size()) {
        std::size_t end = relative.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = relative.size();
        const std::u16string_view segment = relative.substr(start, end - start);
        if (segment == u".." || IsDotsAndSpacesSegment(segment) || IsDeviceName(segment))
            return false;
        start = end + 1;
    }
    return true;
}

// Joins text only and checks nothing. A folder that already ends in a backslash, such as a drive
// root, gets no second one.
std::u16string JoinMediaPath(std::u16string_view folder, std::u16string_view relative) {
    std::u16string file(folder);
    if (file.empty() || file.back() != u'\\')
        file.push_back(u'\\');
    file += relative;
    return file;
}

// Compares units exactly, including case, so both paths must be in the same spelling. The folder
// itself counts as inside.
bool PathLiesInside(std::u16string_view folder, std::u16string_view candidate) {
    if (folder.empty() || candidate.size() < folder.size() ||
        candidate.substr(0, folder.size()) != folder)
        return false;
    // A common prefix is not enough: D:\media2\a starts with D:\media but lies elsewhere, so a
    // separator must stand at the boundary. Equal lengths are tested first, which keeps the index
    // below in range.
    return candidate.size() == folder.size() || IsSeparator(folder.back()) ||
           IsSeparator(candidate[folder.size()]);
}

bool IsDeviceNamespacePath(std::u16string_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3]);
}

// Reads "bytes=500-" as first 500 with no last, and "bytes=0-99" as 0 and 99. A suffix form such
// as "bytes=-500" gives nothing, and DecideMediaAnswer then serves the whole file. After the first
// range, the digits stop at a comma and the rest is ignored.
std::optional<ByteRange> ParseRangeHeader(std::u16string_view header) {
    constexpr std::u16string_view kUnit = u"bytes=";
    if (!StartsWithIgnoringAsciiCase(header, kUnit))
        return std::nullopt;
    const std::u16string_view byteRange = header.substr(kUnit.size());
    const std::size_t dash = byteRange.find(u'-');
    if (dash == std::u16string_view::npos || dash == 0)
        return std::nullopt;
    ByteRange range;
    range.first = DecimalPrefix(byteRange.substr(0, dash));
    if (dash + 1 < byteRange.size())
        range.last = DecimalPrefix(byteRange.substr(dash + 1));
    return range;
}

// Returns status, first byte and length. For a size of 1000, the range 900-5000 ends at 999 and
// gives 206, 900, 100, unless kMaxRangePart is smaller than that.
MediaAnswer DecideMediaAnswer(std::uint64_t size, const std::optional<ByteRange>& range) {
    if (!range)
        return {200, 0, size};
    const std::uint64_t first = range->first;
    // Also catches each range on an empty file, so size - 1 below cannot wrap, and a first byte
    // that DecimalPrefix saturated.
    if (first >= size)
        return {416, 0, 0};
    std::uint64_t last = range->last.value_or(size - 1);
    // An end before the start is raised to the start, so the answer has at least one byte.
    last = std::max(last, first);
    if (last >= size)
        last = size - 1;
    // A longer part is cut to the limit. The client learns the real end from Content-Range and has
    // to request the remainder.
    if (last - first + 1 > kMaxRangePart)
        last = first + kMaxRangePart - 1;
    return {206, first, last - first + 1};
}

std::u16string_view ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return u"OK";
        case 206:
            return u"Partial Content";
        case 404:
            return u"Not Found";
        case 416:
            return u"Range Not Satisfiable";
        default:
            return u"Internal Server Error";
    }
}

// Like the other header builders, ends each line with a line break, so further lines such as those
// of CorsHeaders can be appended directly.
std::u16string WholeFileHeaders(std::u16string_view contentType, std::uint64_t size) {
    return u"Content-Type: " + std::u16string(contentType) + u"\r\nContent-Length: " +
           Decimal(size) + u"\r\n" + std::u16string(kRanges) +
           u"Cache-Control: no-cache\r\n";
}

// Length must be at least one, as in each 206 from DecideMediaAnswer, because the last byte is
// first + length - 1: 900 and 100 of 1000 give "bytes 900-999/1000".
std::u16string PartialHeaders(std::u16string_view contentType, std::uint64_t first,
                              std::uint64_t length, std::uint64_t size) {
    return u"Content-Type: " + std::u16string(contentType) + u"\r\nContent-Length: " +
           Decimal(length) + u"\r\nContent-Range: bytes " + Decimal(first) + u"-" +
           Decimal(first + length - 1) + u"/" + Decimal(size) + u"\r\n" +
           std::u16string(kRanges) + u"Cache-Control: no-cache\r\n";
}

std::u16string NotFoundHeaders() {
    // The length is fixed, so the body has to be nine bytes, the length of "Not Found".
    return u"Content-Type: text/plain\r\nContent-Length: 9\r\n";
}

std::u16string RangeNotSatisfiableHeaders(std::uint64_t size) {
    // The star form names no range and tells the client the actual size, so it can ask again
    // within it.
    return u"Content-Range: bytes */" + Decimal(size) +
           u"\r\nContent-Length: 0\r\n";
}

std::u16string ServerErrorHeaders() {
    return u"Content-Length: 0\r\n";
}

std::u16string PageOrigin(std::u16string_view appHost, bool pageFromMemory) {
    // A page without an address of its own has an opaque origin, which browsers send as the word
    // null.
    if (pageFromMemory)
        return u"null";
    return u"https://" + std::u16string(appHost);
}

// Gives no headers unless the request comes from the page's own origin. An empty page origin never
// matches, not even an empty request origin. The request's spelling is echoed because browsers
// compare the value exactly, and Vary stops a cache from reusing the answer for another origin.
std::u16string CorsHeaders(std::u16string_view requestOrigin, std::u16string_view pageOrigin) {
    if (pageOrigin.empty() || !Glimtak::EqualsIgnoringAsciiCase(requestOrigin, pageOrigin))
        return {};
    return u"Access-Control-Allow-Origin: " + std::u16string(requestOrigin) +
           u"\r\nVary: Origin\r\n";
}

std::u16string TrimTrailingSeparators(std::u16string_view path) {
    // Stops at three units so that a drive root keeps its separator: C: alone would mean the
    // current folder on that drive.
    while (path.size() > 3 && IsSeparator(path.back()))
        path.remove_suffix(1);
    return std::u16string(path);
}

std::u16string ContainingFolder(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos)
        return std::u16string(path);
    if (separator >= 3)
        return std::u16string(path.substr(0, separator));
    if (separator == 2 && path[1] == u':')
        return std::u16string(path.substr(0, 3));
    return std::u16string(path);
}

// The counterpart of SplitMediaUri, which cuts at the first slash after the host. The key is
// inserted without encoding, so it must not contain a slash.
std::u16string MediaBaseUrl(std::u16string_view mediaHost, std::u16string_view key) {
    return u"https://" + std::u16string(mediaHost) + u"/" + std::u16string(key) + u"/";
}

std::u16string MapFolderSuccessJson(std::u16string_view id, std::u16string_view mediaHost,
                                    std::u16string_view baseUrl) {
    return u"{\"type\":\"result\",\"id\":\"" + EscapeJsonText(id) + u"\",\"ok\":true,\"host\":\"" +
           EscapeJsonText(mediaHost) + u"\",\"baseUrl\":\"" + EscapeJsonText(baseUrl) + u"\"}";
}

// Has the same type and id members as the success reply, so the page tells them apart by ok.
std::u16string MapFolderFailureJson(std::u16string_view id, std::u16string_view message) {
    return u"{\"type\":\"result\",\"id\":\"" + EscapeJsonText(id) +
           u"\",\"ok\":false,\"message\":\"" + EscapeJsonText(message) + u"\"}";
}

}  // namespace WebView2ToolHost
