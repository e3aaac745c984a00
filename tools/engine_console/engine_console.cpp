// Developer console: runs each argument through the engine in order, printing one UTF-8 reply
// per line, and exits with the last command's exit code.

#include <windows.h>

#include <string>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"

namespace {

constexpr int kReplyCapacity = 262144;  // the host's run buffer

void WriteLine(const std::string& text) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring reply(kReplyCapacity, L'\0');
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        code = Glimtak::RunUiCommand(argv[i], reply.data(), kReplyCapacity);
        WriteLine(Glimtak::Utf16ToUtf8(Glimtak::FromWide(reply.c_str())));
    }
    return code;
}
