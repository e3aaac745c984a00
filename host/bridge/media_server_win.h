#pragma once
// The local resource server behind the media host: folder mappings and the answers to the
// page's requests for files in them. User-interface thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/scoped_win.h"
#include "host/host_app.h"

namespace WebView2ToolHost {

// HostConfig's media host, "media.local" when unset.
std::wstring MediaHostName(const HostApp& app);

// HostConfig's host of the on-disk site, "app.local" when unset.
std::wstring AppHostName(const HostApp& app);

// Maps a local folder (or the folder of a file) and gives its base URL; the same folder, in
// any letter case or with trailing separators, keeps its first URL. On failure, message holds
// the text for the page.
struct MapFolderOutcome {
    bool ok = false;
    std::wstring baseUrl;
    std::wstring message;
};
MapFolderOutcome MapFolder(HostApp& app, std::wstring_view path);

// The answer to one request URL, before it becomes a WebView2 response. declined: the request
// is not the server's and goes on unchanged.
struct MediaResponse {
    bool declined = true;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    Glimtak::ScopedComPtr<IStream> body;  // null for an empty body
};
// origin is the request's Origin header (empty when it has none): only the page's own origin
// is allowed to read what it loads.
MediaResponse AnswerMediaRequest(const HostApp& app, std::wstring_view uri,
                                 std::wstring_view rangeHeader, std::wstring_view origin = {});

// WebResourceRequested for the media host: answers every request under it from the mapped
// folders (404, 416 and 500 included); declines the rest and everything before the WebView2
// environment exists.
HRESULT ServeMediaRequest(HostApp& app, ICoreWebView2WebResourceRequestedEventArgs* args);

// Reads exactly length bytes at offset; a short read is a failure, length 0 reads nothing.
bool ReadFileRange(const std::wstring& path, std::uint64_t offset, std::uint64_t length,
                   std::vector<std::uint8_t>& bytes);

// A stream over its own copy of the bytes; null when it cannot be made.
Glimtak::ScopedComPtr<IStream> MemoryStream(const void* bytes, std::size_t size);

}  // namespace WebView2ToolHost
