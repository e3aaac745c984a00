// The stand-in's text rules on arbitrary bytes: request filter wildcards against a reference
// matcher, virtual-host paths and the folder check that guards them, header blocks, Base64.
// Byte 0 says how many of the following bytes are the pattern (or the URL); the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/webview2_standin/standin_text.h"

namespace {

// Aborting is what makes libFuzzer treat the input as a finding, so a broken property has to end
// here and not in a return value.
void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Folds only A to Z and leaves other bytes alone, so the result does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Table matching: match[i][j] says whether pattern[i..] matches text[j..].
bool ReferenceMatch(std::string_view pattern, std::string_view text) {
    // One row and one column more than the lengths, so that the empty rest of either side has a
    // cell of its own.
    std::vector<std::vector<char>> match(pattern.size() + 1, std::vector<char>(text.size() + 1, 0));
    match[pattern.size()][text.size()] = 1;
    // Filled from the ends backwards, because a cell reads the row below it and, for a star, the
    // cell to its right.
    for (std::size_t i = pattern.size(); i-- > 0;) {
        for (std::size_t j = text.size() + 1; j-- > 0;) {
            // A star either stands for nothing (the row below) or swallows one more character (the
            // cell to the right). For "a*" on "abc", the star's row is true at each position, so
            // the "a" cell at 0,0 becomes true.
            if (pattern[i] == '*')
                match[i][j] = match[i + 1][j] || (j < text.size() && match[i][j + 1]);
            else if (j < text.size() && (pattern[i] == '?' || Lower(pattern[i]) == Lower(text[j])))
                match[i][j] = match[i + 1][j + 1];
        }
    }
    return match[0][0] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace WebView2Standin;
    if (size == 0)
        return 0;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    // Clamped to what is there, so a large first byte makes everything the head and leaves the
    // rest empty.
    const std::size_t cut = data[0] < all.size() ? data[0] : all.size();
    const std::string_view head = all.substr(0, cut);
    const std::string_view rest = all.substr(cut);

    // Patterns and texts are kept short: the reference table is quadratic.
    if (head.size() <= 64 && rest.size() <= 256 &&
        WildcardMatch(head, rest) != ReferenceMatch(head, rest))
        Fail("WildcardMatch disagrees with the reference matcher");

    std::string bytes;
    if (!DecodeBase64(EncodeBase64(all), bytes) || bytes != all)
        Fail("Base64 does not round-trip");
    // Arbitrary text may happen to decode. Only the decoded bytes are compared after another
    // round, not the text itself.
    if (DecodeBase64(all, bytes)) {
        std::string again;
        if (!DecodeBase64(EncodeBase64(bytes), again) || again != bytes)
            Fail("decoded Base64 does not round-trip");
    }

    std::string path;
    const std::string url = "https://app.local/" + std::string(rest);
    // The host is given in another case than in the URL, so this also demands that host names
    // compare without regard to case.
    if (!VirtualHostPath(url, "App.Local", path))
        Fail("a URL under the virtual host was not read");
    if (VirtualHostPath(head, "app.local", path)) {
        std::string lowered;
        for (const char c : head.substr(0, 18))
            lowered.push_back(Lower(c));
        if (lowered != "https://app.local/")
            Fail("a path was read from a URL under another host");
    }
    if (IsSafeRelativePath(path)) {
        if (path.empty() || path.find(':') != std::string::npos ||
            path.find('\0') != std::string::npos)
            Fail("an unsafe character passed the folder check");
        // Walks the segments between slashes of either kind. "a/../b" gives 0 to 1, then 2 to 4,
        // which is the ".." that must not pass. A last segment ends at the path's size, so the
        // next start lies past it and ends the loop.
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = path.size();
            if (path.compare(start, end - start, "..") == 0 && end - start == 2)
                Fail("a \"..\" segment passed the folder check");
            start = end + 1;
        }
    }

    for (const auto& [name, value] : ParseHeaderBlock(all)) {
        // The empty test comes first because front() and back() need at least one character.
        if (name.empty() || name.find_first_of("\n:") != std::string::npos || name.front() == ' ' ||
            name.front() == '\t' || name.back() == ' ' || name.back() == '\t' ||
            name.back() == '\r')
            Fail("a header name is empty, untrimmed or holds a line break or colon");
        if (value.find('\n') != std::string::npos ||
            (!value.empty() && (value.back() == '\r' || value.front() == ' ')))
            Fail("a header value holds a line break or is untrimmed");
    }
    if (ContentTypeForPath(all).empty())
        Fail("no content type");
    return 0;
}
