/*
 * Gives local folders numbered URLs under the media host and answers WebView2 requests for the
 * files in them. MapFolder fills two maps in HostApp: folderToBaseUrl finds an earlier URL by the
 * lowercased folder, keyToFolder finds the folder by the key in a request's URL. ServeMediaRequest
 * takes the URL, Range and Origin from the event, AnswerMediaRequest turns them into a plain
 * MediaResponse, and ServeMediaRequest wraps that in a WebView2 response. A folder must therefore
 * be mapped before its files can be served. Decisions on URLs, ranges and headers come from the
 * portable rules; the Windows calls are made here.
 */
#include "host/bridge/media_server_win.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/wide_text_win.h"
#include "host/bridge/json_fields.h"
#include "host/bridge/media_rules.h"
#include "host/bridge/service_handlers_win.h"
#include "host/host_seams_win.h"

namespace WebView2ToolHost {
namespace {

// Counted in characters without the terminating NUL, hence the + 1 where it is compared with a
// size that includes it.
constexpr DWORD kLongestPath = 32767;

// Asks twice: the first call gives the size with the terminating NUL, the second the length
// without it. For "C:\a" that is 5, then 4; a second result of 5 or more means the path no longer
// fits, as when the current directory changed in between. The path need not exist.
std::optional<std::wstring> FullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0 || needed > kLongestPath + 1)
        return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    return full;
}

// Folds the key of folderToBaseUrl, so that C:\Pics and c:\pics share one entry.
std::wstring LowerCase(std::wstring text) {
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring UpperCase(std::wstring text) {
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Takes over a string the runtime allocated: it is copied, then freed, so the caller must not use
// the pointer afterwards. Null gives an empty string.
std::wstring TakeCoTaskText(LPWSTR text) {
    std::wstring taken = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return taken;
}

// Clearing declined marks the request as handled; a MediaResponse left at its defaults goes back
// to the browser.
MediaResponse Answer(int status, std::u16string_view headers,
                     Glimtak::ScopedComPtr<IStream> body = {}) {
    MediaResponse response;
    response.declined = false;
    response.status = status;
    response.reason = Glimtak::ToWide(ReasonPhrase(status));
    response.headers = Glimtak::ToWide(headers);
    response.body = std::move(body);
    return response;
}

MediaResponse NotFound() {
    // The - 1 drops the array's terminating NUL, so the body is the 9 bytes of the text.
    return Answer(404, NotFoundHeaders(), MemoryStream(kNotFoundBody, sizeof kNotFoundBody - 1));
}

MediaResponse ServerError() {
    return Answer(500, ServerErrorHeaders());
}

// The full form of the file a request names, or nothing when it would lie outside the folder:
// the rules refuse ".." and its kin, and the resolved path is checked again in case Windows
// reads the name differently from them.
std::optional<std::wstring> FileInsideFolder(const std::wstring& folder,
                                             const std::u16string& relative) {
    if (!MediaRelativePathAllowed(relative))
        return std::nullopt;
    const std::optional<std::wstring> folderFull = FullPath(folder);
    const std::optional<std::wstring> file =
        FullPath(Glimtak::ToWide(JoinMediaPath(Glimtak::FromWide(folder), relative)));
    // Both paths went through FullPath, so they can be compared as text once folded to capitals,
    // as PathLiesInside requires.
    if (!folderFull || !file || IsDeviceNamespacePath(Glimtak::FromWide(*file)) ||
        !PathLiesInside(Glimtak::FromWide(UpperCase(*folderFull)),
                        Glimtak::FromWide(UpperCase(*file))))
        return std::nullopt;
    return file;
}

}  // namespace

std::wstring MediaHostName(const HostApp& app) {
    return app.config.mediaHost != nullptr && *app.config.mediaHost != 0 ? app.config.mediaHost
                                                                         : L"media.local";
}

std::wstring AppHostName(const HostApp& app) {
    return app.config.appHost != nullptr && *app.config.appHost != 0 ? app.config.appHost
                                                                     : L"app.local";
}

// The path is made full and trimmed first, so that different spellings reach the same key, and a
// file is replaced by its folder before the lookup. The outcome holds either ok with baseUrl or a
// message.
MapFolderOutcome MapFolder(HostApp& app, std::wstring_view requested) {
    MapFolderOutcome outcome;
    if (requested.empty()) {
        outcome.message = Glimtak::ToWide(kPathEmptyText);
        return outcome;
    }
    std::wstring path(requested);
    // When no full form can be had, the path goes on as given and the attribute check below
    // decides.
    if (const auto full = FullPath(path))
        path = *full;
    path = Glimtak::ToWide(TrimTrailingSeparators(Glimtak::FromWide(path)));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        outcome.message = Glimtak::ToWide(kPathMissingText);
        return outcome;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        path = Glimtak::ToWide(ContainingFolder(Glimtak::FromWide(path)));

    // The folded form serves as lookup key; keyToFolder keeps the path in its own letter case.
    const std::wstring folderKey = LowerCase(path);
    if (const auto known = app.folderToBaseUrl.find(folderKey);
        known != app.folderToBaseUrl.end()) {
        outcome.ok = true;
        outcome.baseUrl = known->second;
        return outcome;
    }
    // Checked after the lookup, so a folder mapped earlier still gets its URL without an
    // environment, while a new mapping needs one.
    if (!app.environment) {
        outcome.message = Glimtak::ToWide(kMediaNotReadyText);
        return outcome;
    }
    // The counter is raised before use: from 4, the next key is "5" and the URL's path begins with
    // /5/.
    const std::wstring key = std::to_wstring(++app.mappingCounter);
    app.keyToFolder[key] = path;
    outcome.baseUrl = Glimtak::ToWide(
        MediaBaseUrl(Glimtak::FromWide(MediaHostName(app)), Glimtak::FromWide(key)));
    app.folderToBaseUrl[folderKey] = outcome.baseUrl;
    outcome.ok = true;
    return outcome;
}

void HandleMapFolder(HostApp& app, std::wstring_view message) {
    const std::u16string text = Glimtak::FromWide(message);
    const std::u16string id = JsonStringField(text, u"id");
    // The request's id goes back in either reply, so that the page can match the answer to its
    // request.
    const MapFolderOutcome outcome =
        MapFolder(app, Glimtak::ToWide(JsonStringField(text, u"path")));
    const std::wstring reply =
        Glimtak::ToWide(outcome.ok ? MapFolderSuccessJson(id, Glimtak::FromWide(MediaHostName(app)),
                                                          Glimtak::FromWide(outcome.baseUrl))
                                   : MapFolderFailureJson(id, Glimtak::FromWide(outcome.message)));
    PostJsonToPage(app, reply.c_str());
}

namespace {

// A key, path or file that cannot be found ends in 404; a file that was found but cannot be read
// ends in 500. The CORS headers are left to AnswerMediaRequest, which adds them to whatever comes
// back from here.
MediaResponse AnswerFromFolders(const HostApp& app, const MediaUri& request,
                                std::wstring_view rangeHeader) {
    if (request.kind == MediaUri::Kind::NotFound)
        return NotFound();
    const auto folder = app.keyToFolder.find(Glimtak::ToWide(request.key));
    if (folder == app.keyToFolder.end() || folder->second.empty())
        return NotFound();
    const std::optional<std::wstring> file = FileInsideFolder(folder->second, request.relative);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!file || !GetFileAttributesExW(file->c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return NotFound();
    // Windows gives the size in two 32-bit halves: high 1 and low 5 make 4294967301. The cast must
    // come before the shift, which would otherwise be done in 32 bits.
    const std::uint64_t size =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::u16string type(MimeTypeForPath(Glimtak::FromWide(*file)));

    const MediaAnswer answer =
        DecideMediaAnswer(size, ParseRangeHeader(Glimtak::FromWide(rangeHeader)));
    if (answer.status == 416)
        return Answer(416, RangeNotSatisfiableHeaders(size));
    // A 206 part holds at most 4194304 bytes and is read into memory whatever the file's size. A
    // file of exactly 8388608 bytes is still read whole; one byte more and it is streamed.
    if (answer.status == 200 && size > kWholeFileInMemoryLimit) {
        // Streamed from disk so that memory stays flat; readers and writers may share the file.
        Glimtak::ScopedComPtr<IStream> stream;
        if (FAILED(SHCreateStreamOnFileEx(file->c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                          FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                          stream.Receive())) ||
            !stream)
            return ServerError();
        return Answer(200, WholeFileHeaders(type, size), std::move(stream));
    }
    std::vector<std::uint8_t> bytes;
    // The size was taken before the file is opened here. If the file has shrunk since, the read
    // comes up short and the answer is 500 instead of a body shorter than its headers say.
    if (!ReadFileRange(*file, answer.first, answer.length, bytes))
        return ServerError();
    Glimtak::ScopedComPtr<IStream> body = MemoryStream(bytes.data(), bytes.size());
    if (!body)
        return ServerError();
    if (answer.status == 200)
        return Answer(200, WholeFileHeaders(type, size), std::move(body));
    return Answer(206, PartialHeaders(type, answer.first, answer.length, size), std::move(body));
}

}  // namespace

MediaResponse AnswerMediaRequest(const HostApp& app, std::wstring_view uri,
                                 std::wstring_view rangeHeader, std::wstring_view origin) {
    const MediaUri request =
        SplitMediaUri(Glimtak::FromWide(uri), Glimtak::FromWide(MediaHostName(app)));
    // The default response has declined set, so the browser handles the request itself.
    if (request.kind == MediaUri::Kind::Decline)
        return {};
    MediaResponse response = AnswerFromFolders(app, request, rangeHeader);
    // Added after the answer is made, so error answers carry the headers too and the page can read
    // their status.
    response.headers += Glimtak::ToWide(
        CorsHeaders(Glimtak::FromWide(origin),
                    PageOrigin(Glimtak::FromWide(AppHostName(app)), app.pageFromMemory)));
    return response;
}

// Returns S_OK on each path. Leaving without put_Response means the request goes on as if there
// were no handler.
HRESULT ServeMediaRequest(HostApp& app, ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!app.environment || args == nullptr)
        return S_OK;
    Glimtak::ScopedComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.Receive())) || !request)
        return S_OK;
    LPWSTR uriText = nullptr;
    if (FAILED(request->get_Uri(&uriText)) || uriText == nullptr)
        return S_OK;
    const std::wstring uri = TakeCoTaskText(uriText);
    std::wstring range;
    std::wstring origin;
    Glimtak::ScopedComPtr<ICoreWebView2HttpRequestHeaders> headers;
    // Headers are optional: without Range the whole file is answered, and without Origin no CORS
    // header is added.
    if (SUCCEEDED(request->get_Headers(headers.Receive())) && headers) {
        LPWSTR value = nullptr;
        if (SUCCEEDED(headers->GetHeader(L"Range", &value)))
            range = TakeCoTaskText(value);
        // The old pointer was freed by TakeCoTaskText, so it is reset before the next call fills
        // it.
        value = nullptr;
        if (SUCCEEDED(headers->GetHeader(L"Origin", &value)))
            origin = TakeCoTaskText(value);
    }
    const MediaResponse answer = AnswerMediaRequest(app, uri, range, origin);
    if (answer.declined)
        return S_OK;
    Glimtak::ScopedComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(app.environment->CreateWebResourceResponse(
            answer.body.Get(), answer.status, answer.reason.c_str(), answer.headers.c_str(),
            response.Receive())) &&
        response)
        args->put_Response(response.Get());
    return S_OK;
}

bool ReadFileRange(const std::wstring& path, std::uint64_t offset, std::uint64_t length,
                   std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // The file is opened before the length is looked at, so an empty read of a file that cannot be
    // opened still fails.
    if (!file)
        return false;
    if (length == 0)
        return true;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN))
        return false;
    bytes.resize(static_cast<std::size_t>(length));
    std::uint64_t done = 0;
    while (done < length) {
        // ReadFile takes a 32-bit count, so the data is read in pieces of at most 1 MiB: 2.5 MiB
        // takes at least three reads. A piece may also come back shorter, which is why done grows
        // by what was read.
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(length - done, 1u << 20));
        DWORD read = 0;
        // A successful read of 0 bytes means the end of the file came before length was reached.
        // The partly filled buffer is emptied so that no caller takes it for data.
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) {
            bytes.clear();
            return false;
        }
        done += read;
    }
    return true;
}

Glimtak::ScopedComPtr<IStream> MemoryStream(const void* bytes, std::size_t size) {
    // The stream owns the block and frees it with its last reference.
    Glimtak::ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size != 0 ? size : 1));
    if (!memory)
        return {};
    if (size != 0) {
        void* target = GlobalLock(memory.Get());
        if (target == nullptr)
            return {};
        std::memcpy(target, bytes, size);
        GlobalUnlock(memory.Get());
    }
    Glimtak::ScopedComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Receive())) || !stream)
        return {};
    // From here the stream frees the block, so the wrapper must let go of it or it would be freed
    // twice. On the failure returns above, the wrapper still owns it.
    memory.Release();
    // The stream starts out with the size of the block, which may be rounded up; this cuts it to
    // the real length, 0 for an empty body.
    ULARGE_INTEGER length{};
    length.QuadPart = size;
    stream->SetSize(length);
    return stream;
}

// Both maps go together: a URL left in folderToBaseUrl would be handed out again though its key no
// longer leads to a folder. The counter runs on, so later mappings do not reuse the keys of
// dropped ones.
void ClearFolderMappings(HostApp& app) {
    app.folderToBaseUrl.clear();
    app.keyToFolder.clear();
}

}  // namespace WebView2ToolHost
