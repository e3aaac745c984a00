#include "host/bridge/clipboard_open_win.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/executable_path_win.h"
#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/bridge/clipboard_open_rules.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/service_handlers_win.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {
namespace {

// Another program may hold the clipboard for a moment; it is tried again for about 100 ms.
bool OpenClipboardWithRetry(HWND owner) {
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(kClipboardRetryPauseMs);
    }
    return false;
}

class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : open_(OpenClipboardWithRetry(owner)) {}
    ~OpenedClipboard() {
        if (open_)
            CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

bool ShellSucceeded(HINSTANCE result) {
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// The absolute form, with "." and ".." resolved, so that the test for a folder and the shell see
// the same item; empty when there is none.
std::wstring FullPath(std::wstring_view path) {
    const std::wstring text(path);
    const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return {};
    full.resize(length);
    return full;
}

struct IdListDeleter {
    void operator()(ITEMIDLIST* list) const { ILFree(list); }
};

// Shows the file's folder with the file selected; the file itself is never opened, so a program
// or script is not run.
bool ShowSelectedInFolder(const std::wstring& file) {
    const std::unique_ptr<ITEMIDLIST, IdListDeleter> item(ILCreateFromPathW(file.c_str()));
    return item && SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
}

// A folder opens in the shell's folder window; a file is shown selected in its folder. Nothing
// that names neither, a web address say, is handed to the shell.
bool ShowPath(HWND owner, std::wstring_view path) {
    const std::wstring full = FullPath(path);
    if (full.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return ShowSelectedInFolder(full);
    return ShellSucceeded(
        ShellExecuteW(owner, L"open", full.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

}  // namespace

bool WriteClipboardText(HWND owner, std::wstring_view text) {
    OpenedClipboard clipboard(owner);
    if (!clipboard.IsOpen() || !EmptyClipboard())
        return false;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    Glimtak::ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        return false;
    auto* units = static_cast<wchar_t*>(GlobalLock(memory.Get()));
    if (units == nullptr)
        return false;
    std::memcpy(units, text.data(), text.size() * sizeof(wchar_t));
    units[text.size()] = L'\0';
    GlobalUnlock(memory.Get());
    if (SetClipboardData(CF_UNICODETEXT, memory.Get()) == nullptr)
        return false;
    memory.Release();  // the clipboard owns it now
    return true;
}

std::wstring ReadClipboardText(HWND owner) {
    OpenedClipboard clipboard(owner);
    if (!clipboard.IsOpen() || !IsClipboardFormatAvailable(CF_UNICODETEXT))
        return {};
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr)
        return {};
    const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
    if (units == nullptr)
        return {};
    // Up to the first NUL, and never past the block even when another program left it out.
    const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < limit && units[length] != L'\0')
        ++length;
    std::wstring text(units, length);
    GlobalUnlock(data);
    return text;
}

bool OpenTarget(HWND owner, std::wstring_view target, bool isUrl) {
    if (target.empty())
        return false;
    if (!isUrl)
        return ShowPath(owner, target);
    if (!IsWebUrl(Glimtak::FromWide(target)))
        return false;
    const std::wstring text(target);
    return ShellSucceeded(
        ShellExecuteW(owner, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

bool RelaunchElevated(const HostApp& app, std::wstring_view arguments) {
    const std::wstring exe = Glimtak::ExecutablePath();
    if (exe.empty())
        return false;
    std::wstring parameters(arguments);
    if (parameters.empty() && app.config.commandLine != nullptr)
        parameters = app.config.commandLine;
    const std::wstring folder = Glimtak::ExecutableFolder();
    return ShellSucceeded(ShellExecuteW(app.window, L"runas", exe.c_str(),
                                        parameters.empty() ? nullptr : parameters.c_str(),
                                        folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
}

void HandleClipboard(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    std::u16string reply;
    if (JsonStringField(text, u"op") == u"write") {
        const bool ok =
            WriteClipboardText(app.window, Glimtak::ToWide(JsonStringField(text, u"text")));
        reply = ClipboardReplyJson(id, ok, u"");
    } else {
        reply = ClipboardReplyJson(id, true, Glimtak::FromWide(ReadClipboardText(app.window)));
    }
    PostJsonToPage(app, Glimtak::ToWide(reply).c_str());
}

void HandleOpen(HostApp& app, std::wstring_view message, bool isUrl) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    const bool ok = OpenTarget(
        app.window, Glimtak::ToWide(JsonStringField(text, isUrl ? u"url" : u"path")), isUrl);
    PostJsonToPage(app, Glimtak::ToWide(ActionReplyJson(id, ok)).c_str());
}

void HandleRelaunchAdmin(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    const bool ok = RelaunchElevated(app, Glimtak::ToWide(JsonStringField(text, u"args")));
    PostJsonToPage(app, Glimtak::ToWide(ActionReplyJson(id, ok)).c_str());
    // The elevated instance takes over: this one ends through the whole close sequence, as the
    // tray's exit does, rather than hiding as the close button would. Marked at once, so that a
    // hand-over from the new instance never finds this one still willing to take it.
    if (ok && app.window != nullptr) {
        app.quitAllowed = true;
        PostMessageW(app.window, WM_CLOSE, 0, 0);
    }
}

}  // namespace WebView2ToolHost
