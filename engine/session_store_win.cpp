#include "engine/session_store.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "common/executable_path_win.h"
#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/capture_session.h"
#include "engine/capture_win.h"
#include "engine/json_reply.h"
#include "engine/thread_com_win.h"
#include "engine/ui_options.h"
#include "imaging/directory_chain.h"
#include "imaging/image_decoder.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image_pool.h"

namespace Glimtak {
namespace {

constexpr int kMessageBytes = 512;

// The index as last read or written; only under engineLock.
struct LoadedSession {
    bool loaded = false;
    bool restoreTried = false;
    SessionIndex index;
};

LoadedSession& Loaded() {
    static LoadedSession session;
    return session;
}

std::wstring WidePath(const std::string& folder, const std::string& name) {
    return ToWide(Utf8ToUtf16(folder + "\\" + name));
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    const ScopedHandle<HANDLE, FileHandleTraits> file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return std::nullopt;
    LARGE_INTEGER size{};
    // A session file is text the engine wrote; anything larger is not one.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

// Written beside the target and renamed over it, so that a kill or a crash leaves either the old
// file or the new one, never a torn one.
bool ReplaceFile(const std::wstring& path, const std::wstring& written) {
    return MoveFileExW(written.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool WriteFileAtomically(const std::wstring& path, std::string_view bytes) {
    const std::wstring temporary = path + L".tmp";
    {
        const ScopedHandle<HANDLE, FileHandleTraits> file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            return false;
        DWORD written = 0;
        if ((!bytes.empty() && (!WriteFile(file.Get(), bytes.data(),
                                           static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                                written != bytes.size())) ||
            !FlushFileBuffers(file.Get())) {
            return false;
        }
    }
    if (ReplaceFile(path, temporary))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

bool WritePngAtomically(const PixelImage& image, const std::string& folder,
                        const std::string& name) {
    char buffer[kMessageBytes] = {};
    const std::string temporary = folder + "\\" + name + ".tmp";
    if (!EncodePreviewPng(image, temporary.c_str(), {buffer, kMessageBytes}))
        return false;
    const std::wstring wideTemporary = ToWide(Utf8ToUtf16(temporary));
    if (ReplaceFile(WidePath(folder, name), wideTemporary))
        return true;
    DeleteFileW(wideTemporary.c_str());
    return false;
}

bool WriteThumbnail(const PixelImage& image, const std::string& folder, const std::string& name) {
    const ThumbnailSize size = ComputeThumbnailSize(image.width, image.height);
    PixelImage thumbnail;
    return thumbnail.ScaleFrom(image, size.width, size.height) &&
           WritePngAtomically(thumbnail, folder, name);
}

SessionIndex& Index(const std::string& folder) {
    LoadedSession& session = Loaded();
    if (!session.loaded) {
        session.loaded = true;
        const std::optional<std::string> text =
            ReadWholeFile(WidePath(folder, kSessionIndexFileName));
        session.index = text ? ParseSessionIndex(*text) : SessionIndex{};
    }
    return session.index;
}

bool StoreIndex(const std::string& folder) {
    return WriteFileAtomically(WidePath(folder, kSessionIndexFileName),
                               FormatSessionIndex(Index(folder)));
}

void RemoveCaptureFiles(const std::string& folder, std::uint32_t id) {
    for (const std::string& name : {PixelsFileName(id), ShapesFileName(id), ThumbnailFileName(id)})
        DeleteFileW(WidePath(folder, name).c_str());
}

std::int64_t MillisecondsSince1970() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000ULL;
    return static_cast<std::int64_t>((ticks - kTicksFrom1601To1970) / 10000);
}

std::string ReadShapes(const std::string& folder, std::uint32_t id) {
    const std::optional<std::string> text = ReadWholeFile(WidePath(folder, ShapesFileName(id)));
    return text && IsShapesPayloadText(*text) ? *text : std::string();
}

// Kept capture id becomes the current capture, with its preview; on any failure the current
// capture stays as it was. unreadable tells that the kept pixels themselves could not be read.
// Caller holds engineLock.
bool BringBack(EngineState& state, const std::string& folder, std::uint32_t id,
               std::string& failure, bool& unreadable) {
    unreadable = false;
    const ScopedThreadCom com;
    char buffer[kMessageBytes] = {};
    PixelImage decoded;
    const std::string path = folder + "\\" + PixelsFileName(id);
    if (!DecodeImageFile(path.c_str(), decoded, {buffer, kMessageBytes})) {
        failure = buffer[0] != 0 ? buffer : "读取截图失败";
        unreadable = true;
        return false;
    }
    return MakeCurrentImage(state, decoded, failure);
}

}  // namespace

std::string SessionFolder() {
    std::wstring base(MAX_PATH, L'\0');
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                base.data()))) {
        base = L".";
    } else {
        base.resize(wcslen(base.c_str()));
    }
    std::wstring tool = ExecutablePath();
    const std::size_t separator = tool.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        tool.erase(0, separator + 1);
    const std::size_t dot = tool.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        tool.resize(dot);
    if (tool.empty())
        tool = L"Glimtak";
    const std::string folder = Utf16ToUtf8(FromWide(base + L"\\" + tool + L"\\session"));
    CreateDirectoryChain(folder.c_str());
    return folder;
}

void KeepCaptureInSession(EngineState&) {
    const PixelImage& image = CurrentImage();
    if (!image.IsValid())
        return;
    const std::string folder = SessionFolder();
    SessionIndex& index = Index(folder);
    const SessionIndex before = index;
    std::uint32_t id = 0;
    const std::vector<std::uint32_t> dropped =
        AddKeptCapture(index, image.width, image.height, MillisecondsSince1970(), id);
    // A start that follows must not bring back an older picture than this one.
    Loaded().restoreTried = true;
    const ScopedThreadCom com;
    // The index names a capture only once its pixels are on disk; one that could not be written
    // costs no earlier capture its place, and nothing stale is put back on screen.
    if (!WritePngAtomically(image, folder, PixelsFileName(id))) {
        const std::uint32_t next = index.nextId;
        index = before;
        index.nextId = next;
        index.current = 0;
        StoreIndex(folder);
        RemoveCaptureFiles(folder, id);
        return;
    }
    WriteThumbnail(image, folder, ThumbnailFileName(id));
    StoreIndex(folder);
    for (const std::uint32_t old : dropped)
        RemoveCaptureFiles(folder, old);
}

void RestoreSessionOnce(EngineState& state) {
    LoadedSession& session = Loaded();
    if (session.restoreTried)
        return;
    session.restoreTried = true;
    if (CurrentImageSummary(state).has)
        return;
    const std::string folder = SessionFolder();
    SessionIndex& index = Index(folder);
    if (index.current == 0)
        return;
    std::string failure;
    bool unreadable = false;
    if (!BringBack(state, folder, index.current, failure, unreadable) && unreadable) {
        // Its pixels are gone or unreadable: it is no longer a capture to offer.
        const std::uint32_t lost = index.current;
        index.captures.erase(std::find_if(index.captures.begin(), index.captures.end(),
                                          [lost](const KeptCapture& c) { return c.id == lost; }));
        index.current = 0;
        StoreIndex(folder);
        RemoveCaptureFiles(folder, lost);
        ForgetCurrentImage(state);
    }
}

void ForgetSessionScreen() {
    const std::string folder = SessionFolder();
    SessionIndex& index = Index(folder);
    if (index.current == 0)
        return;
    index.current = 0;
    StoreIndex(folder);
}

std::u16string SessionReplyMembers(EngineState& state) {
    const std::string folder = SessionFolder();
    const SessionIndex& index = Index(folder);
    const bool onScreen = index.current != 0 && CurrentImageSummary(state).has;
    return SessionMembers(index, onScreen, onScreen ? ReadShapes(folder, index.current) : "",
                          folder);
}

int SessionCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const std::optional<std::uint32_t> id = ParseCaptureId(OptionValue(tokens, u"--id"));
    const std::string folder = SessionFolder();
    const SessionIndex& index = Index(folder);
    if (!id || *id != index.current || !CurrentImageSummary(state).has)
        return ErrorReply(out, capacity, 3, "该截图已不在会话中");
    const std::string shapes = Utf16ToUtf8(OptionValue(tokens, u"--shapes"));
    if (!IsShapesPayloadText(shapes))
        return ErrorReply(out, capacity, 3, "标注数据无效");
    if (!WriteFileAtomically(WidePath(folder, ShapesFileName(*id)), shapes))
        return ErrorReply(out, capacity, 3, "保存标注失败");
    return OkReply(out, capacity, u"");
}

int RecallCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const std::optional<std::uint32_t> id = ParseCaptureId(OptionValue(tokens, u"--id"));
    const std::string folder = SessionFolder();
    SessionIndex& index = Index(folder);
    if (!id || FindKeptCapture(index, *id) == nullptr)
        return ErrorReply(out, capacity, 2, "该截图已不在最近列表中");
    std::string failure;
    bool unreadable = false;
    if (!BringBack(state, folder, *id, failure, unreadable))
        return ErrorReply(out, capacity, 2, failure);
    BringKeptCaptureBack(index, *id);
    StoreIndex(folder);
    return OkReply(out, capacity, StatePayload(state) + SessionReplyMembers(state));
}

int RecentCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    return OkReply(out, capacity, StatePayload(state) + SessionReplyMembers(state));
}

}  // namespace Glimtak
