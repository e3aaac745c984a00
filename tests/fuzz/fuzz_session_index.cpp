// Arbitrary texts as the session index file: whatever is read is a consistent index (at most
// the kept number of captures, distinct non-zero ids of real sizes, a current id that is kept or
// 0, a next id that names no kept capture), it writes out as a text that reads back to itself,
// and its reply members are one JSON object. The same texts as history files and as texts read
// in pieces.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "common/utf_text.h"
#include "engine/capture_session.h"
#include "tests/fuzz/json_check.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool Same(const Glimtak::SessionIndex& a, const Glimtak::SessionIndex& b) {
    if (a.current != b.current || a.nextId != b.nextId || a.captures.size() != b.captures.size())
        return false;
    for (std::size_t i = 0; i < a.captures.size(); ++i) {
        const Glimtak::KeptCapture& x = a.captures[i];
        const Glimtak::KeptCapture& y = b.captures[i];
        if (x.id != y.id || x.width != y.width || x.height != y.height || x.time != y.time)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Glimtak::SessionIndex index = Glimtak::ParseSessionIndex(text);
    if (index.captures.size() > Glimtak::kKeptCaptures)
        Fail("more captures than kept");
    std::set<std::uint32_t> ids;
    for (const Glimtak::KeptCapture& capture : index.captures) {
        if (capture.id == 0 || capture.width <= 0 || capture.height <= 0 ||
            !ids.insert(capture.id).second)
            Fail("a capture that is not one");
    }
    if (index.current != 0 && ids.count(index.current) == 0)
        Fail("current names no kept capture");
    if (index.nextId == 0 || ids.count(index.nextId) != 0)
        Fail("next id already given");
    if (!Same(Glimtak::ParseSessionIndex(Glimtak::FormatSessionIndex(index)), index))
        Fail("written index reads back otherwise");
    const std::u16string members =
        Glimtak::SessionMembers(index, true, {"QUJD", text.substr(0, 20), 7, text.size() % 2 == 0},
                                std::string(text.substr(0, 40)));
    if (!members.empty() && !GlimtakFuzz::JsonCheck(u"{" + members.substr(1) + u"}").IsOneValue())
        Fail("reply members are not JSON");
    // The same text as a history: written beside shapes it reads back whole when it is one the
    // engine takes (else as none), beside other shapes it reads as none.
    const std::string_view shapes = text.substr(0, text.size() / 3);
    const std::string file = Glimtak::FormatHistoryFile(shapes, text);
    const std::u16string units = Glimtak::Utf8ToUtf16(text);
    const bool taken =
        Glimtak::HistoryTextProblem(units) == nullptr && Glimtak::Utf16ToUtf8(units) == text;
    if (Glimtak::HistoryFromFile(file, shapes) != (taken ? text : std::string_view()))
        Fail("a history does not read back beside its shapes");
    if (!Glimtak::HistoryFromFile(file, std::string(shapes) + "A").empty())
        Fail("a history reads back beside other shapes");
    Glimtak::HistoryFromFile(text, shapes);
    // Pieces of the text put together give it whole, whatever their size.
    const std::size_t pieceBytes = 4 + size % 13;
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = Glimtak::SessionTextPieceEnd(text, at, pieceBytes);
        if (end <= at || end - at > pieceBytes)
            Fail("a piece does not move on or is too large");
        joined.append(text.substr(at, end - at));
        at = end;
    }
    if (joined != text)
        Fail("pieces do not give the text back");
    // A new capture keeps the index consistent and drops only what falls off the end.
    std::uint32_t id = 0;
    const std::size_t before = index.captures.size();
    const auto dropped = Glimtak::AddKeptCapture(index, 1, 1, 0, id);
    if (index.current != id || index.captures.front().id != id ||
        before + 1 - dropped.size() != index.captures.size() || ids.count(id) != 0) {
        Fail("a new capture broke the index");
    }
    return 0;
}
