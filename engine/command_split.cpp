#include "engine/command_split.h"

namespace Glimtak {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

Tokens SplitCommandLineRules(std::u16string_view text) {
    Tokens tokens;
    std::size_t pos = 0;

    // Token 0, the program name: quotes delimit it and backslashes are literal.
    std::u16string program;
    if (pos < text.size() && text[pos] == u'"') {
        ++pos;
        while (pos < text.size() && text[pos] != u'"')
            program.push_back(text[pos++]);
        if (pos < text.size())
            ++pos;
    } else {
        while (pos < text.size() && !IsBlank(text[pos]))
            program.push_back(text[pos++]);
    }
    tokens.push_back(std::move(program));
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos >= text.size())
        return tokens;

    std::u16string current;
    int quoteCount = 0;  // inside a quoted run while non-zero
    std::size_t backslashes = 0;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (IsBlank(c) && quoteCount == 0) {
            tokens.push_back(std::move(current));
            current.clear();
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
            backslashes = 0;
            if (pos >= text.size())
                return tokens;
            continue;
        }
        if (c == u'\\') {
            current.push_back(c);
            ++backslashes;
            ++pos;
            continue;
        }
        if (c == u'"') {
            // 2n backslashes: n of them and a delimiting quote; 2n+1: n and a literal quote.
            current.resize(current.size() - backslashes / 2);
            if (backslashes % 2 == 0) {
                ++quoteCount;
            } else {
                current.back() = u'"';
            }
            backslashes = 0;
            ++pos;
            // Inside a quoted run, every third consecutive quote is a literal one.
            while (pos < text.size() && text[pos] == u'"') {
                if (++quoteCount == 3) {
                    current.push_back(u'"');
                    quoteCount = 0;
                }
                ++pos;
            }
            if (quoteCount == 2)
                quoteCount = 0;
            continue;
        }
        current.push_back(c);
        backslashes = 0;
        ++pos;
    }
    tokens.push_back(std::move(current));
    return tokens;
}

}  // namespace Glimtak
