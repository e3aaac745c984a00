/*
 * Builds the script text, settings strings and zoom values handed to the web view, and recognises
 * its reload keys. The functions depend on their arguments alone and keep no state. HostScript
 * relies on ScriptStringLiteral to turn outside text into valid script source.
 */
#include "host/script_text.h"

#include <cmath>

namespace WebView2ToolHost {
namespace {

constexpr char16_t kHexLower[] = u"0123456789abcdef";
constexpr char16_t kHexUpper[] = u"0123456789ABCDEF";
constexpr unsigned kVirtualKeyF5 = 0x74;

}  // namespace

std::u16string ScriptStringLiteral(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(u'"');
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out.push_back(u'\\');
            out.push_back(unit);
        } else if (unit < 0x20 || unit > 0x7E) {
            out += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kHexLower[(unit >> shift) & 0xF]);
        } else {
            out.push_back(unit);
        }
    }
    out.push_back(u'"');
    return out;
}

// Both globals are assigned ahead of the bridge script, so they are already set when it runs.
std::u16string HostScript(std::u16string_view cliExeName, std::u16string_view launchArgs,
                          std::u16string_view bridgeScript) {
    std::u16string script = u"window.__toolExeName=" + ScriptStringLiteral(cliExeName) + u";";
    script += u"window.__toolLaunchArgs=" + ScriptStringLiteral(launchArgs) + u";";
    script += bridgeScript;
    return script;
}

// Two animation frames and a task: by then the first frame with content has been presented.
const char16_t kFirstFrameScript[] =
    u"(function(){"
    u"function notify(){try{if(window.chrome&&window.chrome.webview)"
    u"window.chrome.webview.postMessage(\"__firstFrame\");}catch(e){}}"
    u"function schedule(){requestAnimationFrame(function(){requestAnimationFrame(function(){"
    u"setTimeout(notify,0);});});}"
    u"if(document.readyState===\"complete\")schedule();"
    u"else window.addEventListener(\"load\",schedule);"
    u"})();";

// Opaque alpha comes first, then the channels from the lowest byte up: 0x00332211 gives
// "FF112233". The top byte is ignored.
std::u16string DefaultBackgroundColorValue(std::uint32_t color) {
    std::u16string value = u"FF";
    for (const unsigned channel : {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu}) {
        value.push_back(kHexUpper[channel >> 4]);
        value.push_back(kHexUpper[channel & 0xF]);
    }
    return value;
}

std::u16string ExtendedBrowserArguments(std::u16string_view current, std::u16string_view extra) {
    std::u16string value(current);
    // The separating space is added only after existing arguments, so the value does not begin
    // with one.
    if (!value.empty())
        value.push_back(u' ');
    value += extra;
    return value;
}

std::uint32_t ClampZoomPermille(std::uint32_t permille) {
    if (permille < kMinZoomPermille)
        return kMinZoomPermille;
    return permille > kMaxZoomPermille ? kMaxZoomPermille : permille;
}

std::uint32_t ZoomPermilleFor(double zoomFactor) {
    // Adding 0.5 makes the later cast round to the nearest value: 1.2499 gives 1250.4 and so 1250.
    const double permille = zoomFactor * 1000.0 + 0.5;
    // NaN and anything outside the 32-bit range land on the nearer bound.
    if (!(permille >= kMinZoomPermille))
        return kMinZoomPermille;
    if (permille >= kMaxZoomPermille)
        return kMaxZoomPermille;
    return ClampZoomPermille(static_cast<std::uint32_t>(permille));
}

// F5 counts with or without Ctrl, R only with it. Key-up events give false, so one press does not
// reload twice.
bool IsReloadKey(bool keyDown, unsigned virtualKey, bool controlHeld) {
    return keyDown && (virtualKey == kVirtualKeyF5 || (virtualKey == 'R' && controlHeld));
}

}  // namespace WebView2ToolHost
