#pragma once
// The help mode's text rules: which arguments select it, which are help switches, how a tool
// finds its own catalogue row, and the CR LF line ends of the printed manual. Portable.

#include <string>
#include <string_view>
#include <vector>

#include "cli/help_catalog.h"

namespace Glimtak {

// A first argument beginning with "-" or "/" selects the help mode, except "--gui" in any case.
bool SelectsHelpMode(std::u16string_view firstArgument);

// "-h", "--help", "/?", "/HELP", "-?", "--H": any leading run of "-" and "/", then exactly "?",
// "help" or "h" ignoring ASCII case.
bool IsHelpSwitch(std::u16string_view argument);

// True when any argument after the program name (arguments[0]) is a help switch.
bool AnyHelpSwitch(const std::vector<std::u16string>& arguments);

// ASCII-case-insensitive equality that also lets one name end where the other continues with
// "." and "e" or "E", so "Glimtak" equals "Glimtak.exe".
bool HelpNamesEqual(std::u16string_view left, std::u16string_view right);

// The first row whose display name, or failing that executable name, equals the name after
// its last "\" or "/"; null when there is none.
const HelpEntry* FindHelpEntry(const HelpCatalog& catalog, std::u16string_view programName);

// A carriage return before every line feed that lacks one.
std::u16string WithCarriageReturns(std::u16string_view text);

}  // namespace Glimtak
