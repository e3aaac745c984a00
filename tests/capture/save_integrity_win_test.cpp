// Saves never lose or alter the user's work, through RunUiCommand under Wine with real files
// decoded back: every annotation up to the limit is drawn and texts are never cut, a payload past
// the limits writes nothing, a full disk leaves nothing behind, concurrent writers never collide,
// folder texts mean the folder that is written, and a capture that fails keeps the picture.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/executable_path_win.h"
#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/engine_paths.h"
#include "engine/preview_size.h"
#include "engine/run_ui_command.h"
#include "imaging/annotation_payload.h"
#include "imaging/annotation_pixels.h"
#include "imaging/pixel_image.h"
#include "imaging/screen_capture.h"
#include "tests/support/base64_text.h"
#include "tests/support/engine_worker_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/test_window_win.h"

namespace Glimtak {
namespace {

using Testing::Base64;
using Testing::DecodedImage;
using Testing::DecodeImageFile;
using Testing::PumpMessagesFor;
using Testing::TestWindow;

// What the page lets a user make: this many shapes, texts of this many UTF-16 units.
constexpr int kPageShapes = 4096;
constexpr int kPageTextUnits = 256;

struct Reply {
    int code = -1;
    std::string text;  // UTF-8
};

std::wstring Wide(const std::string& utf8) {
    return ToWide(Utf8ToUtf16(utf8));
}

std::string Utf8(const std::wstring& wide) {
    return Utf16ToUtf8(FromWide(wide));
}

Reply RunEngine(const std::string& command) {
    std::u16string out(262144, u'\0');
    Reply reply;
    reply.code = RunUiCommand(Utf8ToUtf16("--ui " + command).c_str(), out.data(),
                              static_cast<int>(out.size()));
    reply.text = Utf16ToUtf8(out.c_str());
    return reply;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Member(const std::string& json, const std::string& name) {
    return Testing::JsonMember(json, name);
}

// The "--shapes" value the page sends for these records.
std::string ShapesOption(const std::vector<std::string>& records) {
    std::string joined;
    for (const std::string& record : records)
        joined += (joined.empty() ? "" : ";") + record;
    return " --shapes " + Base64(joined);
}

std::string TextRecord(int x, int y, const std::string& text) {
    return "2," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x) + "," +
           std::to_string(y) + ",16728128,4," + Base64(text);
}

std::string TempFolder(const char* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return Utf8(temp) + name;
}

std::string ExeFolder() {
    std::wstring folder = ExecutableFolder();
    folder.pop_back();
    return Utf8(folder);
}

void RemoveAll(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(Wide(path), ignored);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every name in a folder; none when it does not exist.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Wide(folder), error))
        names.insert(Utf8(entry.path().filename().wstring()));
    return names;
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The capture's size and the preview grid that the page draws in.
struct Geometry {
    int width = 0;
    int height = 0;
    PreviewSize grid;
};

Geometry ScreenGeometry() {
    RECT screen{};
    GetVirtualScreenRect(&screen);
    Geometry geometry;
    geometry.width = screen.right - screen.left;
    geometry.height = screen.bottom - screen.top;
    geometry.grid = ComputePreviewSize(geometry.width, geometry.height);
    return geometry;
}

// How often the colour changes from pixel to pixel along row y between x0 and x1.
int ColourChanges(const DecodedImage& image, int y, int x0, int x1) {
    int changes = 0;
    for (int x = x0 + 1; x < x1; ++x) {
        if (!std::equal(image.At(x, y), image.At(x, y) + 3, image.At(x - 1, y)))
            ++changes;
    }
    return changes;
}

class SaveIntegrity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RunEngine(
            "settings --mode 0 --delay 0 --cursor 0 --format 0 --quality 90 --saveDir \"\" "
            "--template \"\"");
    }
    void SetUp() override {
        // A pattern whose colour changes at every pixel, where the mosaic goes.
        pattern = std::make_unique<TestWindow>(RECT{200, 200, 520, 440}, true);
        PumpMessagesFor(300);
        folder = TempFolder("glimtak-integrity");
        RemoveAll(folder);
    }
    void TearDown() override {
        pattern.reset();
        RemoveAll(folder);
    }
    void Capture() {
        const Reply capture = RunEngine("capture --mode 0 --delay 0");
        ASSERT_EQ(capture.code, 0) << capture.text;
    }
    Reply Save(const std::string& options) {
        return RunEngine("save --format 0 --dir " + Quoted(folder) + " " + options);
    }

    std::unique_ptr<TestWindow> pattern;
    std::string folder;
};

// The limit holds whole: with 4096 shapes the last one, a mosaic, is in the file; one shape more
// fails clearly and writes nothing.
TEST_F(SaveIntegrity, AllShapesUpToTheLimitAreDrawnAndOneMoreWritesNothing) {
    Capture();
    const Geometry at = ScreenGeometry();
    const auto gridX = [&](int x) { return x * at.grid.width / at.width; };
    const auto gridY = [&](int y) { return y * at.grid.height / at.height; };
    // Outlines in the top-left corner, then a mosaic over the pattern window.
    std::vector<std::string> records(kPageShapes - 1, "0,2,2,30,30,16728128,2,");
    records.push_back("3," + std::to_string(gridX(230)) + "," + std::to_string(gridY(230)) + "," +
                      std::to_string(gridX(490)) + "," + std::to_string(gridY(410)) + ",0,10,");
    const std::string shapes = ShapesOption(records);

    const Reply plain = Save("--template plain");
    ASSERT_EQ(plain.code, 0) << plain.text;
    const Reply many = Save("--template many" + shapes);
    ASSERT_EQ(many.code, 0) << many.text;
    const DecodedImage before = DecodeImageFile(folder + "\\plain.png");
    const DecodedImage after = DecodeImageFile(folder + "\\many.png");
    ASSERT_TRUE(before.ok);
    ASSERT_TRUE(after.ok);
    // The first shapes: the outline's left edge is red.
    const std::uint8_t* edge =
        after.At(2 * at.width / at.grid.width, 15 * at.width / at.grid.width);
    EXPECT_EQ(edge[2], 0xFF);
    EXPECT_EQ(edge[1], 0x40);
    // The last shape: inside the mosaic the colour holds across whole cells, where the capture
    // itself changes at every pixel.
    for (const int y : {260, 320, 380}) {
        SCOPED_TRACE(y);
        EXPECT_GT(ColourChanges(before, y, 260, 460), 150);
        EXPECT_LT(ColourChanges(after, y, 260, 460), 200 / 10 + 2);
    }

    const std::set<std::string> written = FilesIn(folder);
    records.push_back("4,0,0,9,9,16768000,1,");
    const Reply tooMany = Save("--template over" + ShapesOption(records));
    EXPECT_EQ(tooMany.code, 3);
    EXPECT_EQ(Member(tooMany.text, "message"), "标注过多");
    EXPECT_EQ(FilesIn(folder), written) << "a refused payload writes nothing";

    const Reply tooLong =
        Save("--template long" +
             ShapesOption({TextRecord(10, 10, std::string(kMaxTextBytes + 1, 'a'))}));
    EXPECT_EQ(tooLong.code, 3);
    EXPECT_EQ(Member(tooLong.text, "message"), "标注文字过长");
    const Reply copy =
        RunEngine("copy" + ShapesOption({TextRecord(10, 10, std::string(kMaxTextBytes + 1, 'a'))}));
    EXPECT_EQ(copy.code, 3);
    EXPECT_EQ(Member(copy.text, "message"), "标注文字过长");
    EXPECT_EQ(FilesIn(folder), written);
}

// Long Chinese texts are drawn whole: the saved file equals the same text drawn directly with the
// renderer's font on the plain capture, and differs from the text without its last character.
// The text is placed so that it ends inside the picture, so that its tail is what shows.
TEST_F(SaveIntegrity, LongChineseTextsAreDrawnWhole) {
    Capture();
    const Geometry at = ScreenGeometry();
    const Reply plainReply = Save("--template plain");
    ASSERT_EQ(plainReply.code, 0) << plainReply.text;
    const DecodedImage plain = DecodeImageFile(folder + "\\plain.png");
    ASSERT_TRUE(plain.ok);

    for (const int characters : {60, kPageTextUnits}) {
        SCOPED_TRACE(characters);
        std::string text;
        const char* pieces[] = {"截", "图", "工", "具", "测", "试", "文", "字"};
        for (int i = 0; i < characters; ++i)
            text += pieces[i % 8];

        // Where the renderer puts a text command at a grid point, and at which size.
        const auto mapped = [&](int gridX, int gridY, int* dpi) {
            AnnotationCommandList list(1);
            list[0].kind = kAnnotationText;
            list[0].from = list[0].to = {gridX, gridY};
            *dpi = MapCommandsToImage(list, at.grid.width, at.grid.height, at.width, at.height);
            return list[0].from;
        };
        int dpi = 96;
        mapped(0, 0, &dpi);
        const ScopedFont font(CreateFontW(-std::max(ScaleForDpi(20, dpi), 10), 0, 0, 0, FW_BOLD,
                                          FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                          CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                          DEFAULT_PITCH | FF_DONTCARE, L""));
        const auto drawn = [&](const std::string& drawnText, PixelPoint point) {
            auto image = std::make_unique<PixelImage>();
            EXPECT_TRUE(image->Create(plain.width, plain.height));
            std::copy(plain.bgra.begin(), plain.bgra.end(), image->bits);
            const ScopedSelection selection(image->dc, font.Get());
            SetBkMode(image->dc, TRANSPARENT);
            SetTextColor(image->dc, RGB(0xFF, 0x40, 0x40));
            const std::wstring wide = Wide(drawnText);
            TextOutW(image->dc, point.x, point.y, wide.c_str(), static_cast<int>(wide.size()));
            GdiFlush();
            image->MakeOpaque();
            return image;
        };
        SIZE extent{};
        {
            const auto probe = drawn("", {0, 0});
            const ScopedSelection selection(probe->dc, font.Get());
            const std::wstring wide = Wide(text);
            GetTextExtentPoint32W(probe->dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        }
        ASSERT_GT(extent.cx, characters * 10);
        // Ends 40 pixels before the right edge; starts left of the picture when it is wider.
        const int gridX = (at.width - 40 - extent.cx) * at.grid.width / at.width;
        const int gridY = 500 * at.grid.height / at.height;
        const PixelPoint point = mapped(gridX, gridY, &dpi);

        const std::string name = "text" + std::to_string(characters);
        const Reply saved =
            Save("--template " + name + ShapesOption({TextRecord(gridX, gridY, text)}));
        ASSERT_EQ(saved.code, 0) << saved.text;
        const DecodedImage file = DecodeImageFile(folder + "\\" + name + ".png");
        ASSERT_TRUE(file.ok);
        const auto whole = drawn(text, point);
        const std::string cutText = text.substr(0, text.size() - 3);
        const auto cut = drawn(cutText, point);
        const std::size_t bytes = file.bgra.size();
        EXPECT_TRUE(std::equal(file.bgra.begin(), file.bgra.end(), whole->bits))
            << "the saved text differs from the whole text drawn directly";
        EXPECT_FALSE(std::equal(whole->bits, whole->bits + bytes, cut->bits))
            << "the last character does not show, so this check could not see a cut";
        // The drawn text reaches to where the whole text ends.
        int rightmost = -1;
        for (int y = point.y; y < std::min(point.y + 40, file.height); ++y) {
            for (int x = 0; x < file.width; ++x) {
                if (!std::equal(file.At(x, y), file.At(x, y) + 3, plain.At(x, y)))
                    rightmost = std::max(rightmost, x);
            }
        }
        EXPECT_GT(rightmost, point.x + extent.cx - 30);
    }
}

// A full disk: every format fails with its own text and leaves no file, finished or temporary;
// once there is room the next save takes the first name, as no ghost of the failed ones is left.
TEST_F(SaveIntegrity, AFullDiskSaysSoAndLeavesNothing) {
    const char* mount = std::getenv("GLIMTAK_FULL_DISK_DIR");
    ASSERT_NE(mount, nullptr) << "the test's small file system was not set up";
    std::string unixPath(mount);
    std::replace(unixPath.begin(), unixPath.end(), '/', '\\');
    const std::string disk = "Z:" + unixPath;
    if (Exists(disk + ".refused"))
        GTEST_SKIP() << "mount refused a small tmpfs at " << mount << "; no disk to fill here";
    const std::string target = disk + "\\shots";
    RemoveAll(target);
    ASSERT_TRUE(CreateDirectoryW(Wide(target).c_str(), nullptr));
    Capture();

    // Fill the disk to its last byte.
    const std::string filler = disk + "\\filler";
    {
        const ScopedFileHandle file(CreateFileW(Wide(filler).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
        std::vector<char> block(65536, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2) {
            DWORD written = 0;
            while (
                WriteFile(file.Get(), block.data(), static_cast<DWORD>(size), &written, nullptr) &&
                written == size) {
            }
        }
    }
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        const Reply full = RunEngine("save --format " + std::to_string(format) + " --dir " +
                                     Quoted(target) + " --template shot");
        EXPECT_EQ(full.code, 3);
        EXPECT_EQ(Member(full.text, "message"), "磁盘空间不足");
        EXPECT_TRUE(FilesIn(target).empty()) << "a failed save left a file behind";
    }
    ASSERT_TRUE(DeleteFileW(Wide(filler).c_str()));
    const Reply roomy = RunEngine("save --format 0 --dir " + Quoted(target) + " --template shot");
    ASSERT_EQ(roomy.code, 0) << roomy.text;
    EXPECT_EQ(Member(roomy.text, "path"), target + "\\shot.png");
    EXPECT_EQ(FilesIn(target), std::set<std::string>{"shot.png"});
    EXPECT_TRUE(DecodeImageFile(target + "\\shot.png").ok);
    RemoveAll(target);
}

// Two programs saving one fixed template into one folder at the same time: every save gets a
// file of its own, none replaces another, all decode.
TEST_F(SaveIntegrity, TwoWritersAtOnceNeverCollide) {
    constexpr int kSaves = 500;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    const std::wstring child = ExecutableFolder() + L"save_race_child.exe";
    const wchar_t* startName = L"GlimtakSaveRaceStart";
    const ScopedKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, startName));
    ASSERT_TRUE(start);
    std::vector<PROCESS_INFORMATION> writers;
    for (int writer = 0; writer < 2; ++writer) {
        std::wstring commandLine = L"\"" + child + L"\" \"" + Wide(folder) + L"\" " +
                                   std::to_wstring(writer) + L" " + std::to_wstring(kSaves) + L" " +
                                   startName;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(child.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &process));
        CloseHandle(process.hThread);
        writers.push_back(process);
    }
    SetEvent(start.Get());
    int failures = 0;
    for (const PROCESS_INFORMATION& process : writers) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 600000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        failures += static_cast<int>(code);
        CloseHandle(process.hProcess);
    }
    EXPECT_EQ(failures, 0);

    const std::set<std::string> names = FilesIn(folder);
    std::set<int> saves;
    int undecodable = 0;
    for (const std::string& name : names) {
        const DecodedImage image = DecodeImageFile(folder + "\\" + name);
        if (!image.ok) {
            ++undecodable;
            continue;
        }
        const std::uint8_t* pixel = image.At(0, 0);
        saves.insert(pixel[2] * 65536 + pixel[1] * 256 + pixel[0]);
    }
    std::printf(
        "two writers, %d saves each: %zu files, %zu distinct saves, %d undecodable, "
        "%zu lost or overwritten\n",
        kSaves, names.size(), saves.size(), undecodable, 2 * kSaves - saves.size());
    EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * kSaves));
    EXPECT_EQ(saves.size(), static_cast<std::size_t>(2 * kSaves));
    EXPECT_EQ(undecodable, 0);
}

// Folder and name texts as the user gives them: each fails with its text or writes exactly into
// the folder that the state names as where files really go.
TEST_F(SaveIntegrity, FolderAndNameTexts) {
    Capture();
    ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    const std::string dropped = folder + "\\dropped.png";
    {
        const ScopedFileHandle file(CreateFileW(Wide(dropped).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    const std::string besideExe = ExeFolder() + "\\glimtak-relative-test";
    RemoveAll(besideExe);
    const struct {
        const char* what;
        std::string saveDir;
        std::string nameTemplate;
        std::string writtenFolder;  // empty: the save fails with message
        std::string message;
    } cases[] = {
        {"300-character name", folder + "\\long", std::string(300, 'n'), "", "文件名过长"},
        // Within 255 units, but past the 255 bytes a Linux file system holds: the real refusal.
        {"100 Chinese characters", folder + "\\wide", Repeat("截", 100), "", "文件名过长"},
        {"trailing space", folder + "\\space ", "t", folder + "\\space", ""},
        {"trailing dot", folder + "\\dot.", "t", folder + "\\dot", ""},
        {"trailing dots and spaces in the middle", folder + "\\a. \\b", "t", folder + "\\a\\b", ""},
        {"relative", "glimtak-relative-test\\dir", "t", besideExe + "\\dir", ""},
        {"only spaces", "   ", "glimtak-integrity-default", DefaultSaveDir(), ""},
        {"an existing file", dropped, "t", folder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply settings = RunEngine("settings --saveDir " + Quoted(c.saveDir));
        ASSERT_EQ(settings.code, 0) << settings.text;
        const Reply save = RunEngine("save --template " + Quoted(c.nameTemplate));
        if (c.writtenFolder.empty()) {
            EXPECT_EQ(save.code, 3);
            EXPECT_EQ(Member(save.text, "message"), c.message);
            EXPECT_TRUE(FilesIn(folder + "\\long").empty());
            EXPECT_TRUE(FilesIn(folder + "\\wide").empty());
            continue;
        }
        ASSERT_EQ(save.code, 0) << save.text;
        const std::string path = Member(save.text, "path");
        EXPECT_EQ(Member(save.text, "effectiveDir"), c.writtenFolder);
        EXPECT_EQ(Member(RunEngine("state").text, "effectiveDir"), c.writtenFolder);
        EXPECT_EQ(path, c.writtenFolder + "\\" + c.nameTemplate + ".png");
        EXPECT_TRUE(DecodeImageFile(path).ok);
        EXPECT_TRUE(FilesIn(c.writtenFolder).count(c.nameTemplate + ".png"));
        DeleteFileW(Wide(path).c_str());
    }
    // The folder text is stored as it was given.
    EXPECT_EQ(Member(RunEngine("state").text, "saveDir"), dropped);
    RunEngine("settings --saveDir \"\"");
    RemoveAll(besideExe);
}

// A capture whose preview cannot be written changes nothing: the earlier picture, its size and
// its preview stay, and a save afterwards writes the earlier picture.
TEST_F(SaveIntegrity, AFailedPreviewKeepsTheEarlierPicture) {
    Capture();
    const Reply before = RunEngine("state");
    const std::string preview = Member(before.text, "previewDir") + "\\preview.png";
    const DecodedImage previewBefore = DecodeImageFile(preview);
    ASSERT_TRUE(previewBefore.ok);

    // Another picture on the screen, and nowhere for its preview.
    const TestWindow cover(RECT{150, 150, 600, 500}, false, RGB(10, 20, 250));
    PumpMessagesFor(300);
    const std::string blocked = TempFolder("glimtak-preview-file");
    {
        const ScopedFileHandle file(CreateFileW(Wide(blocked).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    std::wstring previousTemp(32768, L'\0');
    previousTemp.resize(GetEnvironmentVariableW(L"TEMP", previousTemp.data(), 32768));
    SetEnvironmentVariableW(L"TEMP", Wide(blocked).c_str());
    const Reply failed = RunEngine("capture --mode 0 --delay 0");
    SetEnvironmentVariableW(L"TEMP", previousTemp.c_str());
    DeleteFileW(Wide(blocked).c_str());
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(Member(failed.text, "message"), "写入预览图失败");

    const Reply after = RunEngine("state");
    EXPECT_EQ(Member(after.text, "width"), Member(before.text, "width"));
    EXPECT_EQ(Member(after.text, "height"), Member(before.text, "height"));
    EXPECT_EQ(Member(after.text, "previewDir"), Member(before.text, "previewDir"));
    const DecodedImage previewAfter = DecodeImageFile(preview);
    ASSERT_TRUE(previewAfter.ok);
    EXPECT_EQ(previewAfter.bgra, previewBefore.bgra) << "the page's preview changed";

    const Reply save = Save("--template kept");
    ASSERT_EQ(save.code, 0) << save.text;
    const DecodedImage kept = DecodeImageFile(folder + "\\kept.png");
    ASSERT_TRUE(kept.ok);
    const Testing::PatternColor want = Testing::PatternAt(200, 150);
    const std::uint8_t* got = kept.At(400, 350);
    EXPECT_EQ(got[2], want.red) << "the saved picture is not the earlier capture";
    EXPECT_EQ(got[1], want.green);
    EXPECT_EQ(got[0], want.blue);
}

}  // namespace
}  // namespace Glimtak
