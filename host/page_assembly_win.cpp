/*
 * Loads the page and its companion files from the executable's resources and derives from them the
 * page text, the names kept in HostApp and an on-disk copy served as a site. AssemblePage drives
 * this and has to store the page text before BuildSite runs, because index.html is written from
 * it. An empty webFolder means there is no usable site. InlinePage builds one page from the same
 * style sheet and modules that needs no such files. Failures surface as empty strings, false or an
 * empty webFolder, not as error codes.
 */
#include "host/page_assembly_win.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

#include "common/scoped_win.h"
#include "common/wide_text_win.h"
#include "host/page_modules.h"
#include "host/page_text.h"
#include "host/tool_names_win.h"

namespace WebView2ToolHost {
namespace {

constexpr DWORD kReadChunk = 64 * 1024;
// WriteFile takes a 32-bit length while the content size may be 64-bit, so large content goes out
// in pieces of at most 256 MiB: 600 MiB becomes 256, 256 and 88.
constexpr DWORD kWriteChunkLimit = 0x10000000;

// Cuts at the last separator of either kind and drops it: "C:\Tools\a.exe" gives "C:\Tools". A
// bare file name has no folder and gives an empty string.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Converts in two passes, the first only to learn the byte count. The length is passed explicitly,
// so no terminator is counted or written. Any failure gives an empty string, which looks the same
// as empty input.
std::string WideToUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr) !=
        bytes)
        return {};
    return out;
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// False when the file cannot be opened; a read error ends the content early.
bool ReadWholeFile(const std::wstring& path, std::string& content) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        // A successful read of zero bytes is how ReadFile reports the end of the file, so both
        // outcomes leave the loop.
        DWORD read = 0;
        if (!ReadFile(file.Get(), chunk.data(), kReadChunk, &read, nullptr) || read == 0)
            break;
        // Only the bytes just read are appended; the rest of the chunk is left over from earlier
        // reads.
        content.append(chunk.data(), read);
    }
    return true;
}

// True when path is a file whose content is exactly bytes.
bool HoldsBytes(const std::wstring& path, std::string_view bytes) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    std::string content;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           ReadWholeFile(path, content) && content == bytes;
}

std::wstring LocalAppDataFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

// Sets webFolder only at the very end, so each early return leaves it empty and a partly written
// site is not announced.
void BuildSite(HostApp& app) {
    app.webFolder.clear();
    const std::wstring localAppData = LocalAppDataFolder();
    if (localAppData.empty())
        return;
    const std::wstring folder = localAppData + L"\\" + ToolName() + L"\\web";
    // The result is not used, because the call also reports an error when the folder already
    // exists. Whether the folder is there afterwards decides instead.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (!IsDirectory(folder))
        return;
    // Served only when every file reads back as written: a folder or a stale file standing
    // where one belongs would otherwise leave the window with a "not found" page.
    std::vector<std::pair<std::string, std::string>> files = {
        {"index.html", WideToUtf8(app.pageText)},
        {"app.js", LoadRcData(kBridgeScriptResourceId)},
        {"app.css", LoadRcData(kStyleSheetResourceId)},
    };
    for (const PageModule& module : kPageModules)
        files.emplace_back(std::string(module.name), LoadRcData(module.resourceId));
    for (const auto& [name, bytes] : files) {
        const std::wstring path = folder + L"\\" + Utf8ToWide(name);
        // The write reports nothing, so the read-back that follows is the only proof that this
        // file holds the right bytes.
        WriteFileIfChanged(path, bytes);
        if (!HoldsBytes(path, bytes))
            return;
    }
    app.webFolder = folder;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // As in WideToUtf8, the first call sizes and the second converts. The three bytes E2 82 AC,
    // for example, become one unit, U+20AC.
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), units) != units)
        return {};
    return text;
}

std::string LoadRcData(unsigned id) {
    // The page and its files always come from the executable itself, whatever module the
    // configuration names.
    const HMODULE module = GetModuleHandleW(nullptr);
    // MAKEINTRESOURCEW carries a 16-bit id, so higher bits are dropped.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), RT_RCDATA);
    if (resource == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0)
        return {};
    // Copies with an explicit size, so zero bytes inside binary data such as an icon are kept and
    // the caller owns the result.
    return std::string(static_cast<const char*>(data), size);
}

std::wstring BridgeScriptText() {
    return Utf8ToWide(LoadRcData(kBridgeScriptResourceId));
}

// The style sheet goes in before the scripts, so a "</head>" inside a script's text cannot be
// taken for the page's own. Each module then works on the result of the one before. The bridge
// script is not added here; BridgeScriptText supplies it separately.
std::wstring InlinePage(const std::wstring& page) {
    const std::wstring styleSheet = Utf8ToWide(LoadRcData(kStyleSheetResourceId));
    std::u16string inlined = InlineStyleSheet(Glimtak::FromWide(page), Glimtak::FromWide(styleSheet));
    for (const PageModule& module : kPageModules) {
        const std::wstring name = Utf8ToWide(module.name);
        const std::wstring script = Utf8ToWide(LoadRcData(module.resourceId));
        inlined = InlineScript(inlined, Glimtak::FromWide(name), Glimtak::FromWide(script));
    }
    return Glimtak::ToWide(inlined);
}

void WriteFileIfChanged(const std::wstring& path, std::string_view bytes) {
    std::string existing;
    // Comparing first leaves an up-to-date file untouched. A missing file fails the read and is
    // created below, even when bytes is empty.
    if (ReadWholeFile(path, existing) && existing == bytes)
        return;
    // CREATE_ALWAYS empties an existing file, so shorter new content leaves no old tail behind.
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
    if (!file)
        return;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t rest = bytes.size() - written;
        const DWORD chunk = rest > kWriteChunkLimit ? kWriteChunkLimit : static_cast<DWORD>(rest);
        DWORD done = 0;
        if (!WriteFile(file.Get(), bytes.data() + written, chunk, &done, nullptr) || done == 0)
            break;
        // WriteFile may take fewer bytes than asked, so progress follows the reported count.
        written += done;
    }
}

void AssemblePage(HostApp& app) {
    app.exeFolder = FolderOf(ExecutablePath());
    const std::u16string page = Glimtak::FromWide(
        app.config.pageResourceId != 0 ? Utf8ToWide(LoadRcData(app.config.pageResourceId)) : L"");

    // Without a positive id the icon stays empty, and the placeholders are then simply removed
    // from the page.
    const std::u16string icon =
        app.config.pageIconResourceId > 0
            ? IconDataUri(LoadRcData(static_cast<unsigned>(app.config.pageIconResourceId)))
            : std::u16string();
    const std::u16string withIcon = ReplaceIconPlaceholders(page, icon);
    app.pageText = Glimtak::ToWide(withIcon);

    app.windowTitle = Glimtak::ToWide(WindowTitleFor(withIcon, Glimtak::FromWide(app.title)));
    // A configured name wins as soon as the pointer is not null, even if it is empty; only a null
    // pointer makes the page's "tool-cli" meta value count.
    app.cliExeName = app.config.cliExeName != nullptr
                         ? std::wstring(app.config.cliExeName)
                         : Glimtak::ToWide(MetaContent(withIcon, u"tool-cli"));

    // Cleared here as well because BuildSite is skipped when the site is not wanted or the page is
    // empty.
    app.webFolder.clear();
    if (app.config.writeWebFolder != 0 && !app.pageText.empty())
        BuildSite(app);
}

}  // namespace WebView2ToolHost
