#include "host/page_text.h"

namespace WebView2ToolHost {

std::u16string PageTitle(std::u16string_view page) {
    constexpr std::u16string_view kOpen = u"<title>";
    const std::size_t open = page.find(kOpen);
    if (open == std::u16string_view::npos)
        return {};
    const std::size_t start = open + kOpen.size();
    const std::size_t close = page.find(u"</title>", start);
    if (close == std::u16string_view::npos)
        return {};
    return std::u16string(page.substr(start, close - start));
}

std::u16string WindowTitleFor(std::u16string_view page, std::u16string_view fallback) {
    std::u16string title = PageTitle(page);
    return title.empty() ? std::u16string(fallback) : title;
}

std::u16string MetaContent(std::u16string_view page, std::u16string_view name) {
    const std::u16string nameText = u"name=\"" + std::u16string(name) + u"\"";
    const std::size_t at = page.find(nameText);
    if (at == std::u16string_view::npos)
        return {};
    constexpr std::u16string_view kContent = u"content=\"";
    const std::size_t content = page.find(kContent, at);
    if (content == std::u16string_view::npos)
        return {};
    const std::size_t start = content + kContent.size();
    const std::size_t end = page.find(u'"', start);
    if (end == std::u16string_view::npos)
        return {};
    return std::u16string(page.substr(start, end - start));
}

}  // namespace WebView2ToolHost
