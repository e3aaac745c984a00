// The kept session through RunUiCommand under Wine: each capture's pixels, thumbnail and
// annotations on disk, a next start bringing the capture on screen back (a second process, as a
// real start is), the list of kept captures capped with the files of the dropped ones removed,
// and a kept capture brought back with its annotations. This program's session folder is its
// own (named after the executable), emptied when the first process starts.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "common/executable_path_win.h"
#include "engine/capture_session.h"
#include "engine/capture_win.h"
#include "engine/engine_state.h"
#include "engine/json_reply.h"
#include "engine/run_ui_command.h"
#include "engine/session_store.h"
#include "tests/support/engine_worker_win.h"
#include "tests/support/files_and_input_win.h"

namespace Glimtak {
namespace {

namespace fs = std::filesystem;

// Set in the second process, which only checks what a start brings back: the shapes and the
// history it must find.
constexpr wchar_t kChildVariable[] = L"GLIMTAK_SESSION_TEST_CHILD";
constexpr wchar_t kChildHistoryVariable[] = L"GLIMTAK_SESSION_TEST_HISTORY";

struct Reply {
    int code = -1;
    std::string text;
};

Reply RunEngine(const std::wstring& command) {
    std::wstring out(262144, L'\0');
    Reply reply;
    reply.code = RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size()));
    reply.text = Utf16ToUtf8(FromWide(out.c_str()));
    return reply;
}

fs::path Folder() {
    return fs::path(ToWide(Utf8ToUtf16(SessionFolder())));
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

SessionIndex IndexOnDisk() {
    return ParseSessionIndex(ReadText(Folder() / kSessionIndexFileName));
}

// A member's value in a reply: a string unescaped (the engine escapes only quote and backslash in
// these texts), anything else as it stands.
std::string Member(const std::string& json, const std::string& name) {
    return Testing::JsonMember(json, name);
}

bool IsChild() {
    return GetEnvironmentVariableW(kChildVariable, nullptr, 0) > 0;
}

// The current capture's pixels against a file decoded back.
void ExpectCurrentImageIs(const fs::path& file) {
    const Testing::DecodedImage decoded =
        Testing::DecodeImageFile(Utf16ToUtf8(FromWide(file.wstring())));
    ASSERT_TRUE(decoded.ok) << file;
    const std::lock_guard guard(Engine().imageLock);
    const PixelImage& current = CurrentImage();
    ASSERT_TRUE(current.IsValid());
    ASSERT_EQ(decoded.width, current.width);
    ASSERT_EQ(decoded.height, current.height);
    GdiFlush();
    int differing = 0;
    for (int y = 0; y < current.height; ++y) {
        differing += std::memcmp(current.PixelAddress(0, y), decoded.At(0, y),
                                 static_cast<std::size_t>(current.width) * 4) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows that differ";
}

std::string EnvironmentText(const wchar_t* name) {
    std::wstring text(4096, L'\0');
    text.resize(GetEnvironmentVariableW(name, text.data(), 4096));
    return Utf16ToUtf8(FromWide(text));
}

// The session member of a reply from its "whole" on, as the page reads it.
std::string WholeSession(const std::string& shapes, const std::string& history) {
    return "\"whole\":true,\"shapes\":\"" + shapes +
           "\",\"history\":" + Utf16ToUtf8(JsonQuoteUtf8(history)) + "}";
}

// A command-line argument that CommandLineToArgvW gives back as text (no backslashes in it).
std::wstring Quoted(const std::string& text) {
    std::wstring quoted = L"\"";
    for (const wchar_t c : ToWide(Utf8ToUtf16(text))) {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

std::wstring SessionWrite(std::uint32_t id, const std::string& shapes) {
    return L"--ui session --id " + std::to_wstring(id) + L" --shapes " +
           ToWide(Utf8ToUtf16(shapes));
}

std::string HistoryOnDisk(std::uint32_t id) {
    return HistoryFromFile(ReadText(Folder() / HistoryFileName(id)),
                           ReadText(Folder() / ShapesFileName(id)));
}

// Starts this program again with only the start case, waits for it and returns its exit code.
DWORD RunChild(const std::string& expected, const std::string& history) {
    SetEnvironmentVariableW(kChildVariable, ToWide(Utf8ToUtf16(expected)).c_str());
    SetEnvironmentVariableW(kChildHistoryVariable, ToWide(Utf8ToUtf16(history)).c_str());
    std::wstring command = L"\"" + ExecutablePath() + L"\" --gtest_filter=SessionStart.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kChildVariable, nullptr);
    SetEnvironmentVariableW(kChildHistoryVariable, nullptr);
    if (!started)
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0xFFFFFFFE;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        if (IsChild())
            GTEST_SKIP() << "the start case runs alone";
    }
};

// What the second process checks: the capture on screen came back, pixels and annotations.
TEST(SessionStart, InitBringsBackTheCaptureOnScreen) {
    if (!IsChild())
        GTEST_SKIP() << "runs in the second process only";
    const std::string shapes = EnvironmentText(kChildVariable);
    const std::string history = EnvironmentText(kChildHistoryVariable);
    const SessionIndex index = IndexOnDisk();
    ASSERT_NE(index.current, 0u);

    const Reply reply = RunEngine(L"--ui init");
    ASSERT_EQ(reply.code, 0) << reply.text;
    const KeptCapture* kept = FindKeptCapture(index, index.current);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(reply.text.find("\"has\":true,\"width\":" + std::to_string(kept->width) +
                              ",\"height\":" + std::to_string(kept->height)),
              std::string::npos)
        << reply.text;
    EXPECT_NE(reply.text.find("\"session\":{\"id\":" + std::to_string(index.current) + ","),
              std::string::npos)
        << reply.text;
    EXPECT_NE(reply.text.find(WholeSession(shapes, history)), std::string::npos) << reply.text;
    ExpectCurrentImageIs(Folder() / PixelsFileName(index.current));
    // The preview was written for it, as after a capture.
    {
        const std::lock_guard guard(Engine().imageLock);
        EXPECT_TRUE(fs::exists(ToWide(Utf8ToUtf16(Engine().previewFile))));
    }
    // A second init in the same run reports; it does not read the file again.
    EXPECT_EQ(RunEngine(L"--ui init").code, 0);
}

TEST_F(Session, CapturesAreKeptWithTheirAnnotationsAndComeBackOnTheNextStart) {
    fs::remove_all(Folder());
    RunEngine(L"--ui clear");

    const Reply first = RunEngine(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(first.code, 0) << first.text;
    SessionIndex index = IndexOnDisk();
    ASSERT_EQ(index.captures.size(), 1u);
    const std::uint32_t id = index.current;
    EXPECT_NE(first.text.find("\"session\":{\"id\":" + std::to_string(id) + ","), std::string::npos)
        << first.text;
    EXPECT_NE(first.text.find(WholeSession("", "")), std::string::npos) << first.text;
    EXPECT_NE(first.text.find("\"thumb\":\"" + ThumbnailFileName(id) + "\""), std::string::npos);
    // Full-size pixels exactly as captured, and a small thumbnail.
    ExpectCurrentImageIs(Folder() / PixelsFileName(id));
    const Testing::DecodedImage thumbnail = Testing::DecodeImageFile(
        Utf16ToUtf8(FromWide((Folder() / ThumbnailFileName(id)).wstring())));
    ASSERT_TRUE(thumbnail.ok);
    const ThumbnailSize size =
        ComputeThumbnailSize(index.captures[0].width, index.captures[0].height);
    EXPECT_EQ(thumbnail.width, size.width);
    EXPECT_EQ(thumbnail.height, size.height);

    // Annotations and their history go to the capture on screen only, the annotations only as
    // the page's payload text.
    const std::string payload = "MCwxMCwxMCw2MCw0MCwxNjcyODEyOCw0LA==";
    const std::string history = R"([{"op":"add","i":0},{"op":"text","t":"红 \u00e9 😀"}])";
    const struct {
        std::wstring command;
        int code;
    } writes[] = {
        {SessionWrite(id, payload) + L" --history " + Quoted(history), 0},
        {SessionWrite(id + 1, "QUJD") + L" --history h", 3},
        {L"--ui session --shapes QUJD --history h", 3},
        {SessionWrite(id, "\"a b\"") + L" --history h", 3},
    };
    for (const auto& write : writes) {
        const Reply reply = RunEngine(write.command);
        EXPECT_EQ(reply.code, write.code)
            << Utf16ToUtf8(FromWide(write.command)) << " " << reply.text;
    }
    EXPECT_EQ(ReadText(Folder() / ShapesFileName(id)), payload);
    EXPECT_EQ(HistoryOnDisk(id), history);
    // No temporary file is left beside the written ones.
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The next start, in a process of its own.
    EXPECT_EQ(RunChild(payload, history), 0u);
}

TEST_F(Session, TheListIsCappedAndDroppedCapturesLeaveNoFiles) {
    fs::remove_all(Folder());
    const Reply first = RunEngine(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(first.code, 0) << first.text;
    const std::uint32_t firstId = IndexOnDisk().current;
    ASSERT_EQ(RunEngine(SessionWrite(firstId, "QUJD") + L" --history first").code, 0);

    // The first capture and the twenty after it are all kept; the second has a history too.
    for (std::size_t i = 1; i < kKeptCaptures; ++i) {
        ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
        if (i == 1) {
            const std::wstring write = SessionWrite(IndexOnDisk().current, "QUJD");
            ASSERT_EQ(RunEngine(write + L" --history second").code, 0);
        }
    }
    SessionIndex index = IndexOnDisk();
    ASSERT_EQ(index.captures.size(), kKeptCaptures);
    EXPECT_EQ(index.captures.back().id, firstId);

    // It comes back with its annotations, and becomes the most recent.
    const Reply recalled = RunEngine(L"--ui recall --id " + std::to_wstring(firstId));
    ASSERT_EQ(recalled.code, 0) << recalled.text.substr(0, 300);
    EXPECT_NE(recalled.text.find("\"session\":{\"id\":" + std::to_string(firstId) + ","),
              std::string::npos);
    EXPECT_NE(recalled.text.find(WholeSession("QUJD", "first")), std::string::npos);
    ExpectCurrentImageIs(Folder() / PixelsFileName(firstId));
    index = IndexOnDisk();
    EXPECT_EQ(index.captures.front().id, firstId);
    EXPECT_EQ(index.current, firstId);
    const std::uint32_t oldest = index.captures.back().id;
    EXPECT_EQ(HistoryOnDisk(oldest), "second");

    // Two more captures push out the two least recently used; the recalled one stays.
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    index = IndexOnDisk();
    EXPECT_EQ(index.captures.size(), kKeptCaptures);
    EXPECT_NE(FindKeptCapture(index, firstId), nullptr);
    EXPECT_EQ(FindKeptCapture(index, oldest), nullptr);
    // Files on disk: exactly those of the kept captures, and the index.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Folder())) {
        ++files;
        const std::string name = Utf16ToUtf8(FromWide(entry.path().filename().wstring()));
        if (name == kSessionIndexFileName)
            continue;
        const std::uint32_t owner =
            static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        EXPECT_NE(FindKeptCapture(index, owner), nullptr)
            << name << " belongs to a dropped capture";
    }
    // Pixels and thumbnails for each, annotations and history for the one that has them.
    EXPECT_EQ(files, 1 + 2 * kKeptCaptures + 2);
    EXPECT_FALSE(fs::exists(Folder() / HistoryFileName(oldest)));
    const Reply gone = RunEngine(L"--ui recall --id " + std::to_wstring(oldest));
    EXPECT_EQ(gone.code, 2);
    EXPECT_NE(gone.text.find("该截图已不在最近列表中"), std::string::npos);

    // A capture whose pixels cannot be written is still a capture, but it is not kept, it costs
    // no kept capture its place, and no earlier picture is left marked as on screen.
    const SessionIndex full = IndexOnDisk();
    const fs::path blocked = Folder() / PixelsFileName(full.nextId);
    fs::create_directories(blocked);
    const Reply unkept = RunEngine(L"--ui capture --mode 0 --delay 0");
    EXPECT_EQ(unkept.code, 0) << unkept.text.substr(0, 200);
    index = IndexOnDisk();
    EXPECT_EQ(index.current, 0u);
    EXPECT_EQ(index.captures.size(), kKeptCaptures);
    EXPECT_EQ(index.captures.back().id, full.captures.back().id);
    EXPECT_TRUE(fs::exists(Folder() / PixelsFileName(full.captures.back().id)));
    EXPECT_FALSE(fs::exists(Folder() / ThumbnailFileName(full.nextId)));
    fs::remove_all(blocked);
    // The next capture is kept again, under an id never given before.
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    index = IndexOnDisk();
    EXPECT_GT(index.current, full.nextId);

    // A cleared screen is not brought back by the next start, but the list stays.
    RunEngine(L"--ui clear");
    index = IndexOnDisk();
    EXPECT_EQ(index.current, 0u);
    EXPECT_EQ(index.captures.size(), kKeptCaptures);
}

// Reads one text of the capture on screen in pieces, as the page does when it is too large for
// a reply; every piece must carry the same revision.
std::string ReadInPieces(std::uint32_t id, const char* part, const std::string& revision,
                         int& pieces) {
    std::string text;
    pieces = 0;
    for (std::size_t from = 0;;) {
        const Reply reply =
            RunEngine(L"--ui sessiontext --id " + std::to_wstring(id) + L" --part " +
                      ToWide(Utf8ToUtf16(part)) + L" --from " + std::to_wstring(from));
        EXPECT_EQ(reply.code, 0) << reply.text.substr(0, 200);
        if (reply.code != 0)
            return text;
        ++pieces;
        EXPECT_EQ(Member(reply.text, "revision"), revision);
        EXPECT_EQ(Member(reply.text, "from"), std::to_string(from));
        text += Member(reply.text, "text");
        const std::size_t next = std::stoul(Member(reply.text, "next"));
        const std::size_t total = std::stoul(Member(reply.text, "total"));
        EXPECT_GT(next, from);
        if (next >= total || next <= from)
            return text;
        from = next;
    }
}

// A history is taken whole or refused whole, never cut; a history too large for a reply comes to
// the page in pieces; a history that does not belong to the kept shapes reads as none.
TEST_F(Session, HistoriesAreKeptWholeOrRefusedAndReadInPieces) {
    fs::remove_all(Folder());
    ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    const std::uint32_t id = IndexOnDisk().current;
    ASSERT_EQ(RunEngine(SessionWrite(id, "QUJD") + L" --history kept").code, 0);

    const struct {
        std::wstring history;
        const char* message;
    } refused[] = {
        {L"\"a\tb\"", "撤销记录含有无效字符"},
        {L"\"x\xD83D\"", "撤销记录含有无效字符"},
        {std::wstring(kMaxHistoryBytes + 1, L'h'), "撤销记录过长"},
        {std::wstring(kMaxHistoryBytes / 3 + 1, L'\x7EA2'), "撤销记录过长"},
    };
    for (const auto& c : refused) {
        const Reply reply = RunEngine(SessionWrite(id, "QUJE") + L" --history " + c.history);
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(Member(reply.text, "message"), c.message);
        // Neither text changed: the kept history still belongs to the kept shapes.
        EXPECT_EQ(ReadText(Folder() / ShapesFileName(id)), "QUJD");
        EXPECT_EQ(HistoryOnDisk(id), "kept");
    }

    // A history at the bound, with characters of every UTF-8 length, and shapes that together
    // cannot come in one reply: the reply says how large they are, the pieces give them whole.
    std::string history;
    std::wstring historyOption;
    const struct {
        const char* utf8;
        const wchar_t* utf16;
    } characters[] = {
        {"{\"a\":1}", L"{\\\"a\\\":1}"}, {"é", L"é"}, {"红", L"红"}, {"😀", L"😀"}, {"-", L"-"}};
    // 17 bytes a round, so that pieces end inside characters unless they are made not to.
    for (std::size_t i = 0; history.size() + 8 <= kMaxHistoryBytes; ++i) {
        history += characters[i % 5].utf8;
        historyOption += characters[i % 5].utf16;
    }
    const std::size_t padding = kMaxHistoryBytes - history.size();
    history.append(padding, 'z');
    historyOption.append(padding, L'z');
    ASSERT_EQ(history.size(), kMaxHistoryBytes);
    const std::string shapes(400000, 'Q');
    ASSERT_EQ(RunEngine(SessionWrite(id, shapes) + L" --history \"" + historyOption + L"\"").code,
              0);
    ASSERT_EQ(HistoryOnDisk(id), history);

    const Reply recent = RunEngine(L"--ui recent");
    ASSERT_EQ(recent.code, 0) << recent.text.substr(0, 200);
    EXPECT_EQ(Member(recent.text, "whole"), "false");
    EXPECT_EQ(Member(recent.text, "shapesBytes"), std::to_string(shapes.size()));
    EXPECT_EQ(Member(recent.text, "historyBytes"), std::to_string(history.size()));
    EXPECT_EQ(recent.text.find("\"history\":"), std::string::npos);
    const std::string revision = Member(recent.text, "revision");
    int pieces = 0;
    EXPECT_EQ(ReadInPieces(id, "shapes", revision, pieces), shapes);
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(ReadInPieces(id, "history", revision, pieces) == history);
    EXPECT_GT(pieces, 300);

    // Pieces asked for wrongly are refused; a write between pieces shows as a new revision.
    const std::wstring piece = L"--ui sessiontext --id " + std::to_wstring(id);
    const struct {
        std::wstring command;
        int code;
    } wrong[] = {
        {L"--ui sessiontext --id " + std::to_wstring(id + 1) + L" --part shapes --from 0", 3},
        {piece + L" --part pixels --from 0", 2},
        {piece + L" --part shapes", 2},
        {piece + L" --part shapes --from -1", 2},
        {piece + L" --part shapes --from " + std::to_wstring(shapes.size() + 1), 2},
    };
    for (const auto& c : wrong)
        EXPECT_EQ(RunEngine(c.command).code, c.code) << Utf16ToUtf8(FromWide(c.command));
    const Reply before = RunEngine(piece + L" --part history --from 0");
    ASSERT_EQ(RunEngine(SessionWrite(id, "QUJD") + L" --history small").code, 0);
    const Reply after = RunEngine(piece + L" --part history --from 0");
    EXPECT_EQ(Member(before.text, "revision"), revision);
    EXPECT_NE(Member(after.text, "revision"), revision);
    EXPECT_EQ(Member(after.text, "text"), "small");
    EXPECT_EQ(Member(after.text, "total"), "5");
    EXPECT_EQ(Member(RunEngine(L"--ui recent").text, "whole"), "true");

    // Shapes written without a history have none; a kept capture from before histories has no
    // history file and reads as none; a history left beside other shapes (a crash between the two
    // writes) reads as none.
    ASSERT_EQ(RunEngine(SessionWrite(id, "QUJD")).code, 0);
    EXPECT_FALSE(fs::exists(Folder() / HistoryFileName(id)));
    EXPECT_NE(RunEngine(L"--ui recent").text.find(WholeSession("QUJD", "")), std::string::npos);
    ASSERT_EQ(RunEngine(SessionWrite(id, "QUJD") + L" --history again").code, 0);
    std::ofstream(Folder() / ShapesFileName(id), std::ios::binary | std::ios::trunc) << "QUJF";
    EXPECT_NE(
        RunEngine(L"--ui recall --id " + std::to_wstring(id)).text.find(WholeSession("QUJF", "")),
        std::string::npos);
}

}  // namespace
}  // namespace Glimtak
