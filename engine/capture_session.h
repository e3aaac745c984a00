#pragma once
// The user's work kept on disk: every capture's pixels, its annotations (the shapes payload as
// the page sends it) and a thumbnail, so that the picture on screen survives an exit, a kill or a
// crash and earlier captures can be brought back. The index names the captures, most recently
// used first, and which one is on screen. Portable rules; the files are written by the platform
// twin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Glimtak {

// The capture on screen and the twenty before it.
inline constexpr std::size_t kKeptCaptures = 21;

struct KeptCapture {
    std::uint32_t id = 0;
    int width = 0;
    int height = 0;
    std::int64_t time = 0;  // milliseconds since 1970, when it was captured
};

struct SessionIndex {
    std::uint32_t current = 0;  // the capture on screen; 0 for none
    std::uint32_t nextId = 1;
    std::vector<KeptCapture> captures;  // most recently used first
};

// One line per fact; readable and written whole, so a torn or foreign file reads as far as it
// makes sense: lines that do not parse are skipped, a current id that names no kept capture
// reads as none, duplicate ids keep their first line, and nextId stays above every kept id.
std::string FormatSessionIndex(const SessionIndex& index);
SessionIndex ParseSessionIndex(std::string_view text);

// Puts a new capture first and on screen. Returns the ids of the captures beyond kKeptCaptures,
// taken off the index; their files are the caller's to remove.
std::vector<std::uint32_t> AddKeptCapture(SessionIndex& index, int width, int height,
                                          std::int64_t time, std::uint32_t& newId);

// Moves a kept capture to the front and puts it on screen; false when it is not kept.
bool BringKeptCaptureBack(SessionIndex& index, std::uint32_t id);

const KeptCapture* FindKeptCapture(const SessionIndex& index, std::uint32_t id);

// File names inside the session folder.
std::string PixelsFileName(std::uint32_t id);     // "7.png"
std::string ShapesFileName(std::uint32_t id);     // "7.shapes"
std::string HistoryFileName(std::uint32_t id);    // "7.history"
std::string ThumbnailFileName(std::uint32_t id);  // "7.thumb.png"
inline constexpr char kSessionIndexFileName[] = "session.txt";

// A shapes payload is kept only when it is what the page sends: base64 text (possibly empty).
bool IsShapesPayloadText(std::string_view text);

// The page's undo/redo history of a capture is its own text, kept as given. Thousands of steps
// make megabytes, so the bound is generous: kMaxHistoryBytes of UTF-8. "撤销记录过长" past it
// (never cut: a cut history would undo into shapes that never were), "撤销记录含有无效字符" for
// a unit below U+0020 or a lone surrogate, which the page's JSON never holds and which could not
// come back as the same text.
inline constexpr std::size_t kMaxHistoryBytes = 32u << 20;
const char* HistoryTextProblem(std::u16string_view history);

// The history file holds a first line that names the shapes it was written with (their length
// and FNV-1a hash), then the history. A history whose shapes are not the kept ones (a crash
// between the two writes, a file from elsewhere) reads as empty, so undo never starts from
// shapes it does not describe; so does one that HistoryTextProblem would refuse or that is not
// UTF-8, which the engine never writes.
std::string FormatHistoryFile(std::string_view shapes, std::string_view history);
std::string HistoryFromFile(std::string_view file, std::string_view shapes);

// What a reply says of the capture on screen. whole: the texts themselves; otherwise only their
// sizes, for replies they would not fit in, and the page reads them with "sessiontext".
// revision changes whenever these texts may have changed, so a page reading them in pieces can
// tell that all pieces belong together.
struct ScreenSession {
    std::string_view shapes;
    std::string_view history;
    std::uint64_t revision = 0;
    bool whole = true;
};

// The members replies carry about the session, each with its leading comma, or the empty text
// when there is nothing kept:
//   ,"session":{"id":7,"revision":3,"whole":true,"shapes":"...","history":"..."}
//   ,"session":{"id":7,"revision":3,"whole":false,"shapesBytes":N,"historyBytes":M}
//   ,"recent":{"dir":"...","current":7,"items":[{"id":7,"width":..,"height":..,"time":..,
//              "thumb":"7.thumb.png"},...]}
// session is left out when nothing is on screen.
std::u16string SessionMembers(const SessionIndex& index, bool onScreen, const ScreenSession& screen,
                              std::string_view folder);

// The end of the piece of text that starts at from and holds at most maxBytes, never splitting a
// UTF-8 sequence (where the text has sequences); from itself when nothing fits (maxBytes below one
// sequence) or from is past the end.
std::size_t SessionTextPieceEnd(std::string_view text, std::size_t from, std::size_t maxBytes);

// The size of a thumbnail: the picture scaled to fit width x height, never enlarged, at least 1.
struct ThumbnailSize {
    int width = 0;
    int height = 0;
};
ThumbnailSize ComputeThumbnailSize(int width, int height);
inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 100;

// A decimal id of 1..2^32-1, nothing else.
std::optional<std::uint32_t> ParseCaptureId(std::u16string_view text);

// A decimal offset into a kept text, 0..2^32-1, nothing else.
std::optional<std::uint32_t> ParseTextOffset(std::u16string_view text);

}  // namespace Glimtak
