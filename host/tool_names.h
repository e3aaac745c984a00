#pragma once
// Names the host derives from the executable's file name, so that a copy of the program under
// another name is another tool. Portable: no platform headers.

#include <string>
#include <string_view>

namespace WebView2ToolHost {

inline constexpr char16_t kFallbackToolName[] = u"WebView2Tool";
inline constexpr char16_t kDefaultWindowClass[] = u"Orvane.WebView2ToolHost";
inline constexpr char16_t kDefaultTitle[] = u"Tessel 工具";

// The file name after the last "\" or "/", cut at its last "." unless that dot is the first
// character; the fallback name when nothing is left.
std::u16string ToolNameFromPath(std::u16string_view path);

// The class base name (its default when empty), plus "." and the tool name for single-instance
// tools, whose class must be found by the next start.
std::u16string WindowClassName(std::u16string_view base, std::u16string_view toolName,
                               bool singleInstance);

std::u16string SplashClassName(std::u16string_view windowClassName);

std::u16string SingleInstanceMutexName(std::u16string_view toolName);

// Below HKEY_CURRENT_USER.
std::u16string HostRegistryKeyFor(std::u16string_view toolName);

// Relative to the local application-data folder.
std::u16string DefaultUserDataSubfolder(std::u16string_view toolName);

// The launch arguments: the text after the program name without its leading blanks and tabs.
std::u16string TrimLaunchArguments(std::u16string_view text);

}  // namespace WebView2ToolHost
