// Feeds arbitrary request URLs and Range headers through the media server's rules. Whatever the
// URL, a path the rules accept must, once Windows has resolved it, still lie inside the mapped
// folder; and every range answer must stay inside the file.
//
// Input: the Range header up to the first 0x01 byte, then the URL. The file size comes from the
// header's length so that small and large files both occur.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "host/bridge/media_rules.h"

namespace {

using namespace WebView2ToolHost;

constexpr char16_t kFolder[] = u"C:\\Users\\Me\\Media.Shots";

std::u16string UpperAscii(std::u16string text) {
    for (auto& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

// A pessimistic model of how Windows makes a drive path full: separators of either kind,
// repeated ones collapsed; trailing dots and spaces of a segment trimmed; a segment of dots and
// spaces only is the parent when it holds two dots or more, else the folder itself; the parent
// of the root is the root.
std::u16string ResolveLikeWindows(const std::u16string& path) {
    std::vector<std::u16string> segments;
    std::size_t start = 3;  // after "C:\"
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = path.size();
        std::u16string segment = path.substr(start, end - start);
        start = end + 1;
        std::size_t dots = 0;
        bool onlyDotsAndSpaces = true;
        for (const char16_t c : segment) {
            if (c == u'.')
                ++dots;
            else if (c != u' ')
                onlyDotsAndSpaces = false;
        }
        if (segment.empty())
            continue;
        if (onlyDotsAndSpaces) {
            if (dots >= 2 && !segments.empty())
                segments.pop_back();
            continue;
        }
        while (!segment.empty() && (segment.back() == u'.' || segment.back() == u' '))
            segment.pop_back();
        segments.push_back(segment);
    }
    std::u16string full = path.substr(0, 3);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0)
            full.push_back(u'\\');
        full += segments[i];
    }
    return full;
}

void CheckRange(std::u16string_view header, std::uint64_t size) {
    const MediaAnswer answer = DecideMediaAnswer(size, ParseRangeHeader(header));
    switch (answer.status) {
        case 200:
            if (ParseRangeHeader(header) || answer.length != size)
                std::abort();
            break;
        case 206:
            if (answer.first >= size || answer.length == 0 || answer.length > kMaxRangePart ||
                answer.first + answer.length > size)
                std::abort();
            (void)PartialHeaders(u"image/png", answer.first, answer.length, size);
            break;
        case 416:
            if (!ParseRangeHeader(header) || ParseRangeHeader(header)->first < size)
                std::abort();
            break;
        default:
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\x01');
    const std::string header = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string uri = split == std::string::npos ? input : input.substr(split + 1);

    const std::uint64_t sizes[] = {0, 1, header.size(), kMaxRangePart + header.size() * 4099,
                                   kWholeFileInMemoryLimit + 1};
    for (const std::uint64_t fileSize : sizes)
        CheckRange(Glimtak::Utf8ToUtf16(header), fileSize);

    const MediaUri request = SplitMediaUri(Glimtak::Utf8ToUtf16(uri), u"media.local");
    if (request.kind != MediaUri::Kind::File || !MediaRelativePathAllowed(request.relative))
        return 0;
    (void)MimeTypeForPath(request.relative);
    const std::u16string resolved = ResolveLikeWindows(JoinMediaPath(kFolder, request.relative));
    if (!PathLiesInside(UpperAscii(kFolder), UpperAscii(resolved)) ||
        IsDeviceNamespacePath(resolved))
        std::abort();
    return 0;
}
