/*
 * Turns the texts of a pick request into what a file dialog needs, and the dialog's outcome into
 * the JSON reply. PickModeFor chooses the mode, which DialogOptionFlags maps to option bits;
 * ParseFilterSpec builds the file-type list separately. The functions share no state and can be
 * called in any order.
 */
#include "host/bridge/pick_rules.h"

#include "host/bridge/json_text.h"

namespace WebView2ToolHost {
namespace {

constexpr char16_t kAllFilesName[] = u"所有文件 (*.*)";
constexpr char16_t kAllFilesPattern[] = u"*.*";

}  // namespace

// The kind counts when mode is empty: mode "open" with kind "folder" still opens a file. Texts are
// compared exactly, so "Save" is not "save" and falls through to Open.
PickMode PickModeFor(std::u16string_view mode, std::u16string_view kind) {
    if (mode.empty())
        return kind == u"folder" ? PickMode::Folder : PickMode::Open;
    if (mode == u"save")
        return PickMode::Save;
    if (mode == u"folder")
        return PickMode::Folder;
    if (mode == u"multi")
        return PickMode::Multi;
    return PickMode::Open;
}

// Each value is a sum of option bits: 0x1240 is Open's 0x1040 plus 0x200 for several files.
std::uint32_t DialogOptionFlags(PickMode mode) {
    switch (mode) {
        case PickMode::Save:
            return 0x8842;  // no read-only return, path must exist, file system, overwrite prompt
        case PickMode::Folder:
            return 0x860;  // path must exist, file system, pick folders
        case PickMode::Multi:
            return 0x1240;  // file must exist, file system, several
        case PickMode::Open:
            break;
    }
    return 0x1040;  // file must exist, file system
}

FilterList ParseFilterSpec(std::u16string_view filter) {
    FilterList list;
    if (filter.empty()) {
        list.emplace_back(kAllFilesName, kAllFilesPattern);
        return list;
    }
    if (filter.find(u'|') == std::u16string_view::npos) {
        list.emplace_back(u"匹配的文件 (" + std::u16string(filter) + u")", std::u16string(filter));
    } else {
        std::vector<std::u16string_view> pieces;
        std::size_t start = 0;
        // Cuts at each bar and keeps empty pieces, so that names and patterns stay at even and odd
        // positions: "Text||Images|*.png" gives four pieces, the second empty.
        for (;;) {
            const std::size_t bar = filter.find(u'|', start);
            pieces.push_back(filter.substr(start, bar == std::u16string_view::npos ? filter.npos
                                                                                   : bar - start));
            if (bar == std::u16string_view::npos)
                break;
            start = bar + 1;
        }
        // The bound i + 1 leaves out an unpaired last piece. From "Text|*.txt|More" come three
        // pieces and one pair, and "More" is dropped.
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
            const std::u16string_view name = pieces[i];
            const std::u16string_view pattern = pieces[i + 1];
            if (pattern.empty())
                continue;
            list.emplace_back(std::u16string(name.empty() ? pattern : name), std::u16string(pattern));
        }
    }
    list.emplace_back(kAllFilesName, kAllFilesPattern);
    return list;
}

// The first path stands both in "path" and at the head of "paths", so a page that wants one file
// need not read the array. The canceled flag is written as given, not derived from the paths.
std::u16string PickReplyJson(std::u16string_view id, bool canceled,
                             const std::vector<std::u16string>& paths) {
    std::u16string json = u"{\"type\":\"pick\",\"id\":\"" + EscapeJsonText(id) + u"\",\"cancel\":" +
                          (canceled ? u"true" : u"false") + u",\"path\":\"" +
                          (paths.empty() ? std::u16string() : EscapeJsonText(paths.front())) +
                          u"\",\"paths\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            json += u",";
        json += u"\"" + EscapeJsonText(paths[i]) + u"\"";
    }
    return json + u"]}";
}

}  // namespace WebView2ToolHost
