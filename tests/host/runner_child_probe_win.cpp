// A small command-line program for the runner's child-process tests. Its first argument picks
// what it does:
//   mixed <code>   writes text with an invalid UTF-8 byte to standard output, a line to standard
//                  error, and exits with <code>
//   big            writes 300000 bytes, more than a pipe holds, then exits with 0
//   sleep          sleeps 60 s (ended from outside by the tests), then exits with 0
//   orphan         starts "sleep" as its own child, which inherits its standard output, writes
//                  that child's process id and exits with 5 (the grandchild is ended by the test)

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Write(HANDLE handle, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (argc >= 3 && std::strcmp(argv[1], "mixed") == 0) {
        Write(out, "out:\xE6\x88\x91\xFF|\x07|");
        Write(err, "err\n");
        return std::atoi(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "big") == 0) {
        Write(out, std::string(300000, 'x'));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "orphan") == 0) {
        wchar_t self[MAX_PATH];
        if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
            return 8;
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &info))
            return 8;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        Write(out, "grandchild " + std::to_string(info.dwProcessId));
        return 5;
    }
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(60000);
        return 0;
    }
    return 9;
}
