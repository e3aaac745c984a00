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
#include "engine/run_ui_command.h"
#include "engine/session_store.h"
#include "tests/support/files_and_input_win.h"

namespace Glimtak {
namespace {

namespace fs = std::filesystem;

// Set in the second process, which only checks what a start brings back.
constexpr wchar_t kChildVariable[] = L"GLIMTAK_SESSION_TEST_CHILD";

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

// Starts this program again with only the start case, waits for it and returns its exit code.
DWORD RunChild(const std::string& expected) {
    SetEnvironmentVariableW(kChildVariable, ToWide(Utf8ToUtf16(expected)).c_str());
    std::wstring command = L"\"" + ExecutablePath() + L"\" --gtest_filter=SessionStart.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kChildVariable, nullptr);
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
    std::wstring expected(256, L'\0');
    expected.resize(GetEnvironmentVariableW(kChildVariable, expected.data(), 256));
    const std::string shapes = Utf16ToUtf8(FromWide(expected));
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
    EXPECT_NE(reply.text.find("\"session\":{\"id\":" + std::to_string(index.current) +
                              ",\"shapes\":\"" + shapes + "\"}"),
              std::string::npos)
        << reply.text;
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
    EXPECT_NE(first.text.find("\"session\":{\"id\":" + std::to_string(id) + ",\"shapes\":\"\"}"),
              std::string::npos)
        << first.text;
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

    // Annotations go to the capture on screen only, and only as the page's payload text.
    const std::string payload = "MCwxMCwxMCw2MCw0MCwxNjcyODEyOCw0LA==";
    const struct {
        std::wstring command;
        int code;
    } writes[] = {
        {L"--ui session --id " + std::to_wstring(id) + L" --shapes " + ToWide(Utf8ToUtf16(payload)),
         0},
        {L"--ui session --id " + std::to_wstring(id + 1) + L" --shapes QUJD", 3},
        {L"--ui session --shapes QUJD", 3},
        {L"--ui session --id " + std::to_wstring(id) + L" --shapes \"a b\"", 3},
    };
    for (const auto& write : writes) {
        const Reply reply = RunEngine(write.command);
        EXPECT_EQ(reply.code, write.code)
            << Utf16ToUtf8(FromWide(write.command)) << " " << reply.text;
    }
    EXPECT_EQ(ReadText(Folder() / ShapesFileName(id)), payload);
    // No temporary file is left beside the written ones.
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The next start, in a process of its own.
    EXPECT_EQ(RunChild(payload), 0u);
}

TEST_F(Session, TheListIsCappedAndDroppedCapturesLeaveNoFiles) {
    fs::remove_all(Folder());
    const Reply first = RunEngine(L"--ui capture --mode 0 --delay 0");
    ASSERT_EQ(first.code, 0) << first.text;
    const std::uint32_t firstId = IndexOnDisk().current;
    ASSERT_EQ(RunEngine(L"--ui session --id " + std::to_wstring(firstId) + L" --shapes QUJD").code,
              0);

    // The first capture and the twenty after it are all kept.
    for (std::size_t i = 1; i < kKeptCaptures; ++i)
        ASSERT_EQ(RunEngine(L"--ui capture --mode 0 --delay 0").code, 0);
    SessionIndex index = IndexOnDisk();
    ASSERT_EQ(index.captures.size(), kKeptCaptures);
    EXPECT_EQ(index.captures.back().id, firstId);

    // It comes back with its annotations, and becomes the most recent.
    const Reply recalled = RunEngine(L"--ui recall --id " + std::to_wstring(firstId));
    ASSERT_EQ(recalled.code, 0) << recalled.text.substr(0, 300);
    EXPECT_NE(recalled.text.find("\"session\":{\"id\":" + std::to_string(firstId) +
                                 ",\"shapes\":\"QUJD\"}"),
              std::string::npos);
    ExpectCurrentImageIs(Folder() / PixelsFileName(firstId));
    index = IndexOnDisk();
    EXPECT_EQ(index.captures.front().id, firstId);
    EXPECT_EQ(index.current, firstId);
    const std::uint32_t oldest = index.captures.back().id;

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
    // Pixels and thumbnails for each, annotations for the one that has them.
    EXPECT_EQ(files, 1 + 2 * kKeptCaptures + 1);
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

}  // namespace
}  // namespace Glimtak
