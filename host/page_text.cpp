/*
 * Searches and rewrites page text held in memory, without parsing HTML. Each function takes views,
 * leaves its input unchanged and returns a new string, so the functions share no state and can be
 * chained: icon placeholders are filled first, then title and meta values are read, and style
 * sheet and scripts can be inlined afterwards. Tags and attributes are matched by exact spelling
 * and letter case, so the page has to write them just as the search strings do.
 */
#include "host/page_text.h"

namespace WebView2ToolHost {

// Takes the text unchanged: no trimming and no decoding of entities. With "<title>Shot</title>" at
// position 0, start is 7 and close is 11, which gives the four characters "Shot".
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

// The search for the content runs on from the name and is not confined to one tag, so the page
// must write name before content within the meta element.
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

namespace WebView2ToolHost {
namespace {

constexpr char16_t kHexUpper[] = u"0123456789ABCDEF";

// Writes exactly two digits, high one first, so 10 becomes "0A". Bits above the low eight are
// ignored.
void AppendHexByte(std::u16string& out, unsigned value) {
    out.push_back(kHexUpper[(value >> 4) & 0xF]);
    out.push_back(kHexUpper[value & 0xF]);
}

}  // namespace

std::u16string EncodeBase64(std::string_view bytes) {
    constexpr char16_t kAlphabet[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::u16string out;
    // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the
        // other bits of the group. "Man" gives 0x4D616E, which the four six-bit steps turn into
        // "TWFu".
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
            static_cast<unsigned char>(bytes[at + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(kAlphabet[(group >> shift) & 0x3F]);
    }
    // One or two bytes may be left. The missing ones count as zero bits, and "=" fills the group
    // to four characters: "M" becomes "TQ==" and "Ma" becomes "TWE=".
    const std::size_t rest = bytes.size() - at;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
                              << 16;
        if (rest == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        out.push_back(kAlphabet[(group >> 18) & 0x3F]);
        out.push_back(kAlphabet[(group >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : u'=');
        out.push_back(u'=');
    }
    return out;
}

std::u16string IconDataUri(std::string_view iconFile) {
    // Without this check, a missing icon would leave a data URI with a prefix but no picture.
    if (iconFile.empty())
        return {};
    return u"data:image/x-icon;base64," + EncodeBase64(iconFile);
}

std::u16string ReplaceIconPlaceholders(std::u16string_view page, std::u16string_view replacement) {
    constexpr std::u16string_view kPlaceholder = u"{{APP_ICON}}";
    std::u16string out;
    out.reserve(page.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = page.find(kPlaceholder, from);
        if (at == std::u16string_view::npos)
            break;
        out.append(page.substr(from, at - from));
        out.append(replacement);
        from = at + kPlaceholder.size();
    }
    // Copies what follows the last placeholder, or the whole page if there was none. When the page
    // ends with a placeholder, from equals its size and the rest is empty.
    out.append(page.substr(from));
    return out;
}

// The sheet's text is inserted as it stands, so it must not itself contain "</style".
std::u16string InlineStyleSheet(std::u16string_view page, std::u16string_view styleSheet) {
    const std::u16string block =
        u"<style id=\"__inlineAppCss\">" + std::u16string(styleSheet) + u"</style>";
    const std::size_t head = page.find(u"</head>");
    if (head == std::u16string_view::npos)
        return block + std::u16string(page);
    std::u16string out(page.substr(0, head));
    out += block;
    out.append(page.substr(head));
    return out;
}

std::u16string InlineScript(std::u16string_view page, std::u16string_view name,
                            std::u16string_view script) {
    // Only this exact form is replaced; a tag with a further attribute, such as defer, stays as it
    // is.
    const std::u16string tag = u"<script src=\"" + std::u16string(name) + u"\"></script>";
    // The parser ends a script block at "</script" in any letter case.
    const auto endsBlock = [&](std::size_t at) {
        constexpr std::u16string_view kEnd = u"</script";
        // The caller keeps at below script.size(), so the subtraction cannot wrap around.
        if (script.size() - at < kEnd.size())
            return false;
        for (std::size_t i = 0; i < kEnd.size(); ++i) {
            const char16_t c = script[at + i];
            if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != kEnd[i])
                return false;
        }
        return true;
    };
    std::u16string block = u"<script>";
    for (std::size_t at = 0; at < script.size(); ++at) {
        // Only the "<" is replaced here; the following rounds copy "/script" in its own letter
        // case. Inside a JavaScript string "\/" means "/", so the string keeps its value.
        if (endsBlock(at))
            block += u"<\\";
        else
            block += script[at];
    }
    block += u"</script>";
    std::u16string out;
    std::size_t from = 0;
    // Searches the original page, not the output, so script text already inserted is not scanned
    // for further tags.
    for (std::size_t found; (found = page.find(tag, from)) != std::u16string_view::npos;) {
        out.append(page.substr(from, found - from));
        out += block;
        from = found + tag.size();
    }
    out.append(page.substr(from));
    return out;
}

// The colour holds red in its lowest byte while CSS wants red first, so the bytes are written from
// the bottom up: 0x00332211 becomes "#112233".
std::u16string MissingPageText(std::uint32_t themeColor) {
    std::u16string colour = u"#";
    AppendHexByte(colour, themeColor & 0xFF);          // red
    AppendHexByte(colour, (themeColor >> 8) & 0xFF);   // green
    AppendHexByte(colour, (themeColor >> 16) & 0xFF);  // blue
    return u"<body style='background:" + colour +
           u";color:#eee;font:14px sans-serif;display:flex;align-items:center;"
           u"justify-content:center'><工具>.html 资源缺失（RCDATA 100）</body>";
}

}  // namespace WebView2ToolHost
