#pragma once
// The common item dialogs behind the "pick" request. User-interface thread, with COM initialised.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/bridge/pick_rules.h"

namespace WebView2ToolHost {

struct PickResult {
    bool canceled = true;
    std::vector<std::wstring> paths;
};

// Shows the dialog of the mode, modal to owner, with the file types from the filter text, the
// title when not empty and (save mode only) the file name prefilled. Cancelled, failed or not
// creatable: canceled with no paths.
PickResult ShowFileDialog(HWND owner, PickMode mode, std::wstring_view filter,
                          std::wstring_view title, std::wstring_view defaultName);

}  // namespace WebView2ToolHost
