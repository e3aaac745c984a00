/*
 * Keeps the rules of the capture index and of the texts stored beside it: index to text and back,
 * entries added or moved, a history tied to its shapes, and the JSON members that tell the page
 * about them. It works on values in memory and touches no file, so callers do the reading, writing
 * and deleting. The order of the captures carries meaning, since new or recalled ones go to the
 * front and surplus ones leave from the back. Id 0 stands for no capture throughout, which is why
 * handing out, reading and parsing ids all refuse it.
 */
#include "engine/capture_session.h"

#include <algorithm>
#include <charconv>

#include "common/utf_text.h"
#include "engine/json_reply.h"

namespace Glimtak {
namespace {

constexpr std::string_view kHeader = "glimtak-session 1";
constexpr std::string_view kHistoryHeader = "glimtak-history 1";

// The shapes a history was written with: their length and FNV-1a 64 hash.
std::string ShapesStamp(std::string_view shapes) {
    // These are the standard FNV-1a 64 start value and, below, its prime; multiplication wraps
    // modulo 2^64 as the hash needs. Changing either makes every history already on disk read as
    // empty.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : shapes) {
        // Without the cast, a byte from 0x80 up would sign-extend where char is signed and give
        // another hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char hex[17] = {};
    // Filled from the last digit backwards, so leading zeros stay and the hash always takes 16
    // digits; hex[16] remains the terminator.
    for (int i = 15; i >= 0; --i) {
        hex[i] = "0123456789abcdef"[hash & 15];
        hash >>= 4;
    }
    return std::to_string(shapes.size()) + " " + hex;
}

// A carriage return counts as a blank, so lines ending in CRLF read the same. The words are views
// into line and live only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// The number must use up the whole word, so "12x" is refused, as are an empty word and a leading
// plus. A number too large for the type fails and leaves value as it was.
template <typename Number>
bool ReadNumber(std::string_view word, Number& value) {
    const char* end = word.data() + word.size();
    const auto [stop, problem] = std::from_chars(word.data(), end, value);
    return problem == std::errc() && stop == end;
}

bool ReadId(std::string_view word, std::uint32_t& id) {
    return ReadNumber(word, id) && id != 0;
}

}  // namespace

std::string FormatSessionIndex(const SessionIndex& index) {
    std::string text(kHeader);
    text += "\ncurrent " + std::to_string(index.current);
    text += "\nnext " + std::to_string(index.nextId);
    for (const KeptCapture& capture : index.captures) {
        text += "\ncapture " + std::to_string(capture.id) + " " + std::to_string(capture.width) +
                " " + std::to_string(capture.height) + " " + std::to_string(capture.time);
    }
    text += "\n";
    return text;
}

SessionIndex ParseSessionIndex(std::string_view text) {
    SessionIndex index;
    std::uint32_t current = 0;
    std::uint32_t next = 1;
    std::size_t at = 0;
    bool first = true;
    // With <= even an empty text gets one pass, where the missing header returns the empty index.
    // An end at text.size() puts at one past it, which stops the loop.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<std::string_view> words = Words(text.substr(at, end - at));
        at = end + 1;
        if (first) {
            first = false;
            // Another program's file, or another layout of ours: nothing in it is trusted.
            if (words.size() != 2 || words[0] != "glimtak-session" || words[1] != "1")
                return {};
            continue;
        }
        if (words.size() == 2 && words[0] == "current") {
            ReadNumber(words[1], current);
        } else if (words.size() == 2 && words[0] == "next") {
            ReadNumber(words[1], next);
        } else if (words.size() == 5 && words[0] == "capture") {
            KeptCapture capture;
            // A refused line costs only itself. Since the most recently used captures come first,
            // the limit ignores the oldest ones in a list that is too long.
            if (!ReadId(words[1], capture.id) || !ReadNumber(words[2], capture.width) ||
                !ReadNumber(words[3], capture.height) || !ReadNumber(words[4], capture.time) ||
                capture.width <= 0 || capture.height <= 0 ||
                FindKeptCapture(index, capture.id) != nullptr ||
                index.captures.size() >= kKeptCaptures) {
                continue;
            }
            index.captures.push_back(capture);
        }
    }
    std::uint32_t highest = 0;
    for (const KeptCapture& capture : index.captures)
        highest = std::max(highest, capture.id);
    // With ids 7 and 9 kept and "next 3", this gives 10. If the highest id is 2^32-1, the sum
    // wraps to 0 and next wins; the loop below then steps past 0 and ids in use.
    index.nextId = std::max(next, highest + 1);
    while (index.nextId == 0 || FindKeptCapture(index, index.nextId) != nullptr)
        ++index.nextId;
    // Looked up only now because the "current" line is written before the captures it refers to.
    index.current = FindKeptCapture(index, current) != nullptr ? current : 0;
    return index;
}

std::vector<std::uint32_t> AddKeptCapture(SessionIndex& index, int width, int height,
                                          std::int64_t time, std::uint32_t& newId) {
    newId = index.nextId;
    // Ids are never given twice, so a thumbnail URL names one picture for good.
    do {
        ++index.nextId;
    } while (index.nextId == 0 || FindKeptCapture(index, index.nextId) != nullptr);
    // Inserted in front before the surplus is cut, so the new capture is never the one dropped:
    // with 21 kept, it makes 22 and the last one's id is returned.
    index.captures.insert(index.captures.begin(), KeptCapture{newId, width, height, time});
    index.current = newId;
    std::vector<std::uint32_t> dropped;
    while (index.captures.size() > kKeptCaptures) {
        dropped.push_back(index.captures.back().id);
        index.captures.pop_back();
    }
    return dropped;
}

bool BringKeptCaptureBack(SessionIndex& index, std::uint32_t id) {
    const auto found = std::find_if(index.captures.begin(), index.captures.end(),
                                    [id](const KeptCapture& c) { return c.id == id; });
    if (found == index.captures.end())
        return false;
    // Only the entries up to the found one shift: bringing 7 back in 9, 8, 7, 6 gives 7, 9, 8, 6.
    std::rotate(index.captures.begin(), found, found + 1);
    index.current = id;
    return true;
}

// The pointer leads into index.captures, so adding or reordering captures makes it stale.
const KeptCapture* FindKeptCapture(const SessionIndex& index, std::uint32_t id) {
    for (const KeptCapture& capture : index.captures) {
        if (capture.id == id)
            return &capture;
    }
    return nullptr;
}

std::string PixelsFileName(std::uint32_t id) {
    return std::to_string(id) + ".png";
}

std::string ShapesFileName(std::uint32_t id) {
    return std::to_string(id) + ".shapes";
}

std::string HistoryFileName(std::uint32_t id) {
    return std::to_string(id) + ".history";
}

std::string ThumbnailFileName(std::uint32_t id) {
    return std::to_string(id) + ".thumb.png";
}

// Once a '=' is seen only more of them may follow, two at most: "QQ==" passes, "Q=Q" does not.
bool IsShapesPayloadText(std::string_view text) {
    std::size_t padding = 0;
    for (const char c : text) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding != 0) {
            return false;
        }
    }
    return padding <= 2;
}

const char* HistoryTextProblem(std::u16string_view history) {
    // Counts the UTF-8 size without converting: a surrogate pair is 4 bytes, other units 1 to 3.
    // The limit is checked after the loop, so a bad character is reported even in a text that is
    // also too long.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const char16_t unit = history[i];
        if (unit < 0x20)
            return "撤销记录含有无效字符";
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= history.size() || history[i + 1] < 0xDC00 || history[i + 1] > 0xDFFF)
                return "撤销记录含有无效字符";
            ++i;
            bytes += 4;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return "撤销记录含有无效字符";
        } else {
            bytes += unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3);
        }
    }
    return bytes > kMaxHistoryBytes ? "撤销记录过长" : nullptr;
}

std::string FormatHistoryFile(std::string_view shapes, std::string_view history) {
    return std::string(kHistoryHeader) + " " + ShapesStamp(shapes) + "\n" + std::string(history);
}

std::string HistoryFromFile(std::string_view file, std::string_view shapes) {
    const std::size_t lineEnd = file.find('\n');
    if (lineEnd == std::string_view::npos ||
        file.substr(0, lineEnd) != std::string(kHistoryHeader) + " " + ShapesStamp(shapes)) {
        return {};
    }
    // Only what the engine could have written: a damaged or foreign text is no history.
    const std::string_view history = file.substr(lineEnd + 1);
    const std::u16string units = Utf8ToUtf16(history);
    // Utf8ToUtf16 replaces invalid bytes with U+FFFD, so such a text differs when converted back
    // and is refused. A genuine U+FFFD survives the round trip.
    if (HistoryTextProblem(units) != nullptr || Utf16ToUtf8(units) != history)
        return {};
    return std::string(history);
}

std::u16string SessionMembers(const SessionIndex& index, bool onScreen, const ScreenSession& screen,
                              std::string_view folder) {
    if (index.captures.empty())
        return {};
    std::u16string text;
    // With nothing on screen, "recent" still lists the captures but names 0 as current, whatever
    // the index remembers.
    const std::uint32_t current = onScreen ? index.current : 0;
    if (current != 0) {
        JsonMembers session;
        session.Integer("id", current);
        session.Integer("revision", static_cast<long long>(screen.revision));
        session.Boolean("whole", screen.whole);
        if (screen.whole) {
            session.Utf8String("shapes", screen.shapes);
            session.Utf8String("history", screen.history);
        } else {
            // Sizes are in UTF-8 bytes, the unit SessionTextPieceEnd also counts in.
            session.Integer("shapesBytes", static_cast<long long>(screen.shapes.size()));
            session.Integer("historyBytes", static_cast<long long>(screen.history.size()));
        }
        text += u",\"session\":{" + session.Text() + u"}";
    }
    std::u16string items;
    for (const KeptCapture& capture : index.captures) {
        JsonMembers item;
        item.Integer("id", capture.id);
        item.Integer("width", capture.width);
        item.Integer("height", capture.height);
        item.Integer("time", capture.time);
        item.Utf8String("thumb", ThumbnailFileName(capture.id));
        if (!items.empty())
            items += u",";
        items += u"{" + item.Text() + u"}";
    }
    JsonMembers recent;
    recent.Utf8String("dir", folder);
    recent.Integer("current", current);
    recent.Raw("items", u"[" + items + u"]");
    text += u",\"recent\":{" + recent.Text() + u"}";
    return text;
}

std::size_t SessionTextPieceEnd(std::string_view text, std::size_t from, std::size_t maxBytes) {
    if (from >= text.size())
        return from;
    // For "a撤", 4 bytes long, with maxBytes 3, the first piece ends at 1 and the next, from 1,
    // ends at 4. The returned end serves as the next from.
    const std::size_t end = from + Utf8BoundaryPrefix(text.substr(from), maxBytes);
    // More continuation bytes in a row than any character has: no boundary to keep whole there.
    if (end == from && maxBytes >= 4)
        return std::min(text.size(), from + maxBytes);
    return end;
}

ThumbnailSize ComputeThumbnailSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    // The smaller ratio makes both sides fit: 1920 x 1080 scales by 160/1920 to 160 x 90.
    double scale = std::min(static_cast<double>(kThumbnailWidth) / width,
                            static_cast<double>(kThumbnailHeight) / height);
    scale = std::min(scale, 1.0);
    // Adding 0.5 rounds to nearest. A very flat picture would round to 0, as 5000 x 10 does with a
    // height of 0.32, so each side is raised to 1.
    return {std::max(1, static_cast<int>(width * scale + 0.5)),
            std::max(1, static_cast<int>(height * scale + 0.5))};
}

// Ten digits are enough for 2^32-1 and cannot overflow the 64-bit value, so the range check
// afterwards is exact: 4294967296 is refused. Leading zeros are accepted within that length.
std::optional<std::uint32_t> ParseTextOffset(std::u16string_view text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ParseCaptureId(std::u16string_view text) {
    const std::optional<std::uint32_t> value = ParseTextOffset(text);
    if (!value || *value == 0)
        return std::nullopt;
    return value;
}

}  // namespace Glimtak
