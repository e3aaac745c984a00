// Developer console: runs command texts through the engine in order, printing one UTF-8 reply
// per line, and exits with the last command's exit code. The texts are the arguments, or, with
// the single argument "--stdin", the lines of standard input (UTF-8, LF or CR LF; empty lines are
// skipped), which have no length limit of the command line.

#include <windows.h>

#include <string>
#include <string_view>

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

int RunOne(std::u16string_view text, std::u16string& reply) {
    reply.assign(kReplyCapacity, u'\0');
    // With its length, so that a NUL inside a line is refused instead of dropping the rest.
    const int code = Glimtak::RunUiCommandText(text, reply.data(), kReplyCapacity);
    WriteLine(Glimtak::Utf16ToUtf8(reply.c_str()));
    return code;
}

std::string ReadStandardInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string all;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(input, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        all.append(chunk, got);
    return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::u16string reply;
    int code = 0;
    if (argc == 2 && std::wstring_view(argv[1]) == L"--stdin") {
        const std::string all = ReadStandardInput();
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string_view line(all.data() + start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!line.empty())
                code = RunOne(Glimtak::Utf8ToUtf16(line), reply);
            start = end + 1;
        }
        return code;
    }
    for (int i = 1; i < argc; ++i)
        code = RunOne(Glimtak::FromWide(argv[i]), reply);
    return code;
}
