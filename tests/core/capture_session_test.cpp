// The kept session's portable rules: the index text both ways (also torn, foreign and hostile
// texts), the capped list of captures and bringing one back, the payload check, the reply
// members and the thumbnail size.

#include <gtest/gtest.h>

#include <string>

#include "engine/capture_session.h"

namespace Glimtak {
namespace {

// Joins the ids in list order with single spaces, and an empty list gives "". One string
// comparison thus checks both which captures are kept and their order.
std::string Ids(const SessionIndex& index) {
    std::string ids;
    for (const KeptCapture& capture : index.captures)
        ids += (ids.empty() ? "" : " ") + std::to_string(capture.id);
    return ids;
}

TEST(SessionIndexText, WrittenIndexReadsBackTheSame) {
    SessionIndex index;
    std::uint32_t id = 0;
    // AddKeptCapture puts the capture at the front, makes it current and hands its new id back
    // through the last argument.
    AddKeptCapture(index, 1920, 1080, 1797584039943, id);
    AddKeptCapture(index, 640, 480, 1797584049943, id);
    // Moves current away from the newest capture, 2. The read-back then shows that current is
    // stored in its own right and not taken from the front of the list.
    index.current = 1;
    const SessionIndex read = ParseSessionIndex(FormatSessionIndex(index));
    EXPECT_EQ(read.current, 1u);
    EXPECT_EQ(read.nextId, 3u);
    ASSERT_EQ(read.captures.size(), 2u);
    EXPECT_EQ(read.captures[0].id, 2u);
    EXPECT_EQ(read.captures[0].width, 640);
    EXPECT_EQ(read.captures[0].height, 480);
    // This time is beyond the 32-bit range, so the check also fails if the value is narrowed on
    // the way.
    EXPECT_EQ(read.captures[0].time, 1797584049943);
    EXPECT_EQ(read.captures[1].width, 1920);
}

// A header other than "glimtak-session 1" gives an empty index. Below a good header a bad capture
// line is dropped without losing the good ones: in "bad numbers" the id 0, the negative width,
// "1x", the id above 32 bits and the trailing word all go, and capture 6 stays. Of two lines with
// the same id one is kept.
TEST(SessionIndexText, DamagedTextsReadAsFarAsTheyMakeSense) {
    const struct {
        const char* name;
        std::string text;
        // 0 stands for no current capture, which is also what a stored id that is not in the list
        // turns into.
        std::uint32_t current;
        // At least one past the highest kept id, whatever the text says: "next 1" beside capture 7
        // gives 8. After 4294967295 the sum wraps to 0, which is no valid id, so 1 is expected.
        std::uint32_t nextId;
        std::string ids;
    } cases[] = {
        {"empty", "", 0, 1, ""},
        {"foreign header", "something else 1\ncurrent 1\ncapture 1 10 10 0\n", 0, 1, ""},
        {"newer layout", "glimtak-session 2\ncurrent 1\ncapture 1 10 10 0\n", 0, 1, ""},
        {"cut inside a line",
         "glimtak-session 1\ncurrent 2\nnext 3\ncapture 2 10 10 5\ncapture 1 1", 2, 3, "2"},
        {"current not kept", "glimtak-session 1\ncurrent 9\ncapture 1 10 10 0\n", 0, 2, "1"},
        {"next below a kept id", "glimtak-session 1\nnext 1\ncapture 7 10 10 0\n", 0, 8, "7"},
        {"duplicate ids", "glimtak-session 1\ncapture 4 10 10 0\ncapture 4 20 20 0\n", 0, 5, "4"},
        {"bad numbers",
         "glimtak-session 1\ncapture 0 10 10 0\ncapture 2 -5 10 0\ncapture 3 1x 10 0\n"
         "capture 4294967296 1 1 0\ncapture 5 1 1 0 extra\ncapture 6 1 1 0\n",
         0, 7, "6"},
        {"carriage returns", "glimtak-session 1\r\ncurrent 6\r\ncapture 6 1 1 0\r\n", 6, 7, "6"},
        {"next wraps to zero", "glimtak-session 1\ncapture 4294967295 1 1 0\n", 0, 1, "4294967295"},
    };
    for (const auto& c : cases) {
        const SessionIndex index = ParseSessionIndex(c.text);
        EXPECT_EQ(index.current, c.current) << c.name;
        EXPECT_EQ(index.nextId, c.nextId) << c.name;
        EXPECT_EQ(Ids(index), c.ids) << c.name;
    }
}

TEST(SessionIndexText, NoMoreCapturesThanKeptAreRead) {
    // The text offers 40 captures, so the test exercises the cap only while kKeptCaptures is below
    // 40.
    std::string text = "glimtak-session 1\n";
    for (int id = 1; id <= 40; ++id)
        text += "capture " + std::to_string(id) + " 1 1 0\n";
    EXPECT_EQ(ParseSessionIndex(text).captures.size(), kKeptCaptures);
}

TEST(KeptCaptures, NewCapturesGoFirstAndTheLeastRecentlyUsedFallOff) {
    SessionIndex index;
    std::uint32_t id = 0;
    // AddKeptCapture returns the ids it had to remove, so filling the list exactly to its cap must
    // return nothing. Ids count up from 1, which makes the last one equal to the cap and leaves 1
    // at the back.
    for (std::size_t i = 0; i < kKeptCaptures; ++i)
        EXPECT_TRUE(AddKeptCapture(index, 10, 10, 0, id).empty());
    EXPECT_EQ(index.current, kKeptCaptures);
    EXPECT_EQ(index.captures.back().id, 1u);

    // The first capture, brought back, is the most recent; the second is now the oldest.
    EXPECT_TRUE(BringKeptCaptureBack(index, 1));
    EXPECT_EQ(index.current, 1u);
    EXPECT_EQ(index.captures.front().id, 1u);
    EXPECT_EQ(index.captures.size(), kKeptCaptures);
    // An unknown id is reported by false and must leave the current capture as it was.
    EXPECT_FALSE(BringKeptCaptureBack(index, 99));
    EXPECT_EQ(index.current, 1u);

    // The list is full, so this add pushes out the capture at the back. Since 1 was moved to the
    // front, that is 2, although 1 was added earlier: use decides, not age.
    const std::vector<std::uint32_t> dropped = AddKeptCapture(index, 10, 10, 0, id);
    EXPECT_EQ(dropped, std::vector<std::uint32_t>{2});
    EXPECT_EQ(id, kKeptCaptures + 1);
    EXPECT_EQ(index.current, id);
    EXPECT_EQ(index.captures.size(), kKeptCaptures);
    EXPECT_NE(FindKeptCapture(index, 1), nullptr);
    EXPECT_EQ(FindKeptCapture(index, 2), nullptr);
}

TEST(KeptCaptures, IdsAreNeverGivenTwice) {
    // Starting at the highest 32-bit value brings the wrap within two adds. The second add passes
    // over 0, finds 1 taken by the kept capture and settles on 2. Sharing an id would also give
    // two captures the same thumbnail name, as that is built from the id.
    SessionIndex index = ParseSessionIndex("glimtak-session 1\nnext 4294967295\ncapture 1 1 1 0\n");
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    AddKeptCapture(index, 1, 1, 0, first);
    AddKeptCapture(index, 1, 1, 0, second);
    EXPECT_EQ(first, 4294967295u);
    // Past the top the count starts again, skipping 0 and every id still kept.
    EXPECT_EQ(second, 2u);
}

// Base64 comes in groups of four with padding at the end, which rules out the five characters of
// "QQ===" and the early sign in "QU=I". The alphabet has no quote, backslash or control character,
// so a kept payload needs no escaping inside the quoted shapes member of the reply.
TEST(ShapesPayloadText, OnlyBase64IsKept) {
    const struct {
        const char* text;
        bool kept;
    } cases[] = {
        {"", true},        {"MCwxMCwxMCw2MCw0MCwxNjcyODEyOCw0LA==", true},
        {"QUJD", true},    {"QUI=", true},
        {"QQ===", false},  {"QU=I", false},
        {"a b", false},    {"\"x\"", false},
        {"QUJD\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsShapesPayloadText(c.text), c.kept) << c.text;
}

TEST(SessionReplyMembers, NameTheCaptureOnScreenAndEveryKeptOne) {
    SessionIndex index;
    // With no capture kept the result is empty even though the flag says one is on screen.
    // Otherwise it begins with a comma, ready to follow earlier members of a JSON object.
    EXPECT_EQ(SessionMembers(index, true, {}, "C:\\s"), u"");
    std::uint32_t id = 0;
    AddKeptCapture(index, 1920, 1080, 1000, id);
    AddKeptCapture(index, 640, 480, 2000, id);
    // Both full replies below end with this text. JSON puts a backslash before each backslash and
    // quote of the folder name, and the C++ literal escapes those once more.
    const std::u16string recent =
        u",\"recent\":{\"dir\":\"C:\\\\s\\\\\\\"q\\\"\","
        u"\"current\":2,\"items\":[{\"id\":2,\"width\":640,\"height\":480,\"time\":2000,"
        u"\"thumb\":\"2.thumb.png\"},{\"id\":1,\"width\":1920,\"height\":1080,\"time\":1000,"
        u"\"thumb\":\"1.thumb.png\"}]}";
    // The history is JSON carried as a string value, so its own quotes are escaped and reading its
    // entries takes a second parse.
    EXPECT_EQ(SessionMembers(index, true, {"QUJD", "[{\"op\":\"add\"}]", 5, true}, "C:\\s\\\"q\""),
              u",\"session\":{\"id\":2,\"revision\":5,\"whole\":true,\"shapes\":\"QUJD\","
              u"\"history\":\"[{\\\"op\\\":\\\"add\\\"}]\"}" +
                  recent);
    // Texts too large for the reply: their sizes in bytes, for the page to read them in pieces.
    EXPECT_EQ(SessionMembers(index, true, {"QUJD", "\xE6\x92\xA4", 6, false}, "C:\\s\\\"q\""),
              u",\"session\":{\"id\":2,\"revision\":6,\"whole\":false,\"shapesBytes\":4,"
              u"\"historyBytes\":3}" +
                  recent);
    // Nothing on screen: no session member, and no capture marked.
    EXPECT_EQ(SessionMembers(index, false, {"QUJD", "h", 1, true}, "D").substr(0, 30),
              u",\"recent\":{\"dir\":\"D\",\"current\"");
}

// A null result means the text is accepted. The text arrives in UTF-16 and is measured in UTF-8,
// where an unpaired surrogate has no valid form. Raw control characters are refused, but the
// escaped \n inside a JSON string is a backslash and a letter and passes. In the last row, bound /
// 2 - 1 two-byte characters and one four-byte character exceed the bound in bytes, though a count
// of UTF-16 units would let them through.
TEST(HistoryText, RefusesWhatCannotComeBackAsTheSameText) {
    const struct {
        std::u16string text;
        const char* problem;
    } cases[] = {
        {u"", nullptr},
        {u"[{\"op\":\"add\",\"text\":\"\u7EA2\\n\"}]", nullptr},
        {u"\U0001F600 ok", nullptr},
        {u"a\nb", "撤销记录含有无效字符"},
        {u"a\tb", "撤销记录含有无效字符"},
        {std::u16string(u"a\0b", 3), "撤销记录含有无效字符"},
        {u"lone \xD83D", "撤销记录含有无效字符"},
        {u"\xD83D\x0041", "撤销记录含有无效字符"},
        {u"\xDE00 trail", "撤销记录含有无效字符"},
        {std::u16string(kMaxHistoryBytes, u'h'), nullptr},
        {std::u16string(kMaxHistoryBytes + 1, u'h'), "撤销记录过长"},
        // Counted in UTF-8: a third of the bound in three-byte characters is at the bound.
        {std::u16string(kMaxHistoryBytes / 3, u'\u7EA2'), nullptr},
        {std::u16string(kMaxHistoryBytes / 3 + 1, u'\u7EA2'), "撤销记录过长"},
        {std::u16string(kMaxHistoryBytes / 2 - 1, u'\u00E9') + u"\U0001F600", "撤销记录过长"},
    };
    for (const auto& c : cases) {
        const char* problem = HistoryTextProblem(c.text);
        // EXPECT_EQ on two char pointers would compare addresses, and a std::string cannot be made
        // from null, so both sides become strings with "none" in place of null.
        EXPECT_EQ(problem == nullptr ? std::string("none") : std::string(problem),
                  c.problem == nullptr ? std::string("none") : std::string(c.problem))
            << c.text.size() << " units";
    }
}

// A history comes back only beside the shapes it was written with.
TEST(HistoryFile, ReadsBackOnlyWithItsOwnShapes) {
    const std::string history = "[{\"op\":\"move\",\"dx\":3}] \xE7\xBA\xA2 \xF0\x9F\x98\x80";
    const std::string file = FormatHistoryFile("QUJD", history);
    EXPECT_EQ(HistoryFromFile(file, "QUJD"), history);
    EXPECT_EQ(HistoryFromFile(FormatHistoryFile("", "h"), ""), "h");
    // A refusal reads as an empty history. "QUJE" has the length of the right shapes, so comparing
    // lengths would not be enough. The 17 characters replaced in one row are as long as
    // "glimtak-history 1", which changes just the layout number. The last rows have matching
    // shapes but hold a raw tab, a cut-off character, an encoded lone surrogate and a text one
    // byte over the bound.
    const struct {
        std::string file;
        std::string shapes;
    } refused[] = {
        {file, "QUJE"},      // same length, other shapes
        {file, "QUJDQUJD"},  // other length
        {file, ""},
        {file.substr(0, file.find('\n')), "QUJD"},  // the first line alone
        {"glimtak-history 2" + file.substr(17), "QUJD"},
        {"", "QUJD"},
        {history, "QUJD"},
        // Beside the right shapes, but not a text the engine writes.
        {FormatHistoryFile("QUJD", "a\tb"), "QUJD"},
        {FormatHistoryFile("QUJD", "\xE7\xBA"), "QUJD"},
        {FormatHistoryFile("QUJD", "\xED\xA0\xBD"), "QUJD"},
        {FormatHistoryFile("QUJD", std::string(kMaxHistoryBytes + 1, 'h')), "QUJD"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(HistoryFromFile(c.file, c.shapes), "") << c.file.substr(0, 40);
}

// Pieces never split a character, always move on while there is room for one, and end exactly
// at the end.
TEST(SessionTextPieces, NeverSplitACharacter) {
    const std::string text = "ab\xE7\xBA\xA2\xF0\x9F\x98\x80z";  // a b 红 😀 z: 10 bytes
    // The three-byte character fills bytes 2 to 4 and the four-byte one bytes 5 to 8. From 0, a
    // limit of 4 would end inside the first, so the piece stops at 2; a limit of 5 takes it whole.
    // From 2, a limit of 2 has no room for the character and the end equals the start. A start
    // past the end, 11, comes back unchanged.
    const struct {
        std::size_t from;
        std::size_t maxBytes;
        std::size_t end;
    } cases[] = {
        {0, 2, 2}, {0, 3, 2}, {0, 4, 2},  {0, 5, 5},    {2, 2, 2},   {2, 3, 5},
        {5, 3, 5}, {5, 4, 9}, {9, 4, 10}, {0, 100, 10}, {10, 4, 10}, {11, 4, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionTextPieceEnd(text, c.from, c.maxBytes), c.end)
            << c.from << " " << c.maxBytes;
    // A damaged text, continuation bytes with no character to belong to, still moves on.
    EXPECT_EQ(SessionTextPieceEnd("a" + std::string(8, '\xA8'), 1, 4), 5u);
    // Four bytes is the longest UTF-8 character, so smaller pieces could get stuck. Eleven is more
    // than the whole text and covers the single-piece case.
    for (std::size_t piece = 4; piece <= 11; ++piece) {
        std::string joined;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = SessionTextPieceEnd(text, at, piece);
            // Has to be an ASSERT: a piece that does not advance would keep this loop running
            // forever.
            ASSERT_GT(end, at);
            joined += text.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(joined, text);
    }
}

// Both sides share the smaller of the two scales for a box of 160 by 100. For 1920x1080 the width
// decides, 160/1920, giving 160x90; for 1080x1920 the height does, and 56.25 becomes 56. A side
// that would shrink to nothing stays 1, while an image with a zero side gives 0x0.
TEST(ThumbnailSizes, FitTheBoxWithoutGrowing) {
    const struct {
        int width, height, thumbWidth, thumbHeight;
    } cases[] = {
        {1920, 1080, 160, 90}, {1080, 1920, 56, 100}, {100, 50, 100, 50},
        {5000, 1, 160, 1},     {1, 5000, 1, 100},     {0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        const ThumbnailSize size = ComputeThumbnailSize(c.width, c.height);
        EXPECT_EQ(size.width, c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.thumbHeight) << c.width << "x" << c.height;
    }
}

// Zero is a valid offset, unlike a capture id. Eleven zeros are refused although their value would
// fit, and 4294967296 because it does not fit 32 bits.
TEST(TextOffsets, PlainDecimalsFromZero) {
    EXPECT_EQ(ParseTextOffset(u"0"), 0u);
    EXPECT_EQ(ParseTextOffset(u"98304"), 98304u);
    EXPECT_EQ(ParseTextOffset(u"4294967295"), 4294967295u);
    for (const char16_t* text : {u"", u"-1", u"+1", u" 1", u"1x", u"4294967296", u"00000000000"})
        EXPECT_FALSE(ParseTextOffset(text).has_value());
}

// 0 is refused here because the index uses it for no current capture.
TEST(CaptureIds, OnlyPlainDecimalIdsAreRead) {
    EXPECT_EQ(ParseCaptureId(u"7"), 7u);
    EXPECT_EQ(ParseCaptureId(u"4294967295"), 4294967295u);
    for (const std::u16string_view bad :
         {u"", u"0", u"-1", u"+1", u" 1", u"1a", u"4294967296", u"99999999999"})
        EXPECT_FALSE(ParseCaptureId(bad).has_value());
}

}  // namespace
}  // namespace Glimtak
