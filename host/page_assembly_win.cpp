#include "host/page_assembly_win.h"

#include <windows.h>

#include "common/wide_text_win.h"
#include "host/page_text.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Invalid sequences become U+FFFD; a byte-order mark stays as U+FEFF.
std::wstring Utf8ToWide(const std::string& bytes) {
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), units) != units)
        return {};
    return text;
}

}  // namespace

std::string LoadRcData(unsigned id) {
    // The page and its icon always come from the executable itself, whatever module the
    // configuration names.
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), RT_RCDATA);
    if (resource == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0)
        return {};
    return std::string(static_cast<const char*>(data), size);
}

void AssemblePage(HostApp& app) {
    app.exeFolder = FolderOf(ExecutablePath());
    app.pageText =
        app.config.pageResourceId != 0 ? Utf8ToWide(LoadRcData(app.config.pageResourceId)) : L"";
    const std::u16string page = Glimtak::FromWide(app.pageText);
    app.windowTitle = Glimtak::ToWide(WindowTitleFor(page, Glimtak::FromWide(app.title)));
    app.cliExeName = app.config.cliExeName != nullptr
                         ? std::wstring(app.config.cliExeName)
                         : Glimtak::ToWide(MetaContent(page, u"tool-cli"));
}

}  // namespace WebView2ToolHost
