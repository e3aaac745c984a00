/*
 * Pairs command lines with the exact tokens they must split into, covering blanks, quotes,
 * backslashes and the separate rules of the first token. The list is built on the first call and
 * shared read-only afterwards.
 */
#pragma once
// Splitting cases shared by the portable test and the comparison with the real splitter.

#include <string>
#include <vector>

namespace GlimtakTests {

struct SplitCase {
    const char16_t* text;
    std::vector<std::u16string> tokens;
};

// After the first token, backslashes before a quote are halved, and an odd one left over makes the
// quote literal: three and a quote give one backslash and a quote. The first token keeps its
// backslashes and ends at the closing quote, and a leading blank makes it empty.
inline const std::vector<SplitCase>& SplitCases() {
    static const std::vector<SplitCase> cases = {
        {u"--ui state", {u"--ui", u"state"}},
        {u"--ui  state\t--mode\t 2  ", {u"--ui", u"state", u"--mode", u"2"}},
        {u"--ui settings --saveDir \"C:\\My Shots\\\"",
         {u"--ui", u"settings", u"--saveDir", u"C:\\My Shots\""}},
        {u"--ui settings --saveDir \"C:\\My Shots\\\\\"",
         {u"--ui", u"settings", u"--saveDir", u"C:\\My Shots\\"}},
        {u"x a\\b a\\\\b", {u"x", u"a\\b", u"a\\\\b"}},
        {u"x a\\\\\\\"b", {u"x", u"a\\\"b"}},
        {u"x a\\\\\"b c\"", {u"x", u"a\\b c"}},
        {u"x a\\\\\\\\\"b c\"", {u"x", u"a\\\\b c"}},
        {u"x a\"b c\"d e", {u"x", u"ab cd", u"e"}},
        {u"x \"\" y", {u"x", u"", u"y"}},
        {u"x \"a\"\"b\"", {u"x", u"a\"b"}},
        {u"x \"\"\"\"", {u"x", u"\""}},
        {u"x \"unterminated run", {u"x", u"unterminated run"}},
        {u"\"C:\\Program Files\\a.exe\" --ui", {u"C:\\Program Files\\a.exe", u"--ui"}},
        {u"C:\\dir\\\"x y", {u"C:\\dir\\\"x", u"y"}},
        {u"\"a\\\"b c", {u"a\\", u"b", u"c"}},
        {u" --ui state", {u"", u"--ui", u"state"}},
        {u"--ui settings --template 截图_%Y \"带 空格\"",
         {u"--ui", u"settings", u"--template", u"截图_%Y", u"带 空格"}},
    };
    return cases;
}

}  // namespace GlimtakTests
