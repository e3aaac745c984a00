/*
 * Runs one table of texts through JsonEscape under each control-unit rule. The default call must
 * equal the kEscaped one; kSpace differs just for control units other than tab, line feed and
 * carriage return, which become a plain space.
 */
#include "common/json_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace Glimtak {
namespace {

// Built unit by unit because a literal cannot spell an unpaired surrogate. The row that uses it
// shows such units pass through unchanged.
const std::u16string kLoneSurrogates =
    std::u16string(1, char16_t(0xD800)) + u"x" + std::u16string(1, char16_t(0xDFFF));

TEST(JsonEscape, EscapesOnlyWhatJsonNeedsWithEitherControlUnitRule) {
    const struct {
        std::u16string text;
        std::u16string escaped;  // the engine's replies
        std::u16string spaced;   // the host's messages
    } cases[] = {
        {u"tab\t", u"tab\\t", u"tab\\t"},
        {u"a\nb\rc", u"a\\nb\\rc", u"a\\nb\\rc"},
        {u"say \"hi\"", u"say \\\"hi\\\"", u"say \\\"hi\\\""},
        {u"C:\\dir", u"C:\\\\dir", u"C:\\\\dir"},
        {u"\x1F", u"\\u001F", u" "},
        {std::u16string(1, u'\0') + u"\x01\x07\x08\x0C", u"\\u0000\\u0001\\u0007\\u0008\\u000C",
         u"     "},
        {u"a/b\x7F", u"a/b\x7F", u"a/b\x7F"},
        {u"截图\U0001F600", u"截图\U0001F600", u"截图\U0001F600"},
        {kLoneSurrogates, kLoneSurrogates, kLoneSurrogates},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonEscape(c.text), c.escaped);
        EXPECT_EQ(JsonEscape(c.text, JsonControlUnits::kEscaped), c.escaped);
        EXPECT_EQ(JsonEscape(c.text, JsonControlUnits::kSpace), c.spaced);
    }
}

}  // namespace
}  // namespace Glimtak
