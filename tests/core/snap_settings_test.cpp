/*
 * Checks how settings come in from command tokens and from the store, and how they are brought
 * into range. ClampSettings corrects the fields in place. ApplySettingsOptions changes only the
 * fields whose options are present and returns null, or a message if it refuses a text.
 * ReadStoredSettings drops stored texts that the command would refuse. The store outlives each
 * test, so those that write to it finish by putting plain values back.
 */
#include "engine/snap_settings.h"

#include <gtest/gtest.h>

#include "common/utf_text.h"
#include "engine/settings_store.h"

namespace Glimtak {
namespace {

TEST(SnapSettings, ClampingBringsEveryFieldIntoRange) {
    // Fields run mode, delay, cursor, format, quality, saveDir, nameTemplate, toolStyles. Mode and
    // format end within 0 to 2, delay within 0 to 60, quality within 1 to 100. Of the texts, only
    // an empty template changes. INT_MIN is written as a subtraction because 2147483648 does not
    // fit an int.
    const struct {
        SnapSettings input;
        SnapSettings expected;
    } cases[] = {
        {{-1, -1, false, -1, 0, "", "", ""}, {0, 0, false, 0, 1, "", kDefaultNameTemplate, ""}},
        {{3, 61, true, 3, 101, "x", "t", "s"}, {2, 60, true, 2, 100, "x", "t", "s"}},
        {{2, 60, false, 2, 100, "", "%Y", ""}, {2, 60, false, 2, 100, "", "%Y", ""}},
        {{-2147483647 - 1, 2147483647, false, 2147483647, -2147483647 - 1, "", "", ""},
         {0, 60, false, 2, 1, "", kDefaultNameTemplate, ""}},
    };
    for (const auto& c : cases) {
        SnapSettings settings = c.input;
        ClampSettings(settings);
        EXPECT_EQ(settings.mode, c.expected.mode);
        EXPECT_EQ(settings.delay, c.expected.delay);
        EXPECT_EQ(settings.format, c.expected.format);
        EXPECT_EQ(settings.quality, c.expected.quality);
        EXPECT_EQ(settings.saveDir, c.expected.saveDir);
        EXPECT_EQ(settings.nameTemplate, c.expected.nameTemplate);
        EXPECT_EQ(settings.toolStyles, c.expected.toolStyles);
    }
}

TEST(SnapSettings, CursorOptionRules) {
    // Presence alone turns the cursor on, and only a value that parses to 0 turns it off. 0x1
    // stops at the x and gives 0, while -4 is not zero and so means on.
    const struct {
        Tokens tokens;
        bool startsOn;
        bool expected;
    } cases[] = {
        {{u"--ui", u"settings", u"--cursor"}, false, true},          // last token
        {{u"--ui", u"settings", u"--cursor", u"yes"}, false, true},  // no digits
        {{u"--ui", u"settings", u"--cursor", u"0"}, true, false},
        {{u"--ui", u"settings", u"--cursor", u"-4"}, false, true},
        {{u"--ui", u"settings", u"--cursor", u"0x1"}, true, false},  // parses as 0
        {{u"--ui", u"settings", u"--mode", u"1"}, true, true},       // absent: unchanged
    };
    for (const auto& c : cases) {
        SnapSettings settings;
        settings.cursor = c.startsOn;
        ApplySettingsOptions(c.tokens, settings);
        EXPECT_EQ(settings.cursor, c.expected);
    }
}

TEST(SnapSettings, AbsentOptionsLeaveFieldsAndMalformedNumbersKeepThem) {
    SnapSettings settings{1, 10, true, 1, 50, "D:\\out", "x_%H", "pen=2"};
    // abc is no number and --quality, as the last token, has no value, so both fields keep what
    // they had.
    ApplySettingsOptions({u"--ui", u"settings", u"--mode", u"abc", u"--quality"}, settings);
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.delay, 10);
    EXPECT_EQ(settings.quality, 50);
    EXPECT_EQ(settings.saveDir, "D:\\out");
    // An empty value is not the same as an absent option: it clears the folder. The search takes
    // the first --saveDir, so the second one is free to be the template's value.
    ApplySettingsOptions({u"--ui", u"settings", u"--saveDir", u"", u"--template", u"--saveDir"},
                         settings);
    EXPECT_EQ(settings.saveDir, "");
    EXPECT_EQ(settings.nameTemplate, "--saveDir");
}

// Stored texts that the "settings" command would refuse, written there by another program or an
// older version, read as absent instead of breaking every later reply or save.
TEST(SnapSettings, StoredTextsThatCannotBeUsedReadAsAbsent) {
    const struct {
        std::u16string saveDir;
        std::u16string nameTemplate;
        bool taken;
    } cases[] = {
        {u"D:\\out", u"x_%H", true},
        {u"D:\\" + std::u16string(40000, u'o'), std::u16string(300000, u'T'), false},
        {u"D:\\a\tb", u"x\ny", false},
    };
    for (const auto& c : cases) {
        WriteStoredText(u"SaveDir", c.saveDir);
        WriteStoredText(u"FileNameTemplate", c.nameTemplate);
        const SnapSettings settings = ReadStoredSettings();
        // A dropped folder reads as empty, but a dropped template reads as the default, so files
        // can still be named.
        EXPECT_EQ(settings.saveDir, c.taken ? Utf16ToUtf8(c.saveDir) : "");
        EXPECT_EQ(settings.nameTemplate,
                  c.taken ? Utf16ToUtf8(c.nameTemplate) : std::string(kDefaultNameTemplate));
    }
    WriteStoredText(u"SaveDir", u"");
    WriteStoredText(u"FileNameTemplate", Utf8ToUtf16(kDefaultNameTemplate));
}

TEST(SnapSettings, StoredToolStylesTheCommandWouldRefuseReadAsAbsent) {
    // The same edge as in the command: 4096 characters are taken, 4097 are not.
    const struct {
        std::u16string stored;
        bool taken;
    } cases[] = {
        {u"rect=ff0000,4", true},
        {std::u16string(4096, u'x'), true},
        {std::u16string(4097, u'x'), false},
        {u"rect=\u7EA2", false},
        {u"a\nb", false},
    };
    for (const auto& c : cases) {
        WriteStoredText(u"ToolStyles", c.stored);
        EXPECT_EQ(ReadStoredSettings().toolStyles, c.taken ? Utf16ToUtf8(c.stored) : "");
    }
    WriteStoredText(u"ToolStyles", u"");
}

TEST(SnapSettings, ARefusedTextChangesNothing) {
    SnapSettings settings{1, 10, true, 1, 50, "D:\\out", "x_%H", "pen=2"};
    // The delay is valid and stands before the bad template, yet it stays 10, because a refusal
    // must come before any field is written. The same delay on its own is then taken.
    EXPECT_STREQ(ApplySettingsOptions(
                     {u"--ui", u"settings", u"--delay", u"3", u"--template", u"a\x01"}, settings),
                 "文件名模板含有控制字符");
    EXPECT_EQ(settings.delay, 10);
    EXPECT_EQ(settings.nameTemplate, "x_%H");
    EXPECT_EQ(ApplySettingsOptions({u"--ui", u"settings", u"--delay", u"3"}, settings), nullptr);
    EXPECT_EQ(settings.delay, 3);
}

}  // namespace
}  // namespace Glimtak
