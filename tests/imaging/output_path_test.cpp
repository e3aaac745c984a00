// Output naming rules with a fixed clock and a made-up folder: expansion, cleaning, limits and
// the search for a free name.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/utf_text.h"
#include "imaging/output_path.h"

namespace Glimtak {
namespace {

// The fields after the year each hold a different single digit, so a swapped field or a missing
// zero shows at once: the stamp prints as 2024-01-02 03.04.05.006.
const LocalStamp kStamp = {2024, 1, 2, 3, 4, 5, 6};

// The names the fake platform reports as busy. The set is handed out by reference, so a test can
// replace it whole or add to it between two saves.
std::set<std::string>& Taken() {
    static std::set<std::string> names;
    return names;
}
bool folderCreatable = true;
std::string lastChecked;
// Counts attempts: the fake adds to it before it answers, so a refused creation counts too. Zero
// proves that the code gave up before it asked for a folder.
int foldersCreated = 0;

// The lambdas capture nothing and work on the variables above, so a platform built anew for each
// call still sees the same busy names.
OutputPathPlatform FakePlatform() {
    OutputPathPlatform platform;
    platform.createFolder = [](const char*) {
        ++foldersCreated;
        return folderCreatable;
    };
    platform.nameTaken = [](const char* path) {
        lastChecked = path;
        return Taken().count(path) > 0;
    };
    platform.now = [] { return kStamp; };
    return platform;
}

class OutputPath : public ::testing::Test {
protected:
    // These variables outlive the fixture object that GoogleTest makes for each test. Without the
    // reset, busy names or a refused folder would leak into the next test.
    void SetUp() override {
        Taken().clear();
        folderCreatable = true;
        lastChecked.clear();
        foldersCreated = 0;
    }
    // Runs one save, returns the path and keeps the outcome in ok_ and message_ until the next
    // call overwrites them. Both buffers start as "stale", so an empty result proves that the call
    // cleared them.
    std::string Build(const char* folder, const char* nameTemplate, int format, int counter = 1) {
        char out[520] = "stale";
        char message[512] = "stale";
        ok_ = BuildOutputPathOn(FakePlatform(), folder, nameTemplate, format, counter, out,
                                sizeof(out), {message, sizeof(message)});
        message_ = message;
        return out;
    }
    bool ok_ = false;
    std::string message_;
};

struct NameCase {
    const char* nameTemplate;
    int format;
    const char* expected;
};

// Formats 0, 1 and 2 give png, jpg and bmp; 99 and -1 fall back to png. A null or empty template
// takes the default name. Unknown specifiers stay as typed, forbidden characters become
// underscores, and one trailing image extension is dropped before the new one goes on:
// "pic.jpeg.png" in format 1 ends as "pic.jpeg.jpg".
TEST_F(OutputPath, NamesFromTemplates) {
    const NameCase cases[] = {
        {nullptr, 0, "dir\\Snap_20240102_030405.png"},
        {"", 1, "dir\\Snap_20240102_030405.jpg"},
        {"%Y-%m-%d %H.%M.%S.%s", 2, "dir\\2024-01-02 03.04.05.006.bmp"},
        {"shot_%n", 0, "dir\\shot_1.png"},
        {"%Q_%Y", 0, "dir\\%Q_2024.png"},
        {"100%%", 0, "dir\\100%.png"},
        {"end%", 0, "dir\\end%.png"},
        {"a:b/c", 0, "dir\\a_b_c.png"},
        {"\"*/:<>?\\|", 0, "dir\\_________.png"},
        {"pic.JPG", 2, "dir\\pic.bmp"},
        {"pic.jpeg.png", 1, "dir\\pic.jpeg.jpg"},
        {"pic.Bmp", 0, "dir\\pic.png"},
        {"%N", 0, "dir\\%N.png"},
        {"%%n", 0, "dir\\%n.png"},
        {"截图_%Y", 0, "dir\\截图_2024.png"},
        {"%截", 0, "dir\\%截.png"},
        {"99", 99, "dir\\99.png"},
        {"neg", -1, "dir\\neg.png"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.nameTemplate != nullptr ? c.nameTemplate : "(null)");
        EXPECT_EQ(Build("dir", c.nameTemplate, c.format), c.expected);
        EXPECT_TRUE(ok_);
        EXPECT_EQ(message_, "");
    }
}

TEST_F(OutputPath, EmptyFolderIsTheCurrentOne) {
    EXPECT_EQ(Build("", "x", 0), ".\\x.png");
    EXPECT_EQ(Build(nullptr, "x", 0), ".\\x.png");
}

// A separator is added unless the folder already ends in one, and either kind of slash counts.
TEST_F(OutputPath, ARootFolderTakesNoSecondSeparator) {
    EXPECT_EQ(Build("D:\\", "n", 0), "D:\\n.png");
    EXPECT_EQ(Build("D:/", "n", 0), "D:/n.png");
    EXPECT_EQ(Build("D:\\shots", "n", 0), "D:\\shots\\n.png");
}

TEST_F(OutputPath, BusyNamesGainAnIndex) {
    Taken() = {"d\\shot.png", "d\\shot_1.png"};
    EXPECT_EQ(Build("d", "shot", 0), "d\\shot_2.png");
}

// With %n in the template the number itself rises and no index is appended. The search begins at
// the counter passed in: from 5, with "n5" busy, it lands on "n6".
TEST_F(OutputPath, CounterModeCountsUp) {
    Taken() = {"d\\shot_1.png", "d\\shot_2.png"};
    EXPECT_EQ(Build("d", "shot_%n", 0), "d\\shot_3.png");
    Taken() = {"d\\n5.jpg"};
    EXPECT_EQ(Build("d", "n%n", 1, 5), "d\\n6.jpg");
}

TEST_F(OutputPath, TemplatesWhoseCounterNeverReachesTheNameStillFindAFreeName) {
    // "%N" is kept as it is and "%%n" is a percent sign and an n: no counter reaches these
    // names, so busy names gain an index instead.
    const struct {
        std::string nameTemplate;
        std::string name;
    } cases[] = {{"x%N", "x%N"}, {"y%%n", "y%n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        Taken() = {"d\\" + c.name + ".png"};
        EXPECT_EQ(Build("d", c.nameTemplate.c_str(), 0), "d\\" + c.name + "_1.png");
        EXPECT_TRUE(ok_) << message_;
        Taken().insert("d\\" + c.name + "_1.png");
        EXPECT_EQ(Build("d", c.nameTemplate.c_str(), 0), "d\\" + c.name + "_2.png");
    }
    EXPECT_TRUE(TemplateCountsUp("a%n"));
    // Read from the left, the first two percent signs make one literal percent, which leaves %n as
    // a real counter.
    EXPECT_TRUE(TemplateCountsUp("%%%n"));
    EXPECT_FALSE(TemplateCountsUp("a%%n"));
    EXPECT_FALSE(TemplateCountsUp("a%N"));
    EXPECT_FALSE(TemplateCountsUp(nullptr));
}

TEST_F(OutputPath, AllCandidatesBusy) {
    Taken().insert("d\\s.png");
    // With the plain name this fills 2000 candidates, up to s_1999. "s_2000" stays free, so the
    // failure below also shows that the search ends at 1999.
    for (int m = 1; m < 2000; ++m)
        Taken().insert("d\\s_" + std::to_string(m) + ".png");
    EXPECT_EQ(Build("d", "s", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "无法生成唯一文件名");
    // Freeing the last candidate pins the other side of the limit: 1999 is still tried.
    Taken().erase("d\\s_1999.png");
    EXPECT_EQ(Build("d", "s", 0), "d\\s_1999.png");
}

TEST_F(OutputPath, FolderThatCannotBeMade) {
    folderCreatable = false;
    EXPECT_EQ(Build("d", "s", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "创建保存目录失败");
}

// A null buffer or a size of zero is refused before the message is touched, which is why "stale"
// survives.
TEST_F(OutputPath, NoBufferNoMessage) {
    char message[16] = "stale";
    char out[4];
    EXPECT_FALSE(
        BuildOutputPathOn(FakePlatform(), "d", "s", 0, 1, nullptr, 10, {message, sizeof(message)}));
    EXPECT_FALSE(
        BuildOutputPathOn(FakePlatform(), "d", "s", 0, 1, out, 0, {message, sizeof(message)}));
    EXPECT_STREQ(message, "stale");
}

// The path needs 18 bytes and a terminator: 2 for the folder and separator, 12 for four three-byte
// characters, 4 for ".png". The refusal leaves an empty string, not a prefix.
TEST_F(OutputPath, APathThatDoesNotFitIsRefusedNeverCut) {
    char out[10] = "stale";
    char message[64] = "";
    EXPECT_FALSE(BuildOutputPathOn(FakePlatform(), "d", "截图截图", 0, 1, out, sizeof(out),
                                   {message, sizeof(message)}));
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(message, "保存路径过长");
    EXPECT_EQ(foldersCreated, 0) << "nothing is created for a path that cannot be built";
}

// A folder long enough that a 520-byte buffer once cut its saves: the path handed out is the
// path that was checked, whole, with its extension; or the save is refused.
TEST_F(OutputPath, LongFoldersGiveWholeCheckedPaths) {
    // Each turn adds 25 bytes, a separator and eight three-byte characters, so the folder ends at
    // 502. Separator, name and extension add 25 more: 527 in all, past a 520-byte buffer.
    std::string folder = "D:";
    while (folder.size() < 490)
        folder += "\\长长长长长长长长";
    ASSERT_GT(folder.size(), 480u);
    std::string out(kOutputPathBytes, '#');
    char message[64] = "";
    for (int save = 0; save < 3; ++save) {
        ASSERT_TRUE(BuildOutputPathOn(FakePlatform(), folder.c_str(), nullptr, 0, 1, out.data(),
                                      kOutputPathBytes, {message, sizeof(message)}))
            << message;
        const std::string path = out.c_str();
        // The last name asked about must be the one handed out; a difference would mean that the
        // path changed after its check.
        EXPECT_EQ(path, lastChecked);
        EXPECT_EQ(path.rfind(folder + "\\Snap_20240102_030405", 0), 0u);
        EXPECT_EQ(path.substr(path.size() - 4), ".png");
        EXPECT_EQ(Taken().count(path), 0u) << "a later save never lands on an earlier one";
        Taken().insert(path);
    }
    EXPECT_EQ(Build(folder.c_str(), nullptr, 0), "") << "520 bytes cannot hold it";
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "保存路径过长");
}

TEST_F(OutputPath, FoldersPastTheLongestPathAreRefusedBeforeAnythingIsMade) {
    // 1,018 units of folder leave no room for "\n.png" within 1,023.
    const std::string folder = "C:\\" + std::string(kMaxOutputPathUnits - 3 - 5, 'f');
    std::string out(kOutputPathBytes, '#');
    char message[64] = "";
    EXPECT_FALSE(BuildOutputPathOn(FakePlatform(), folder.c_str(), "n", 0, 1, out.data(),
                                   kOutputPathBytes, {message, sizeof(message)}));
    EXPECT_STREQ(message, "保存路径过长");
    EXPECT_EQ(foldersCreated, 0);
    EXPECT_STREQ(out.c_str(), "");
    // One unit shorter fits exactly.
    const std::string fits = folder.substr(0, folder.size() - 1);
    ASSERT_TRUE(BuildOutputPathOn(FakePlatform(), fits.c_str(), "n", 0, 1, out.data(),
                                  kOutputPathBytes, {message, sizeof(message)}));
    // The path is plain ASCII, so bytes and UTF-16 units agree: 1,017 of folder and 6 of
    // separator, name and extension make 1,023.
    EXPECT_EQ(std::string(out.c_str()).size(), kMaxOutputPathUnits);
}

TEST_F(OutputPath, FoldersThatCannotNameAFolderAreRefused) {
    const char* bad[] = {"d\\a\tb", "d\\x\x7F", "d\\a*b", "d\\a?", "C:\\a<b>",
                         "d:\\x:y", "\"q\"",    "a|b",    "ab:c"};
    for (const char* folder : bad) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Build(folder, "n", 0), "");
        EXPECT_EQ(message_, "保存目录无效");
        EXPECT_EQ(foldersCreated, 0);
    }
    // The "\\?\" prefix may hold its question mark and the drive colon after it. "z:" ends in no
    // slash, so it gets one.
    const char* good[] = {"C:\\截图\\a b", "\\\\?\\C:\\x", "\\\\server\\share", "rel/a/b", "z:"};
    for (const char* folder : good) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Build(folder, "n", 0), std::string(folder) + "\\n.png");
    }
}

// Runs the expansion alone. Unlike BuildOutputPathOn, it shortens a name that does not fit instead
// of refusing it.
std::string Expand(const std::string& nameTemplate, int counter = 1) {
    char name[512];
    ExpandNameTemplate(nameTemplate.c_str(), kStamp, counter, name, sizeof(name));
    return name;
}

TEST(OutputName, LongTemplatesStopAtACharacterBoundary) {
    // 503 ASCII bytes, then three-byte characters: the first starts below 504 and is kept whole.
    std::string nameTemplate(503, 'a');
    for (int i = 0; i < 5; ++i)
        nameTemplate += "界";
    const std::string name = Expand(nameTemplate);
    EXPECT_EQ(name.size(), 506u);
    EXPECT_EQ(name.substr(503), "界");

    // Nothing is added once the name has reached 504 bytes.
    EXPECT_EQ(Expand(std::string(502, 'b') + "%Y%Y%Y"), std::string(502, 'b') + "2024");
    // An expansion stops at 511 bytes.
    EXPECT_EQ(Expand(std::string(503, 'b') + "%n", 2123456789), std::string(503, 'b') + "21234567");
}

// A name is at most 255 UTF-16 units with its number and extension, in any script; a longer one
// is refused before anything is made, never cut to fit.
TEST_F(OutputPath, NamesPastTheFileSystemsLimitAreRefusedNeverCut) {
    const auto repeat = [](const char* piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // 251 units and ".png" make exactly 255. Sixty-three years turn a 126-byte template into 252
    // digits, so the expanded name is what counts, not the template.
    const struct {
        const char* what;
        std::string nameTemplate;
        bool fits;
    } cases[] = {
        {"251 ASCII and .png", std::string(251, 'a'), true},
        {"252 ASCII and .png", std::string(252, 'a'), false},
        {"300 ASCII", std::string(300, 'a'), false},
        {"160 Chinese (480 bytes)", repeat("界", 160), true},
        // Within 255 units but past the 504 bytes that naming expands: refused, not cut.
        {"170 Chinese (510 bytes)", repeat("界", 170), false},
        {"a long name from short specifiers", repeat("%Y", 63), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases that fit create a folder, and that count must not reach the zero check of the
        // next case.
        foldersCreated = 0;
        const std::string path = Build("d", c.nameTemplate.c_str(), 0);
        EXPECT_EQ(ok_, c.fits);
        if (c.fits) {
            EXPECT_EQ(Utf8ToUtf16(path).size(), 2 + Utf8ToUtf16(c.nameTemplate).size() + 4);
        } else {
            EXPECT_EQ(path, "");
            EXPECT_EQ(message_, "文件名过长");
            EXPECT_EQ(foldersCreated, 0);
        }
    }
    // A template past what naming uses is refused as such.
    EXPECT_EQ(Build("d", (std::string(510, 'c') + "界x").c_str(), 0), "");
    EXPECT_EQ(message_, "文件名模板过长");

    // A free name that needs a number past the limit is refused too.
    Taken() = {"d\\" + std::string(251, 'a') + ".png"};
    // The "_1" that would make the name free brings it to 257 units.
    EXPECT_EQ(Build("d", std::string(251, 'a').c_str(), 0), "");
    EXPECT_EQ(message_, "文件名过长");

    // A folder is never cut.
    const std::string folder(600, 'f');
    char out[1100];
    ASSERT_TRUE(BuildOutputPathOn(FakePlatform(), folder.c_str(), "n", 0, 1, out, sizeof(out),
                                  {nullptr, 0}));
    EXPECT_EQ(std::string(out), folder + "\\n.png");
}

TEST(OutputName, HostileTemplatesKeepValidUtf8) {
    const char* templates[] = {"\xE7\x95", "%\xE7", "ab\xFF%", "%%%", "\x80\x80%n%\x80"};
    for (const char* nameTemplate : templates) {
        char name[64];
        ExpandNameTemplate(nameTemplate, kStamp, 7, name, sizeof(name));
        // A length below the buffer size proves that a terminator was written inside it, even when
        // the template ends in the middle of a character or a specifier.
        EXPECT_LT(std::strlen(name), sizeof(name));
    }
    char small[4];
    ExpandNameTemplate("abcdef", kStamp, 1, small, sizeof(small));
    EXPECT_STREQ(small, "abc");
}

TEST(OutputName, StripOneExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a.png", "a"}, {"a.PNG.jpg", "a.PNG"}, {"a.jpeg", "a"},    {"a.bmp.bmp", "a.bmp"},
                 {".png", ""},   {"png", "png"},         {"a.gif", "a.gif"}, {"", ""}};
    for (const auto& c : cases) {
        // The extension is cut in place, so each case is copied to a writable buffer first.
        char name[32];
        std::strcpy(name, c.in);
        StripImageExtension(name);
        EXPECT_STREQ(name, c.out) << c.in;
    }
    StripImageExtension(nullptr);
}

}  // namespace
}  // namespace Glimtak
