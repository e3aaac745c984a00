/*
 * Text rules behind the console help: a scan of the arguments for a help switch, a catalogue
 * lookup by program name, and line-end conversion for the manual. They keep no state. A found row
 * is a pointer into the catalogue's own table, so it lives as long as that table.
 */
#include "cli/help_rules.h"

#include <algorithm>

#include "common/ascii_text.h"

namespace Glimtak {
namespace {

bool IsExtensionTail(std::u16string_view tail) {
    return tail.size() >= 2 && tail[0] == u'.' && (tail[1] == u'e' || tail[1] == u'E');
}

std::u16string_view OrEmpty(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

bool SelectsHelpMode(std::u16string_view firstArgument) {
    if (firstArgument.empty() || (firstArgument[0] != u'-' && firstArgument[0] != u'/'))
        return false;
    return !EqualsIgnoringAsciiCase(firstArgument, u"--gui");
}

bool IsHelpSwitch(std::u16string_view argument) {
    if (argument.empty() || (argument[0] != u'-' && argument[0] != u'/'))
        return false;
    const std::size_t start = argument.find_first_not_of(u"-/");
    // An argument made up of just "-" and "/", such as "--", has no name left to compare.
    if (start == std::u16string_view::npos)
        return false;
    const std::u16string_view rest = argument.substr(start);
    return rest == u"?" || EqualsIgnoringAsciiCase(rest, u"help") ||
           EqualsIgnoringAsciiCase(rest, u"h");
}

bool AnyHelpSwitch(const std::vector<std::u16string>& arguments) {
    // On an empty vector begin() + 1 would step past end(), hence the offset 0.
    return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                       [](const std::u16string& argument) { return IsHelpSwitch(argument); });
}

bool HelpNamesEqual(std::u16string_view left, std::u16string_view right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (AsciiLower(left[i]) != AsciiLower(right[i]))
            return false;
    }
    if (left.size() == right.size())
        return true;
    // "Glimtak" and "Glimtak.exe" agree over 7 units, so the tail tested is ".exe".
    const std::u16string_view tail =
        left.size() > common ? left.substr(common) : right.substr(common);
    return IsExtensionTail(tail);
}

const HelpEntry* FindHelpEntry(const HelpCatalog& catalog, std::u16string_view programName) {
    const std::size_t slash = programName.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos)
        programName.remove_prefix(slash + 1);
    for (int i = 0; i < catalog.count; ++i) {
        const HelpEntry& entry = catalog.entries[i];
        if (HelpNamesEqual(OrEmpty(entry.displayName), programName) ||
            HelpNamesEqual(OrEmpty(entry.exeName), programName))
            return &entry;
    }
    return nullptr;
}

std::u16string WithCarriageReturns(std::u16string_view text) {
    std::u16string result;
    // Room for one added carriage return per 16 units; more of them just make the string grow.
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The previous input unit decides, so existing pairs are not doubled: "a\nb\r\n" becomes
        // "a\r\nb\r\n".
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result.push_back(u'\r');
        result.push_back(text[i]);
    }
    return result;
}

}  // namespace Glimtak
