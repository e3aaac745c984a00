#pragma once
// Reading the window title and named meta values out of the page text. Plain text searches,
// no HTML parsing. Portable.

#include <string>
#include <string_view>

namespace WebView2ToolHost {

// The text between the first "<title>" and the next "</title>", as it stands; empty when a tag
// is missing.
std::u16string PageTitle(std::u16string_view page);

// The window title: the page's title, else the fallback when it is missing or empty.
std::u16string WindowTitleFor(std::u16string_view page, std::u16string_view fallback);

// The content text of the first name="N" ... content="..." after the name; empty when any
// search fails.
std::u16string MetaContent(std::u16string_view page, std::u16string_view name);

}  // namespace WebView2ToolHost
