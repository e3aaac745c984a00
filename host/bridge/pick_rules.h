#pragma once
// The "pick" request's rules: which dialog a mode opens with which options, the file-type list
// built from the page's filter text, and the reply. Portable.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace WebView2ToolHost {

enum class PickMode { Open, Save, Folder, Multi };

// "mode" when given; else "folder" when "kind" is "folder"; any other mode opens one file.
PickMode PickModeFor(std::u16string_view mode, std::u16string_view kind);

// The common item dialog option flags each mode adds to the dialog's own.
std::uint32_t DialogOptionFlags(PickMode mode);

// (display name, pattern) pairs in the dialog's own pattern syntax.
using FilterList = std::vector<std::pair<std::u16string, std::u16string>>;

// Empty: only "所有文件 (*.*)". With "|": name and pattern pairs (pairs without a pattern
// skipped, an empty name replaced by the pattern, an unpaired last piece ignored). Without "|":
// one "匹配的文件 (...)" pair. Both then end with the "所有文件 (*.*)" pair.
FilterList ParseFilterSpec(std::u16string_view filter);

// {"type":"pick","id":...,"cancel":...,"path":first or "","paths":[...]}
std::u16string PickReplyJson(std::u16string_view id, bool canceled,
                             const std::vector<std::u16string>& paths);

}  // namespace WebView2ToolHost
