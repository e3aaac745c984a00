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

// One text of the capture on screen, read whole for a page that fetches it in pieces, so that
// each piece does not read (and check) the whole file again.
struct ReadPart {
    std::uint32_t id = 0;
    std::uint64_t revision = 0;
    std::string part;
    std::string text;
};

// The index as last read or written; only under engineLock.
struct LoadedSession {
    bool loaded = false;
    bool restoreTried = false;
    SessionIndex index;
    std::uint64_t revision = 1;  // see ScreenSession
    ReadPart piecesOf;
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
    for (const std::string& name :
         {PixelsFileName(id), ShapesFileName(id), HistoryFileName(id), ThumbnailFileName(id)})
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

struct ScreenTexts {
    std::string shapes;
    std::string history;
};

// A capture kept before histories were, or with none, has no history file: an empty history.
ScreenTexts ReadScreenTexts(const std::string& folder, std::uint32_t id) {
    ScreenTexts texts;
    texts.shapes = ReadShapes(folder, id);
    if (const std::optional<std::string> file =
            ReadWholeFile(WidePath(folder, HistoryFileName(id)))) {
        texts.history = HistoryFromFile(*file, texts.shapes);
    }
    return texts;
}

// The texts of the capture on screen may have changed: pieces read before belong to the old ones.
void TextsChanged() {
    LoadedSession& session = Loaded();
    ++session.revision;
    session.piecesOf = ReadPart{};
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
    TextsChanged();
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
    TextsChanged();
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
    TextsChanged();
    index.current = 0;
    StoreIndex(folder);
}

int StateWithSessionReply(EngineState& state, char16_t* out, int capacity) {
    const std::string folder = SessionFolder();
    const SessionIndex& index = Index(folder);
    const bool onScreen = index.current != 0 && CurrentImageSummary(state).has;
    const ScreenTexts texts = onScreen ? ReadScreenTexts(folder, index.current) : ScreenTexts{};
    const std::u16string head = StatePayload(state);
    ScreenSession screen{texts.shapes, texts.history, Loaded().revision, true};
    const int code = OkReply(out, capacity, head + SessionMembers(index, onScreen, screen, folder));
    if (code != kReplyTooLongCode || !onScreen)
        return code;
    // Too large to come along: the page reads the texts in pieces.
    screen.whole = false;
    return OkReply(out, capacity, head + SessionMembers(index, onScreen, screen, folder));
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
    const std::u16string historyOption = OptionValue(tokens, u"--history");
    if (const char* problem = HistoryTextProblem(historyOption))
        return ErrorReply(out, capacity, 3, problem);
    TextsChanged();
    // The history goes first: should the shapes then fail, it names shapes that are not the kept
    // ones and reads as empty, never as the history of other shapes.
    const std::wstring historyPath = WidePath(folder, HistoryFileName(*id));
    if (historyOption.empty()) {
        if (!DeleteFileW(historyPath.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return ErrorReply(out, capacity, 3, "保存撤销记录失败");
    } else if (!WriteFileAtomically(historyPath,
                                    FormatHistoryFile(shapes, Utf16ToUtf8(historyOption)))) {
        return ErrorReply(out, capacity, 3, "保存撤销记录失败");
    }
    if (!WriteFileAtomically(WidePath(folder, ShapesFileName(*id)), shapes))
        return ErrorReply(out, capacity, 3, "保存标注失败");
    return OkReply(out, capacity, u"");
}

int SessionTextCommand(EngineState& state, const Tokens& tokens, char16_t* out, int capacity) {
    const std::optional<std::uint32_t> id = ParseCaptureId(OptionValue(tokens, u"--id"));
    const std::string folder = SessionFolder();
    LoadedSession& session = Loaded();
    const SessionIndex& index = Index(folder);
    if (!id || *id != index.current || !CurrentImageSummary(state).has)
        return ErrorReply(out, capacity, 3, "该截图已不在会话中");
    const std::string part = Utf16ToUtf8(OptionValue(tokens, u"--part"));
    if (part != "shapes" && part != "history")
        return ErrorReply(out, capacity, 2, "未知的会话内容");
    const std::optional<std::uint32_t> from = ParseTextOffset(OptionValue(tokens, u"--from"));
    ReadPart& cached = session.piecesOf;
    if (cached.id != *id || cached.part != part || cached.revision != session.revision) {
        ScreenTexts texts = ReadScreenTexts(folder, *id);
        cached = ReadPart{*id, session.revision, part,
                          std::move(part == "shapes" ? texts.shapes : texts.history)};
    }
    const std::string& text = cached.text;
    if (!from || *from > text.size())
        return ErrorReply(out, capacity, 2, "读取位置无效");
    // Escaped, a byte of the text takes at most two units of the reply: the history holds no
    // control units and the shapes are base64.
    constexpr int kReplyFrame = 512;
    const std::size_t room =
        capacity > 2 * kReplyFrame ? static_cast<std::size_t>(capacity - kReplyFrame) / 2 : 0;
    const std::size_t next = SessionTextPieceEnd(text, *from, std::min(kSessionPieceBytes, room));
    if (next == *from && *from < text.size())
        return ErrorReply(out, capacity, kReplyTooLongCode, "回复过长");
    JsonMembers members;
    members.Integer("id", *id);
    members.Utf8String("part", part);
    members.Integer("revision", static_cast<long long>(session.revision));
    members.Integer("from", *from);
    members.Integer("next", static_cast<long long>(next));
    members.Integer("total", static_cast<long long>(text.size()));
    members.Utf8String("text", std::string_view(text).substr(*from, next - *from));
    const int code = OkReply(out, capacity, members.Text());
    // The last piece is handed out: the page needs the text no more.
    if (next == text.size())
        cached = ReadPart{};
    return code;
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
    TextsChanged();
    BringKeptCaptureBack(index, *id);
    StoreIndex(folder);
    return StateWithSessionReply(state, out, capacity);
}

int RecentCommand(EngineState& state, const Tokens&, char16_t* out, int capacity) {
    return StateWithSessionReply(state, out, capacity);
}

}  // namespace Glimtak
