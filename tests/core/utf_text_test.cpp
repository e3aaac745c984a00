/*
 * Checks that UTF-8 and UTF-16 conversion puts U+FFFD in place of malformed input instead of
 * failing, and that a length limit never cuts a character.
 */
#include "common/utf_text.h"

#include <gtest/gtest.h>

namespace Glimtak {
namespace {

TEST(UtfText, InvalidUtf8BecomesReplacementCharacters) {
    // E6 88 could begin a character, so the pair gives one U+FFFD. In ED A0 80 the second byte
    // cannot follow ED, so each byte gives its own.
    const struct {
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"截图 😀", u"截图 😀"},
        {"\xFF", u"\xFFFD"},
        {"a\xE6\x88", u"a\xFFFD"},                          // truncated sequence
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
        {"\xE6\x88x", u"\xFFFDx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
}

TEST(UtfText, RoundTripsAndReplacesLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"C:\\截图\\😀"), "C:\\截图\\😀");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(Utf16ToUtf8(u"a" + std::u16string(1, char16_t(0xD83D))), "a\xEF\xBF\xBD");
}

TEST(UtfText, BoundaryPrefixNeverSplitsACharacter) {
    const std::string text = "ab截图";  // 2 + 3 + 3 bytes
    EXPECT_EQ(Utf8BoundaryPrefix(text, 100), 8u);
    EXPECT_EQ(Utf8BoundaryPrefix(text, 8), 8u);
    // The last character takes bytes 5 to 7, so a limit of 7 backs up to 5; a limit of 3 falls
    // inside the one before and backs up to 2.
    EXPECT_EQ(Utf8BoundaryPrefix(text, 7), 5u);
    EXPECT_EQ(Utf8BoundaryPrefix(text, 5), 5u);
    EXPECT_EQ(Utf8BoundaryPrefix(text, 3), 2u);
    EXPECT_EQ(Utf8BoundaryPrefix(text, 0), 0u);
}

}  // namespace
}  // namespace Glimtak
