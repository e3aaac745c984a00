#pragma once
// The rules of the local media server: which URL names which file of a mapped folder, which
// relative paths are refused, byte ranges, content types, the answers' header blocks, and how a
// "mapFolder" path becomes a folder. Portable: the Win32 glue resolves paths and opens files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WebView2ToolHost {

// Files up to this size are read whole into memory; larger ones are streamed from disk.
inline constexpr std::uint64_t kWholeFileInMemoryLimit = 8388608;
// The most bytes one ranged answer carries; a media element asks again for the rest.
inline constexpr std::uint64_t kMaxRangePart = 4194304;

// The content type for the text from the path's last "." (ASCII capitals lowered);
// application/octet-stream for anything not in the table or without a ".".
std::u16string_view MimeTypeForPath(std::u16string_view path);

// "%" and two hexadecimal digits (either case) become that byte, every other byte is copied; the
// result is read as UTF-8 (invalid sequences become U+FFFD).
std::u16string PercentDecode(std::string_view bytes);

// What a request URL under the media host asks for.
struct MediaUri {
    enum class Kind {
        Decline,   // not under the media host, or exactly its root: the browser goes on alone
        NotFound,  // under the media host but naming no mapping
        File,      // key and relative path (backslashes, not yet checked)
    };
    Kind kind = Kind::Decline;
    std::u16string key;
    std::u16string relative;
};

// Splits "https://" + mediaHost + "/" + key + "/" + path (host compared without ASCII case, the
// query dropped, the path percent-decoded, "/" turned into "\").
MediaUri SplitMediaUri(std::u16string_view uri, std::u16string_view mediaHost);

// Whether a relative path may be looked up inside a mapped folder. Refused: an empty path, a
// colon anywhere (drives, streams), a control character (a NUL would cut the path short), a
// segment of dots and spaces only that has two dots or more (Windows reads ".. " and "..." as
// ".."), and a segment naming a device (CON, NUL, AUX, PRN, COM1-9, LPT1-9, CONIN$, CONOUT$,
// with or without an extension).
bool MediaRelativePathAllowed(std::u16string_view relative);

// folder, a backslash unless the folder already ends in one, then the relative path.
std::u16string JoinMediaPath(std::u16string_view folder, std::u16string_view relative);

// Whether candidate is folder or lies below it, on a separator boundary. Both must already be
// full paths folded to one letter case by the caller.
bool PathLiesInside(std::u16string_view folder, std::u16string_view candidate);

// "\\?\..." and "\\.\..." (also with forward slashes): forms that bypass the path rules.
bool IsDeviceNamespacePath(std::u16string_view path);

// The first range of a "Range" header: "bytes=" (ASCII case ignored), at least one character
// before the first "-", first and last as unsigned decimal prefixes. No last when nothing
// follows the "-". Anything else, suffix ranges included, is no range.
struct ByteRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;
};
std::optional<ByteRange> ParseRangeHeader(std::u16string_view header);

// The answer for a file of the given size: 200 with the whole file, 206 with a part of at most
// kMaxRangePart bytes, or 416 when the range starts at or past the end.
struct MediaAnswer {
    int status = 200;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
MediaAnswer DecideMediaAnswer(std::uint64_t size, const std::optional<ByteRange>& range);

// Reason texts and header blocks (each line ending in CR LF) of the answers. The blocks carry no
// CORS header: CorsHeaders adds it for the page's own origin only.
std::u16string_view ReasonPhrase(int status);
std::u16string WholeFileHeaders(std::u16string_view contentType, std::uint64_t size);
std::u16string PartialHeaders(std::u16string_view contentType, std::uint64_t first,
                              std::uint64_t length, std::uint64_t size);
std::u16string NotFoundHeaders();
inline constexpr char kNotFoundBody[] = "not found";
std::u16string RangeNotSatisfiableHeaders(std::uint64_t size);
std::u16string ServerErrorHeaders();

// The page's origin: "https://" + appHost for the page from its on-disk site, "null" (the
// opaque origin) for the page shown from memory.
std::u16string PageOrigin(std::u16string_view appHost, bool pageFromMemory);
// "Access-Control-Allow-Origin: <origin>" and "Vary: Origin" when the request's Origin header is
// the page's origin (the scheme and host compared without ASCII case), so that the page's
// canvas can read the pictures it draws; nothing for any other origin or none.
std::u16string CorsHeaders(std::u16string_view requestOrigin, std::u16string_view pageOrigin);

// mapFolder: trailing backslashes and slashes removed while the path is longer than three
// characters (a drive root keeps its backslash).
std::u16string TrimTrailingSeparators(std::u16string_view path);

// The folder of a file path: cut at its last separator when that stands at index 3 or later; a
// file directly in a drive root ("C:\name") maps the drive root "C:\". Other paths unchanged.
std::u16string ContainingFolder(std::u16string_view path);

// "https://" + host + "/" + key + "/".
std::u16string MediaBaseUrl(std::u16string_view mediaHost, std::u16string_view key);

// The "result" replies of mapFolder.
std::u16string MapFolderSuccessJson(std::u16string_view id, std::u16string_view mediaHost,
                                    std::u16string_view baseUrl);
std::u16string MapFolderFailureJson(std::u16string_view id, std::u16string_view message);

inline constexpr char16_t kPathEmptyText[] = u"路径为空";
inline constexpr char16_t kPathMissingText[] = u"路径不存在";
inline constexpr char16_t kMediaNotReadyText[] = u"媒体通道尚未就绪";

}  // namespace WebView2ToolHost
