// The page assembly's text rules on arbitrary UTF-16 pages: title and meta reading, the icon
// placeholder replacement, the inlined style sheet and Base64, each against what it promises.
// Byte 0 says how many of the following UTF-16 units are the replacement (or style sheet).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/page_text.h"
#include "tools/webview2_standin/standin_text.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

std::size_t CountPlaceholders(std::u16string_view page) {
    constexpr std::u16string_view kPlaceholder = u"{{APP_ICON}}";
    std::size_t count = 0;
    for (std::size_t at = page.find(kPlaceholder); at != std::u16string_view::npos;
         at = page.find(kPlaceholder, at + kPlaceholder.size()))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace WebView2ToolHost;
    if (size == 0)
        return 0;
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::size_t cut = data[0] < units.size() ? data[0] : units.size();
    const std::u16string side = units.substr(0, cut);
    const std::u16string page = units.substr(cut);

    const std::u16string title = PageTitle(page);
    if (!title.empty() && page.find(u"<title>" + title + u"</title>") == std::u16string::npos)
        Fail("the title is not what stands between the tags");
    const std::u16string window = WindowTitleFor(page, u"fallback");
    if (window != (title.empty() ? u"fallback" : title))
        Fail("the window title is neither the page's title nor the fallback");
    const std::u16string meta = MetaContent(page, side);
    if (!meta.empty() && page.find(meta) == std::u16string::npos)
        Fail("a meta value that is not in the page");

    const std::u16string replaced = ReplaceIconPlaceholders(page, side);
    const std::size_t count = CountPlaceholders(page);
    if (replaced.size() != page.size() + count * side.size() - count * 12)
        Fail("placeholders replaced more or less than once each");
    // (Text around a placeholder may join into a new one once it is replaced, "{{APP_ICON}" and
    // "}" around an empty replacement say: that is not expanded again, by design.)

    const std::u16string styled = InlineStyleSheet(page, side);
    if (styled.size() <= page.size() + side.size() || styled.find(side) == std::u16string::npos)
        Fail("the style sheet is not in the page");

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string host = EncodeBase64(bytes);
    const std::string standin = WebView2Standin::EncodeBase64(bytes);
    if (host != std::u16string(standin.begin(), standin.end()))
        Fail("the two Base64 encoders disagree");
    const std::u16string icon = IconDataUri(bytes);
    if (icon != u"data:image/x-icon;base64," + host)
        Fail("the icon data URI is not the icon's Base64");
    return 0;
}
