#include "engine/run_ui_command.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf_text.h"
#include "engine/engine_paths.h"
#include "engine/engine_state.h"
#include "engine/json_reply.h"
#include "tests/core/u16_print.h"

namespace Glimtak {
namespace {

struct Reply {
    int code;
    std::u16string text;
};

Reply RunCommand(const char16_t* args) {
    std::u16string out(262144, u'\0');
    const int code = RunUiCommand(args, out.data(), static_cast<int>(out.size()));
    return {code, out.c_str()};
}

const std::u16string kUnknown = u"{\"ok\":false,\"message\":\"未知命令\"}";

TEST(RunUiCommand, UnknownCommandsAnswerWithCode2) {
    const char16_t* texts[] = {nullptr,
                               u"",
                               u"--ui",
                               u"   ",
                               u"--ui INIT",
                               u"--ui State",
                               u"--ui statex",
                               u"--ui \"state \"",
                               u"--ui Capture --mode 2",
                               u"--ui SAVE",
                               u"--ui copy2",
                               u"--ui clear!",
                               u"--ui openDir",
                               u"--ui Shutdown",
                               u"--ui nonsense"};
    for (const char16_t* text : texts) {
        const Reply reply = RunCommand(text);
        EXPECT_EQ(reply.code, 2) << (text ? Printable(text) : "null");
        EXPECT_EQ(reply.text, kUnknown) << (text ? Printable(text) : "null");
    }
}

TEST(RunUiCommand, CapacityZeroOrNullStillReturnsTheCode) {
    EXPECT_EQ(RunUiCommand(u"--ui INIT", nullptr, 100), 2);
    char16_t one[2] = {u'#', u'#'};
    EXPECT_EQ(RunUiCommand(u"--ui INIT", one, 1), 2);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], u'#');
    EXPECT_EQ(RunUiCommand(u"--ui state", one, 0), 0);
    EXPECT_EQ(one[1], u'#');
}

// The whole reply, built by hand from the same inputs the engine reads.
std::u16string ExpectedState(int mode, int delay, bool cursor, int format, int quality,
                             const std::string& saveDir, const std::string& nameTemplate) {
    const std::string effective = saveDir.empty() ? DefaultSaveDir() : saveDir;
    return u"{\"ok\":true,\"settings\":{\"mode\":" + Utf8ToUtf16(std::to_string(mode)) +
           u",\"delay\":" + Utf8ToUtf16(std::to_string(delay)) + u",\"cursor\":" +
           (cursor ? u"true" : u"false") + u",\"format\":" + Utf8ToUtf16(std::to_string(format)) +
           u",\"quality\":" + Utf8ToUtf16(std::to_string(quality)) + u",\"saveDir\":" +
           JsonQuoteUtf8(saveDir) + u",\"template\":" + JsonQuoteUtf8(nameTemplate) +
           u",\"effectiveDir\":" + JsonQuoteUtf8(effective) +
           u"},\"image\":{\"has\":false,\"width\":0,\"height\":0,\"previewDir\":" +
           JsonQuoteUtf8(PreviewFolder()) + u",\"previewFile\":\"preview.png\"}}";
}

TEST(RunUiCommand, SettingsAreClampedStoredAndReported) {
    // Token 0 is never examined.
    Reply reply = RunCommand(
        u"anything settings --mode 7 --delay 999 --quality 0 --cursor --format -3 "
        u"--saveDir \"\" --template \"\"");
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, ExpectedState(2, 60, true, 0, 1, "", "Snap_%Y%m%d_%H%M%S"));

    reply = RunCommand(
        u"--ui settings --MODE 0 --delay --mode --cursor 0 --saveDir \"D:\\截图 \\\"x\\\"\" "
        u"--template \"a\tb\"");
    EXPECT_EQ(reply.code, 0);
    // "--mode" became the delay's value, so the delay kept 60; the mode was still found.
    EXPECT_EQ(reply.text, ExpectedState(0, 60, false, 0, 1, "D:\\截图 \"x\"", "a\tb"));

    reply = RunCommand(u"--ui state");
    EXPECT_EQ(reply.text, ExpectedState(0, 60, false, 0, 1, "D:\\截图 \"x\"", "a\tb"));
    EXPECT_EQ(RunCommand(u"--ui init").text, reply.text);

    reply = RunCommand(u"--ui settings --cursor words --delay 12abc --quality 101 --format 1");
    EXPECT_EQ(reply.text, ExpectedState(0, 12, true, 1, 100, "D:\\截图 \"x\"", "a\tb"));
}

TEST(RunUiCommand, SaveAndCopyWithoutACaptureAnswerWithCode3) {
    Reply reply = RunCommand(u"--ui save --format 9 --shapes MCwxLDEsNSw1LDAsMSw=");
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":\"尚未截图，无法保存\"}");
    reply = RunCommand(u"--ui copy");
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":\"尚未截图，无法复制\"}");
    reply = RunCommand(u"--ui clear");
    EXPECT_EQ(reply.code, 0);
    EXPECT_NE(reply.text.find(u"\"has\":false"), std::u16string::npos);
}

TEST(RunUiCommand, ShutdownAnswersOkAndLeavesCommandsWorking) {
    const Reply reply = RunCommand(u"--ui shutdown --anything");
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, u"{\"ok\":true}");
    EXPECT_EQ(RunCommand(u"--ui state").code, 0);
}

TEST(RunUiCommand, StateBeforeACaptureReportsNoImage) {
    const Reply reply = RunCommand(u"--ui state");
    EXPECT_EQ(reply.code, 0);
    EXPECT_NE(reply.text.find(u"\"has\":false,\"width\":0,\"height\":0"), std::u16string::npos);
    EXPECT_NE(reply.text.find(u"\"previewFile\":\"preview.png\"}}"), std::u16string::npos);
}

}  // namespace
}  // namespace Glimtak
