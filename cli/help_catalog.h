#pragma once
// The suite's help catalogue: one row per tool with its manual and its command list.
// Portable: texts are UTF-16 in char16_t so both builds mean the same.

namespace Glimtak {

struct HelpCommand {
    const char16_t* name;
    const char16_t* arguments;  // template with "{1}", "{2}" placeholders
    const char16_t* description;
    int parameterCount;
};

struct HelpEntry {
    const char16_t* exeName;
    const char16_t* displayName;
    const char16_t* category;
    const char16_t* summary;
    const char16_t* manual;  // lines ended by a line feed
    const HelpCommand* commands;
    int commandCount;
};

struct HelpCatalog {
    const HelpEntry* entries;
    int count;
};

// The read-only table, built once on first use.
const HelpCatalog& GetHelpCatalog();

// The name this program looks itself up by; not the executable's actual file name.
inline constexpr char16_t kOwnHelpName[] = u"Glimtak.exe";

}  // namespace Glimtak
