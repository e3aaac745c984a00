#pragma once
// Reading the window title and named meta values out of the page text. Plain text searches,
// no HTML parsing. Portable.

#include <cstdint>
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

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::u16string EncodeBase64(std::string_view bytes);

// "data:image/x-icon;base64," and the icon file's Base64; empty when there are no bytes.
std::u16string IconDataUri(std::string_view iconFile);

// Every "{{APP_ICON}}" replaced from left to right; the search goes on after each inserted
// text, so a replacement that itself holds the placeholder is not expanded again.
std::u16string ReplaceIconPlaceholders(std::u16string_view page, std::u16string_view replacement);

// The page with the style sheet in a <style id="__inlineAppCss"> block right before the first
// "</head>", or in front of everything when there is none.
std::u16string InlineStyleSheet(std::u16string_view page, std::u16string_view styleSheet);

// Every <script src="NAME"></script> of the page replaced by a <script> block holding the
// script's text, for showing the page without the site where NAME cannot be loaded. A "</script"
// inside the text is written as "<\/script" so the block ends where it should.
std::u16string InlineScript(std::u16string_view page, std::u16string_view name,
                            std::u16string_view script);

// The one-line page shown when the page resource is missing, on the theme colour (0x00BBGGRR).
std::u16string MissingPageText(std::uint32_t themeColor);

}  // namespace WebView2ToolHost
