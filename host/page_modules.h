#pragma once
// The page's own script modules: each concern of the page is a script file under web/, embedded
// as UTF-8 RCDATA, written beside index.html in the on-disk site and inlined into the page when
// it is shown from memory. The resource script lists the same files with the same ids.

#include <string_view>

namespace WebView2ToolHost {

struct PageModule {
    std::string_view name;  // as index.html names it in <script src="...">
    unsigned resourceId;
};

inline constexpr PageModule kPageModules[] = {
    {"engine_link.js", 110},
    {"capture_session.js", 111},
    {"recent_captures.js", 112},
    {"hotkeys.js", 120},
    {"shape_payload.js", 130},
    {"shape_render.js", 131},
    {"picture_pixels.js", 132},
    {"edit_history.js", 140},
    {"editor_geometry.js", 141},
    {"editor_view.js", 142},
    {"editor_tools.js", 143},
};

}  // namespace WebView2ToolHost
