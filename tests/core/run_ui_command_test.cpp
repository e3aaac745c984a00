/*
 * Drives the engine through its text command entry point and compares reply texts and return
 * codes: 0 for success, 2 for an unknown command, refused settings or a reply that does not fit, 3
 * for a save or copy that cannot be done. The tests share one engine and its settings, so values
 * set by one command are still there for the next, and several tests end by clearing long texts.
 * The shutdown tests use the engine's two locks: engineLock, held while a command runs, and
 * imageLock, which guards the preview file name.
 */
#include "engine/run_ui_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "common/utf_text.h"
#include "engine/engine_paths.h"
#include "engine/engine_state.h"
#include "engine/json_reply.h"
#include "engine/native_companion.h"
#include "tests/core/u16_print.h"

namespace Glimtak {
namespace {

struct Reply {
    int code;
    std::u16string text;
};

// The buffer is large enough for replies that carry the longest accepted folder and styles.
// Returning c_str() cuts the text at its terminator instead of keeping all 262144 units.
Reply RunCommand(const char16_t* args) {
    std::u16string out(262144, u'\0');
    const int code = RunUiCommand(args, out.data(), static_cast<int>(out.size()));
    return {code, out.c_str()};
}

const std::u16string kUnknown = u"{\"ok\":false,\"message\":\"未知命令\"}";

TEST(RunUiCommand, UnknownCommandsAnswerWithCode2) {
    // Command names must match whole and in exact case, unlike option names: "State", "statex" and
    // the quoted "state " all miss. Null, blank text and a lone "--ui" leave no command and get
    // the same answer.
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
    // Capacity 1 has room for the terminator alone, so the text is empty and the second unit stays
    // '#'. Capacity 0 asks for no text, so the state command below succeeds instead of failing as
    // too long.
    char16_t one[2] = {u'#', u'#'};
    EXPECT_EQ(RunUiCommand(u"--ui INIT", one, 1), 2);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], u'#');
    EXPECT_EQ(RunUiCommand(u"--ui state", one, 0), 0);
    EXPECT_EQ(one[1], u'#');
}

// The whole reply, built by hand from the same inputs the engine reads.
std::u16string ExpectedState(int mode, int delay, bool cursor, int format, int quality,
                             const std::string& saveDir, const std::string& nameTemplate,
                             const std::string& toolStyles = "") {
    // effectiveDir is expected to repeat a given saveDir unchanged and to be DefaultSaveDir() when
    // saveDir is empty.
    const std::string effective = saveDir.empty() ? DefaultSaveDir() : saveDir;
    // Replies are compared whole, so the member order here must follow the engine's. The image
    // part is fixed to "no capture", so the result is usable only while the engine holds no image.
    return u"{\"ok\":true,\"settings\":{\"mode\":" + Utf8ToUtf16(std::to_string(mode)) +
           u",\"delay\":" + Utf8ToUtf16(std::to_string(delay)) + u",\"cursor\":" +
           (cursor ? u"true" : u"false") + u",\"format\":" + Utf8ToUtf16(std::to_string(format)) +
           u",\"quality\":" + Utf8ToUtf16(std::to_string(quality)) + u",\"saveDir\":" +
           JsonQuoteUtf8(saveDir) + u",\"template\":" + JsonQuoteUtf8(nameTemplate) +
           u",\"effectiveDir\":" + JsonQuoteUtf8(effective) + u",\"toolStyles\":" +
           JsonQuoteUtf8(toolStyles) +
           u"},\"image\":{\"has\":false,\"width\":0,\"height\":0,\"previewDir\":" +
           JsonQuoteUtf8(PreviewFolder()) +
           u",\"previewFile\":\"preview.png\",\"previewWidth\":0,\"previewHeight\":0},"
           u"\"limits\":{\"shapes\":4096,\"textUnits\":256},"
           u"\"hotkeys\":" + HotkeyStatusJson(CurrentHotkeyStatuses()) + u"}";
}

TEST(RunUiCommand, SettingsAreClampedStoredAndReported) {
    // Token 0 is never examined.
    Reply reply = RunCommand(
        u"anything settings --mode 7 --delay 999 --quality 0 --cursor --format -3 "
        u"--saveDir \"\" --template \"\"");
    // Each number lands on its nearest limit: mode 7 becomes 2, delay 999 becomes 60, quality 0
    // becomes 1, format -3 becomes 0. The token after --cursor holds no number, so the cursor goes
    // on, and the empty template becomes the default.
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, ExpectedState(2, 60, true, 0, 1, "", "Snap_%Y%m%d_%H%M%S"));

    // Inside a quoted value \" yields a quote, while the backslash in a\b stays as it is because
    // no quote follows. Format and quality are not given, so they keep the 0 and 1 of the first
    // command.
    reply = RunCommand(
        u"--ui settings --MODE 0 --delay --mode --cursor 0 --saveDir \"D:\\截图 \\\"x\\\"\" "
        u"--template \"a\\b\"");
    EXPECT_EQ(reply.code, 0);
    // "--mode" became the delay's value, so the delay kept 60; the mode was still found.
    EXPECT_EQ(reply.text, ExpectedState(0, 60, false, 0, 1, "D:\\截图 \"x\"", "a\\b"));

    reply = RunCommand(u"--ui state");
    EXPECT_EQ(reply.text, ExpectedState(0, 60, false, 0, 1, "D:\\截图 \"x\"", "a\\b"));
    EXPECT_EQ(RunCommand(u"--ui init").text, reply.text);

    // "words" has no digits, so the cursor goes on; 12abc reads as 12 and 101 is clamped to 100.
    reply = RunCommand(u"--ui settings --cursor words --delay 12abc --quality 101 --format 1");
    EXPECT_EQ(reply.text, ExpectedState(0, 12, true, 1, 100, "D:\\截图 \"x\"", "a\\b"));
}

// Folders and templates that would break every later reply or save are refused whole: nothing
// changes, nothing is stored, and later replies stay complete JSON.
TEST(RunUiCommand, SettingsRefuseTextsThatCannotBeStored) {
    // The state that each refusal must leave as it was. Rows that put a valid --delay 9 before a
    // bad text show that the texts are checked before anything is applied: the delay must still
    // read 5.
    const std::u16string before = RunCommand(u"--ui settings --delay 5 --saveDir \"\"").text;
    // The length rows sit one past the limits: 512 where 511 passes, 3 + 32765 = 32768 where 32767
    // passes, and 4097 where 4096 passes. The 5000 non-ASCII characters break two rules at once,
    // and the invalid character is the one reported.
    const struct {
        std::u16string options;
        const char* message;
    } cases[] = {
        {u"--template " + std::u16string(300000, u'T'), "文件名模板过长"},
        {u"--template " + std::u16string(512, u'T'), "文件名模板过长"},
        {u"--saveDir C:\\" + std::u16string(32765, u'd'), "保存目录过长"},
        {u"--saveDir \"a\tb\"", "保存目录含有控制字符"},
        {u"--saveDir \"a\x7F\"", "保存目录含有控制字符"},
        {u"--template \"x\x1Fy\"", "文件名模板含有控制字符"},
        {u"--delay 9 --template \"\r\"", "文件名模板含有控制字符"},
        {u"--toolStyles " + std::u16string(4097, u's'), "工具样式过长"},
        {u"--delay 9 --toolStyles \"rect=ff0000,4;\u7EA2\"", "工具样式含有无效字符"},
        {u"--toolStyles \"a\tb\"", "工具样式含有无效字符"},
        {u"--toolStyles \"a\x7F\"", "工具样式含有无效字符"},
        {u"--toolStyles " + std::u16string(5000, u'\u7EA2'), "工具样式含有无效字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Reply reply = RunCommand((u"--ui settings " + c.options).c_str());
        EXPECT_EQ(reply.code, 2);
        EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":" + JsonQuoteUtf8(c.message) + u"}");
        EXPECT_EQ(RunCommand(u"--ui state").text, before);
    }
    // At the limits the texts are taken.
    const std::u16string longest = u"C:\\" + std::u16string(32764, u'd');
    const Reply folder = RunCommand((u"--ui settings --saveDir " + longest).c_str());
    EXPECT_EQ(folder.code, 0);
    EXPECT_NE(folder.text.find(u"\"saveDir\":\"C:\\\\ddd"), std::u16string::npos);
    const Reply nameTemplate =
        RunCommand((u"--ui settings --template " + std::u16string(511, u'T')).c_str());
    EXPECT_EQ(nameTemplate.code, 0);
    // The settings outlive the test, so the long folder and template are cleared or they would
    // swell the replies of later tests.
    RunCommand(u"--ui settings --saveDir \"\" --template \"\"");
}

// The page's per-tool styles are its own text: kept as given, quotes and all, carried back in
// every state, changed only when the option is present, emptied by an empty value.
TEST(RunUiCommand, ToolStylesAreKeptAsTheTextThePageGave) {
    const std::string json = R"({"rect":{"color":16711680,"width":4},"text":{"size":24}})";
    // The same JSON written as a quoted option: each inner quote carries a backslash, so splitting
    // the command must give back exactly the text in json.
    const std::u16string jsonOption =
        u"\"" +
        Utf8ToUtf16(R"({\"rect\":{\"color\":16711680,\"width\":4},\"text\":{\"size\":24}})") +
        u"\"";
    const std::string longest(4096, '~');
    // The rows depend on their order. The second gives no styles and must still find those of the
    // first, and the last one empties them. In the row with two backslashes both are kept, since
    // no quote follows them.
    const struct {
        std::u16string options;
        std::string stored;
    } cases[] = {
        {u"--toolStyles rect=ff0000,4;arrow=00ff00,2", "rect=ff0000,4;arrow=00ff00,2"},
        {u"--delay 4", "rect=ff0000,4;arrow=00ff00,2"},
        {u"--toolStyles " + jsonOption, json},
        {u"--toolStyles \"a b \\\\ c\"", "a b \\\\ c"},
        {u"--toolStyles " + Utf8ToUtf16(longest), longest},
        {u"--toolStyles \"\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.options.c_str()));
        const Reply reply = RunCommand((u"--ui settings " + c.options).c_str());
        EXPECT_EQ(reply.code, 0);
        // The closing brace pins toolStyles as the last member of the settings object.
        const std::u16string member = u"\"toolStyles\":" + JsonQuoteUtf8(c.stored) + u"}";
        EXPECT_NE(reply.text.find(member), std::u16string::npos) << Printable(reply.text.c_str());
        EXPECT_NE(RunCommand(u"--ui state").text.find(member), std::u16string::npos);
    }
    RunCommand(u"--ui settings --delay 3");
}

TEST(RunUiCommand, SaveRefusesFoldersAndTemplatesThatCannotBeUsed) {
    // Nothing has been captured, yet the answer names the bad text: save checks its folder and
    // template before it looks for an image. The settings command refuses the same texts with code
    // 2, save with 3.
    const Reply reply = RunCommand(u"--ui save --dir \"a\nb\"");
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":\"保存目录含有控制字符\"}");
    EXPECT_EQ(RunCommand((u"--ui save --template " + std::u16string(600, u't')).c_str()).text,
              u"{\"ok\":false,\"message\":\"文件名模板过长\"}");
}

// A reply that does not fit the caller's buffer is never handed out cut, and never as a success.
TEST(RunUiCommand, RepliesThatDoNotFitFailWithCode2) {
    const std::u16string whole = RunCommand(u"--ui state").text;
    const int fits = static_cast<int>(whole.size()) + 1;
    // fits - 1 is the largest capacity that must fail, one short of the terminator. The last value
    // holds kReplyTooLong and its terminator exactly. The buffer has one unit more than is
    // declared, to catch a write past the end.
    for (const int capacity : {fits - 1, 100, static_cast<int>(kReplyTooLong.size()) + 1}) {
        std::u16string out(static_cast<std::size_t>(capacity) + 1, u'#');
        EXPECT_EQ(RunUiCommand(u"--ui state", out.data(), capacity), 2) << capacity;
        EXPECT_EQ(std::u16string(out.c_str()), kReplyTooLong) << capacity;
        EXPECT_EQ(out[static_cast<std::size_t>(capacity)], u'#');
    }
    std::u16string out(static_cast<std::size_t>(fits), u'#');
    EXPECT_EQ(RunUiCommand(u"--ui state", out.data(), fits), 0);
    EXPECT_EQ(std::u16string(out.c_str()), whole);
    // Eight units cannot hold even kReplyTooLong, so the caller gets an empty string and learns of
    // the failure from the code alone.
    char16_t tiny[8];
    EXPECT_EQ(RunUiCommand(u"--ui state", tiny, 8), 2);
    EXPECT_EQ(tiny[0], 0);
}

TEST(RunUiCommand, AnEmbeddedNulIsRefusedWhereTheTextCarriesItsLength) {
    const std::u16string before = RunCommand(u"--ui state").text;
    // The explicit length of 36 keeps the null after the 7 and the text behind it; built from the
    // literal alone, the string would end at the null. Had the part before it run, the delay would
    // now be 7.
    const std::u16string text(u"--ui settings --delay 7\0 --saveDir x", 36);
    std::u16string out(262144, u'\0');
    EXPECT_EQ(RunUiCommandText(text, out.data(), static_cast<int>(out.size())), 2);
    EXPECT_EQ(std::u16string(out.c_str()), u"{\"ok\":false,\"message\":\"命令含有空字符\"}");
    EXPECT_EQ(RunCommand(u"--ui state").text, before) << "nothing of it ran";
    EXPECT_EQ(RunUiCommandText(u"--ui state", out.data(), static_cast<int>(out.size())), 0);
    EXPECT_EQ(std::u16string(out.c_str()), before);
}

TEST(RunUiCommand, SaveAndCopyWithoutACaptureAnswerWithCode3) {
    // Format 9 is out of range, but the reply names the missing capture instead.
    Reply reply = RunCommand(u"--ui save --format 9 --shapes MCwxLDEsNSw1LDAsMSw=");
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":\"尚未截图，无法保存\"}");
    reply = RunCommand(u"--ui copy");
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, u"{\"ok\":false,\"message\":\"尚未截图，无法复制\"}");
    // With no image to drop, clear still succeeds and reports the image state.
    reply = RunCommand(u"--ui clear");
    EXPECT_EQ(reply.code, 0);
    EXPECT_NE(reply.text.find(u"\"has\":false"), std::u16string::npos);
}

TEST(RunUiCommand, ShutdownAnswersOkAndLeavesCommandsWorking) {
    // Extra tokens after the command do not matter, and a shutdown is not final: the next command
    // works again.
    const Reply reply = RunCommand(u"--ui shutdown --anything");
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.text, u"{\"ok\":true}");
    EXPECT_EQ(RunCommand(u"--ui state").code, 0);
}

// A command that holds the engine lock, as a capture does for its whole run.
class RunningCommand {
public:
    // Holds engineLock until End() or destruction. A std::timed_mutex must not be locked again by
    // its owner, so the tests start the shutdown on another thread.
    RunningCommand() : lock_(Engine().engineLock) {}
    // Call at most once: unlocking a std::unique_lock that no longer owns its mutex throws
    // std::system_error.
    void End() { lock_.unlock(); }

private:
    std::unique_lock<std::timed_mutex> lock_;
};

TEST(RunUiCommand, ShutdownWaitsForTheCommandThatRuns) {
    RunningCommand running;
    std::atomic<bool> done{false};
    std::thread shutdown([&done] {
        EXPECT_EQ(RunCommand(u"--ui shutdown").text, u"{\"ok\":true}");
        done.store(true);
    });
    // Plenty of time for a shutdown that ignored the running command to end.
    for (int i = 0; i < 50 && !done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT rather than ASSERT, because an early return would destroy a joinable std::thread,
    // which terminates the program.
    EXPECT_FALSE(done.load()) << "the shutdown ran beside a running command";
    // Must come before join(): the shutdown thread waits for this lock, so joining first would
    // never return.
    running.End();
    shutdown.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(RunCommand(u"--ui state").code, 0);
}

// previewFile is guarded by imageLock, not engineLock, so it can be set and read while a
// RunningCommand holds the other lock.
void SetPreviewFile(const std::string& path) {
    const std::lock_guard guard(Engine().imageLock);
    Engine().previewFile = path;
}

std::string PreviewFile() {
    const std::lock_guard guard(Engine().imageLock);
    return Engine().previewFile;
}

// The host's close: the engine is shut down once no command runs; a command that does not end
// only costs the close a bounded wait, and is not pulled out from under.
TEST(ShutdownEngineWhenIdle, ShutsDownUnderTheLockOrGivesUpInTime) {
    // The name serves as a marker: a shutdown that runs clears it, one that gives up leaves it.
    SetPreviewFile("kept.png");
    {
        // Lives only to the end of this block, so the second close below finds engineLock free.
        RunningCommand running;
        auto closing = std::async(std::launch::async, [] {
            return ShutdownEngineWhenIdle(std::chrono::milliseconds(100));
        });
        // The close itself is given 100 ms; the 30 seconds only turn a hang into a failure, with
        // ample room for a slow machine.
        ASSERT_EQ(closing.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << "the close hung on a running command";
        EXPECT_FALSE(closing.get());
        EXPECT_EQ(PreviewFile(), "kept.png");
    }
    EXPECT_TRUE(ShutdownEngineWhenIdle(std::chrono::milliseconds(100)));
    EXPECT_EQ(PreviewFile(), "");
    EXPECT_EQ(RunCommand(u"--ui state").code, 0);
}

TEST(RunUiCommand, StateBeforeACaptureReportsNoImage) {
    const Reply reply = RunCommand(u"--ui state");
    EXPECT_EQ(reply.code, 0);
    EXPECT_NE(reply.text.find(u"\"has\":false,\"width\":0,\"height\":0"), std::u16string::npos);
    // preview.png is named even when there is no image, so a reader must go by "has" and not by
    // the file name.
    EXPECT_NE(
        reply.text.find(u"\"previewFile\":\"preview.png\",\"previewWidth\":0,\"previewHeight\":0}"),
        std::u16string::npos);
}

}  // namespace
}  // namespace Glimtak
