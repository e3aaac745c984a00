/*
 * Shows the Windows common item dialogs and turns the choice into file-system paths. HandlePick
 * reads the request's fields from the raw message, ShowFileDialog runs the dialog and fills a
 * PickResult, and the reply goes back to the page under the request's id. The dialog is modal, so
 * the reply is posted only after it closes, and a cancelled or failed dialog is answered too.
 */
#include "host/bridge/file_pickers_win.h"

#include <shobjidl.h>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/service_handlers_win.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {
namespace {

// An item's file-system path; nothing for items that have none (libraries, devices).
bool FileSystemPath(IShellItem* item, std::wstring& path) {
    if (item == nullptr)
        return false;
    PWSTR text = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &text)) || text == nullptr)
        return false;
    // The shell allocates this text and the caller owns it, so it is copied first and then given
    // back with CoTaskMemFree.
    path = text;
    CoTaskMemFree(text);
    return true;
}

// Adds the path of each selected item, in the order of the result array. An item without a
// file-system path is skipped, so there can be fewer paths than selected items. On an early
// failure paths stays as it was, and ShowFileDialog then tries the single result.
void CollectSeveral(IFileDialog* dialog, std::vector<std::wstring>& paths) {
    Glimtak::ScopedComPtr<IFileOpenDialog> open;
    Glimtak::ScopedComPtr<IShellItemArray> items;
    if (FAILED(dialog->QueryInterface(IID_IFileOpenDialog, open.ReceiveVoid())) || !open ||
        FAILED(open->GetResults(items.Receive())) || !items)
        return;
    DWORD count = 0;
    if (FAILED(items->GetCount(&count)))
        return;
    for (DWORD i = 0; i < count; ++i) {
        Glimtak::ScopedComPtr<IShellItem> item;
        std::wstring path;
        if (SUCCEEDED(items->GetItemAt(i, item.Receive())) && FileSystemPath(item.Get(), path))
            paths.push_back(path);
    }
}

}  // namespace

PickResult ShowFileDialog(HWND owner, PickMode mode, std::wstring_view filter,
                          std::wstring_view title, std::wstring_view defaultName) {
    PickResult result;
    Glimtak::ScopedComPtr<IFileDialog> dialog;
    const bool save = mode == PickMode::Save;
    // Saving and opening are separate COM classes, but both interfaces derive from IFileDialog, so
    // one pointer type serves the rest of the function.
    if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER,
                                save ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                                dialog.ReceiveVoid())) ||
        !dialog)
        return result;

    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The flags are added to the dialog's own defaults; setting the mode's flags alone would drop
    // those.
    dialog->SetOptions(options | DialogOptionFlags(mode));
    if (!title.empty())
        dialog->SetTitle(std::wstring(title).c_str());

    const FilterList filters = ParseFilterSpec(Glimtak::FromWide(filter));
    std::vector<std::wstring> texts;
    texts.reserve(filters.size() * 2);
    for (const auto& [name, pattern] : filters) {
        texts.push_back(Glimtak::ToWide(name));
        texts.push_back(Glimtak::ToWide(pattern));
    }
    // The specs hold bare pointers into texts, so they are built only once texts is complete, and
    // texts must outlive the calls that use them. Names sit at even indexes, with their patterns
    // right after them.
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < texts.size(); i += 2)
        specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    // File types are counted from one, so this preselects the first filter.
    dialog->SetFileTypeIndex(1);
    // No default extension: a saved name comes back exactly as the user typed it.
    if (save && !defaultName.empty())
        dialog->SetFileName(std::wstring(defaultName).c_str());

    // Show also reports a failure code when the user cancels, and result still says canceled at
    // this point.
    if (FAILED(dialog->Show(owner)))
        return result;
    // From here the user has confirmed. If no chosen item has a file-system path, the result is
    // not cancelled and yet has no paths.
    result.canceled = false;
    if (mode == PickMode::Multi)
        CollectSeveral(dialog.Get(), result.paths);
    // Serves the single-item modes, and also Multi when the array gave nothing.
    if (result.paths.empty()) {
        Glimtak::ScopedComPtr<IShellItem> item;
        std::wstring path;
        if (SUCCEEDED(dialog->GetResult(item.Receive())) && FileSystemPath(item.Get(), path))
            result.paths.push_back(path);
    }
    return result;
}

void HandlePick(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    const PickMode mode = PickModeFor(JsonStringField(text, u"mode"), JsonStringField(text, u"kind"));
    const PickResult result = ShowFileDialog(
        app.window, mode, Glimtak::ToWide(JsonStringField(text, u"filter")),
        Glimtak::ToWide(JsonStringField(text, u"title")),
        Glimtak::ToWide(JsonStringField(text, u"defaultName")));
    std::vector<std::u16string> paths;
    for (const auto& path : result.paths)
        paths.push_back(Glimtak::FromWide(path));
    const std::wstring reply = Glimtak::ToWide(PickReplyJson(id, result.canceled, paths));
    PostJsonToPage(app, reply.c_str());
}

}  // namespace WebView2ToolHost
