/*
 * Reduces the executable's path to a tool name and builds the mutex, registry key, folder and, for
 * single-instance tools, window class names from it. Changing a prefix here cuts a tool off from
 * what it stored under the old name.
 */
#include "host/tool_names.h"

namespace WebView2ToolHost {

std::u16string ToolNameFromPath(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // The test dot > 0 keeps a name such as ".tool" whole, while "a.b.exe" becomes "a.b".
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    if (name.empty())
        return kFallbackToolName;
    return std::u16string(name);
}

std::u16string WindowClassName(std::u16string_view base, std::u16string_view toolName,
                               bool singleInstance) {
    std::u16string name(base.empty() ? std::u16string_view(kDefaultWindowClass) : base);
    // Without single instance the tool name is left out, so differently named copies use the same
    // class name.
    if (singleInstance) {
        name += u'.';
        name += toolName;
    }
    return name;
}

std::u16string SplashClassName(std::u16string_view windowClassName) {
    return std::u16string(windowClassName) + u".Splash";
}

std::u16string SingleInstanceMutexName(std::u16string_view toolName) {
    return u"Local\\TesselWebTool.Single." + std::u16string(toolName);
}

std::u16string HostRegistryKeyFor(std::u16string_view toolName) {
    return u"Software\\Vandrel\\" + std::u16string(toolName);
}

std::u16string DefaultUserDataSubfolder(std::u16string_view toolName) {
    return u"TesselWebTool\\" + std::u16string(toolName);
}

std::u16string TrimLaunchArguments(std::u16string_view text) {
    const std::size_t start = text.find_first_not_of(u" \t");
    // Trailing blanks stay; text of blanks alone becomes empty.
    return start == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(text.substr(start));
}

}  // namespace WebView2ToolHost
