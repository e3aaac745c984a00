/*
 * Sorts the page's string messages into window actions and reads the colours that theme and border
 * messages carry. Nothing here keeps state: a caller classifies a message first, then hands the
 * same full text, prefix included, to ThemeColorFor or ParseBorderMessage.
 */
#include "host/window_actions.h"

#include "common/ascii_text.h"

namespace WebView2ToolHost {
namespace {

constexpr std::u16string_view kThemePrefix = u"__theme:";
constexpr std::u16string_view kBorderPrefix = u"__border:";

}  // namespace

WindowAction ClassifyWindowMessage(std::u16string_view message) {
    if (message == u"drag")
        return WindowAction::Drag;
    if (message == u"min")
        return WindowAction::Minimize;
    if (message == u"max")
        return WindowAction::ToggleMaximize;
    if (message == u"close")
        return WindowAction::Close;
    if (message == u"close-ready")
        return WindowAction::CloseReady;
    if (message == u"close-cancel")
        return WindowAction::CloseCancel;
    if (message == u"__firstFrame")
        return WindowAction::FirstFrame;
    // Only the prefix is compared, so a malformed value still classifies as Theme or Border and is
    // judged later by the function that reads it.
    if (message.starts_with(kThemePrefix))
        return WindowAction::Theme;
    if (message.starts_with(kBorderPrefix))
        return WindowAction::Border;
    return WindowAction::None;
}

std::uint32_t ThemeColorFor(std::u16string_view message) {
    return message == u"__theme:light" ? kLightThemeColor : kDarkThemeColor;
}

BorderChange ParseBorderMessage(std::u16string_view message) {
    if (!message.starts_with(kBorderPrefix))
        return {};
    const std::u16string_view value = message.substr(kBorderPrefix.size());
    if (value == u"reset")
        return {BorderChange::Kind::Reset, 0};
    // Six digits fill exactly 24 bits, so the shifts below cannot overflow and the top byte stays
    // 0.
    if (value.size() != 6)
        return {};
    std::uint32_t rgb = 0;
    for (char16_t c : value) {
        const int digit = Glimtak::HexDigitValue(c);
        if (digit < 0)
            return {};
        rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
    }
    // RRGGBB as written; Windows colour values keep red in the low byte.
    const std::uint32_t red = rgb >> 16 & 0xFF;
    const std::uint32_t green = rgb >> 8 & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    // Swaps red and blue: "F3F5F9" is read as 0x00F3F5F9 and returned as 0x00F9F5F3, the same
    // value as kLightThemeColor.
    return {BorderChange::Kind::Set, blue << 16 | green << 8 | red};
}

}  // namespace WebView2ToolHost
