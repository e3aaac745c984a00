#include "cli/help_mode.h"

#include <windows.h>

#include <string>

#include "cli/command_line_win.h"
#include "cli/help_catalog.h"
#include "cli/help_rules.h"
#include "common/wide_text_win.h"

namespace Glimtak {
namespace {

bool IsUsableHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool IsRedirected(HANDLE handle) {
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Our own output when it is a console or redirected; else the console of whoever started us
// (a window program gets none of its own).
HANDLE ChooseOutput() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (IsUsableHandle(output) && (IsConsole(output) || IsRedirected(output)))
        return output;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (IsUsableHandle(output))
            return output;
    }
    return nullptr;
}

bool WriteToConsole(HANDLE console, const std::wstring& text) {
    DWORD written = 0;
    return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) != 0;
}

// UTF-8 without a byte-order mark; false only when the text cannot be converted.
bool WriteUtf8(HANDLE output, const std::wstring& text) {
    const int textUnits = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), textUnits, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), textUnits, utf8.data(), bytes, nullptr,
                            nullptr) != bytes)
        return false;
    DWORD written = 0;
    // Nothing useful can be told about a failed write to a redirected output.
    WriteFile(output, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    return true;
}

}  // namespace

bool HasHelpSwitch() {
    const auto arguments = ProcessArguments();
    return arguments && AnyHelpSwitch(*arguments);
}

int RunHelpMode() {
    if (!HasHelpSwitch())
        return 2;
    const HelpEntry* entry = FindHelpEntry(GetHelpCatalog(), kOwnHelpName);
    if (entry == nullptr)
        return 2;
    if (entry->manual == nullptr || entry->manual[0] == 0)
        return 0;
    const std::wstring text = ToWide(WithCarriageReturns(entry->manual));

    if (HANDLE output = ChooseOutput()) {
        if (IsConsole(output)) {
            if (WriteToConsole(output, text))
                return 0;
        } else if (WriteUtf8(output, text)) {
            return 0;
        }
    }
    MessageBoxW(nullptr, text.c_str(), L"命令行帮助", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace Glimtak
