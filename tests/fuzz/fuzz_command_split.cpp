// The portable command-line splitter and the option readers on arbitrary texts. The splitter is
// checked by a round trip: tokens quoted back by the standard rules split to the same tokens.
// The option readers are checked against plain reference readings of the same rules.
// (Under Wine a test compares the portable splitter with CommandLineToArgvW itself.)

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/command_split.h"
#include "engine/ui_options.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Quotes one argument so that the splitter gives it back unchanged.
std::u16string Quote(const std::u16string& token) {
    if (!token.empty() && token.find_first_of(u" \t\"") == std::u16string::npos)
        return token;
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (const char16_t c : token) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            out.append(backslashes * 2 + 1, u'\\');
        else
            out.append(backslashes, u'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

int ReferenceFind(const Glimtak::Tokens& tokens, const std::u16string& name) {
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i].size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = LowerAscii(tokens[i][k]) == LowerAscii(name[k]);
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

// Leading white space, a sign, digits; saturating; nothing without a digit.
bool ReferenceParse(const std::u16string& text, long long& value) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    long long magnitude = 0;
    bool digit = false;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        digit = true;
        magnitude = magnitude * 10 + (text[pos] - u'0');
        if (magnitude > 1LL << 40)
            magnitude = 1LL << 40;
    }
    value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    const Glimtak::Tokens tokens = Glimtak::SplitCommandLineRules(text);
    if (tokens.empty())
        Fail("no program token");
    std::u16string again = u"p";
    for (std::size_t i = 1; i < tokens.size(); ++i)
        again += u" " + Quote(tokens[i]);
    const Glimtak::Tokens split = Glimtak::SplitCommandLineRules(again);
    if (split.size() != tokens.size())
        Fail("quoted tokens split into another count");
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (split[i] != tokens[i])
            Fail("a quoted token came back changed");
    }

    // Option names taken from the tokens themselves, so that matches happen.
    for (std::size_t i = 0; i < tokens.size() && i < 8; ++i) {
        const std::u16string& name = tokens[i];
        const int found = Glimtak::FindOption(tokens, name);
        if (found != ReferenceFind(tokens, name))
            Fail("FindOption disagrees");
        const std::u16string value = Glimtak::OptionValue(tokens, name);
        const std::u16string expected =
            found >= 0 && static_cast<std::size_t>(found) + 1 < tokens.size()
                ? tokens[static_cast<std::size_t>(found) + 1]
                : std::u16string();
        if (value != expected)
            Fail("OptionValue disagrees");
        long long reference = 0;
        const bool parsed = ReferenceParse(name, reference);
        const auto number = Glimtak::ParseLeadingInt(name);
        if (parsed != number.has_value() || (parsed && *number != reference))
            Fail("ParseLeadingInt disagrees");
        if (Glimtak::ParseIntOr(name, -77) != (parsed ? static_cast<int>(reference) : -77))
            Fail("ParseIntOr disagrees");
    }
    return 0;
}
