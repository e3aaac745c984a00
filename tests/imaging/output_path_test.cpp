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

const LocalStamp kStamp = {2024, 1, 2, 3, 4, 5, 6};

std::set<std::string>& Taken() {
    static std::set<std::string> names;
    return names;
}
bool folderCreatable = true;

OutputPathPlatform FakePlatform() {
    OutputPathPlatform platform;
    platform.createFolder = [](const char*) { return folderCreatable; };
    platform.nameTaken = [](const char* path) { return Taken().count(path) > 0; };
    platform.now = [] { return kStamp; };
    return platform;
}

class OutputPath : public ::testing::Test {
protected:
    void SetUp() override {
        Taken().clear();
        folderCreatable = true;
    }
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

TEST_F(OutputPath, BusyNamesGainAnIndex) {
    Taken() = {"d\\shot.png", "d\\shot_1.png"};
    EXPECT_EQ(Build("d", "shot", 0), "d\\shot_2.png");
}

TEST_F(OutputPath, CounterModeCountsUp) {
    Taken() = {"d\\shot_1.png", "d\\shot_2.png"};
    EXPECT_EQ(Build("d", "shot_%n", 0), "d\\shot_3.png");
    Taken() = {"d\\n5.jpg"};
    EXPECT_EQ(Build("d", "n%n", 1, 5), "d\\n6.jpg");
    // %N turns counter mode on but is itself kept.
    Taken() = {"d\\x%N.png"};
    EXPECT_EQ(Build("d", "x%N", 0), "") << "every candidate has the same name";
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "无法生成唯一文件名");
}

TEST_F(OutputPath, AllCandidatesBusy) {
    Taken().insert("d\\s.png");
    for (int m = 1; m < 2000; ++m)
        Taken().insert("d\\s_" + std::to_string(m) + ".png");
    EXPECT_EQ(Build("d", "s", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "无法生成唯一文件名");
    Taken().erase("d\\s_1999.png");
    EXPECT_EQ(Build("d", "s", 0), "d\\s_1999.png");
}

TEST_F(OutputPath, FolderThatCannotBeMade) {
    folderCreatable = false;
    EXPECT_EQ(Build("d", "s", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(message_, "创建保存目录失败");
}

TEST_F(OutputPath, NoBufferNoMessage) {
    char message[16] = "stale";
    char out[4];
    EXPECT_FALSE(
        BuildOutputPathOn(FakePlatform(), "d", "s", 0, 1, nullptr, 10, {message, sizeof(message)}));
    EXPECT_FALSE(
        BuildOutputPathOn(FakePlatform(), "d", "s", 0, 1, out, 0, {message, sizeof(message)}));
    EXPECT_STREQ(message, "stale");
}

TEST_F(OutputPath, ResultCutToTheCallersBufferAtACharacter) {
    char out[10];
    ASSERT_TRUE(
        BuildOutputPathOn(FakePlatform(), "d", "截图截图", 0, 1, out, sizeof(out), {nullptr, 0}));
    // "d\" and two three-byte characters fit in 9 bytes; the third would be split.
    EXPECT_STREQ(out, "d\\截图");
}

// Counts the bytes of the name part of a built path (between the separator and ".png").
std::string NamePart(const std::string& path) {
    const std::size_t start = path.find('\\') + 1;
    return path.substr(start, path.size() - start - 4);
}

TEST_F(OutputPath, LongTemplatesStopAtACharacterBoundary) {
    // 503 ASCII bytes, then three-byte characters: the first starts below 504 and is kept whole.
    std::string nameTemplate(503, 'a');
    for (int i = 0; i < 5; ++i)
        nameTemplate += "界";
    const std::string name = NamePart(Build("d", nameTemplate.c_str(), 0));
    EXPECT_EQ(name.size(), 506u);
    EXPECT_EQ(name.substr(503), "界");

    // Nothing is added once the name has reached 504 bytes.
    std::string withYear(502, 'b');
    withYear += "%Y%Y%Y";
    const std::string expanded = NamePart(Build("d", withYear.c_str(), 0));
    EXPECT_EQ(expanded, std::string(502, 'b') + "2024");

    // An expansion stops at 511 bytes.
    std::string withCounter(503, 'b');
    withCounter += "%n";
    const std::string counted = NamePart(Build("d", withCounter.c_str(), 0, 2123456789));
    EXPECT_EQ(counted, std::string(503, 'b') + "21234567");

    // The template itself is cut at 511 bytes, at a character boundary.
    std::string tail(510, 'c');
    tail += "界x";
    const std::string cut = NamePart(Build("d", tail.c_str(), 0));
    EXPECT_EQ(cut, std::string(504, 'c'));

    const std::string folder(600, 'f');
    char out[1100];
    ASSERT_TRUE(BuildOutputPathOn(FakePlatform(), folder.c_str(), "n", 0, 1, out, sizeof(out),
                                  {nullptr, 0}));
    EXPECT_EQ(std::string(out), std::string(519, 'f') + "\\n.png") << "the folder is cut";
    EXPECT_EQ(Build(folder.c_str(), "n", 0), std::string(519, 'f')) << "the result is cut";
}

TEST(OutputName, HostileTemplatesKeepValidUtf8) {
    const char* templates[] = {"\xE7\x95", "%\xE7", "ab\xFF%", "%%%", "\x80\x80%n%\x80"};
    for (const char* nameTemplate : templates) {
        char name[64];
        ExpandNameTemplate(nameTemplate, kStamp, 7, name, sizeof(name));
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
        char name[32];
        std::strcpy(name, c.in);
        StripImageExtension(name);
        EXPECT_STREQ(name, c.out) << c.in;
    }
    StripImageExtension(nullptr);
}

}  // namespace
}  // namespace Glimtak
