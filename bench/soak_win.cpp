// Soak: N capture-and-save cycles through the engine in one process (500 unless "--cycles N";
// "--quick" runs 5), reporting files written, failures, and the process's memory and handle
// counts at the start, the middle and the end, so that growth over the cycles shows.
// Every save is checked on disk, then deleted, so the run needs no more than one file's room.

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/scoped_win.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/run_ui_command.h"

namespace {

struct Reply {
    int code = -1;
    std::string text;
};

Reply Run(const std::wstring& command) {
    std::wstring out(262144, L'\0');
    Reply reply;
    reply.code = Glimtak::RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size()));
    reply.text = Glimtak::Utf16ToUtf8(Glimtak::FromWide(out.c_str()));
    return reply;
}

// The "path" member of a save reply, unescaped.
std::string SavedPath(const std::string& json) {
    const std::string key = "\"path\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    std::string path;
    for (std::size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\')
            ++i;
        path += json[i];
    }
    return path;
}

// The slot a new kernel handle takes. Wine hands out the lowest free slot, so handles that leak
// push it up even where the handle count reads 0.
unsigned long NextHandleSlot() {
    const Glimtak::ScopedKernelHandle probe(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(probe.Get()) / 4);
}

void PrintCounts(const char* when, int cycle) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof(memory));
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    // Wine keeps no private, handle or GDI/USER counts (they read 0 there); the working set and
    // the committed (page file) size are real on both.
    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf(
        "%-6s after %4d cycles: working set %7.1f MiB  committed %7.1f MiB  private %7.1f "
        "MiB  handles %5lu  next handle slot %5lu  GDI objects %5lu  USER objects %5lu\n",
        when, cycle, static_cast<double>(memory.WorkingSetSize) / kMiB,
        static_cast<double>(memory.PagefileUsage) / kMiB,
        static_cast<double>(memory.PrivateUsage) / kMiB, static_cast<unsigned long>(handles),
        NextHandleSlot(),
        static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)),
        static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)));
    std::fflush(stdout);
}

// A rectangle, an arrow, a Chinese text, a mosaic and a highlight, in the preview's grid.
constexpr wchar_t kShapes[] =
    L"MCwxMCwxMCw2MDAsNDAwLDE2NzI4MTI4LDQsOzEsMTAwLDcwMCw5MDAsMTAwLDE2NzI4MTI4LDYsOzIsMTAwLDEwMCww"
    L"LDAsMCwxLDVxQ0g1ck9vSUU1dmRHVT07MywyMDAsMjAwLDcwMCw2MDAsMCwxMiw7NCw0MDAsMzAwLDkwMCw1MDAsNjU1"
    L"MzUsMSw=";

}  // namespace

int main(int argc, char** argv) {
    int cycles = 500;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            cycles = 5;
        else if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
    }
    if (cycles < 1) {
        std::fprintf(stderr, "usage: bench_soak [--cycles N | --quick]\n");
        return 64;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"glimtak-soak";
    CreateDirectoryW(folder.c_str(), nullptr);
    Run(L"--ui settings --delay 0 --cursor 0");

    int written = 0;
    int captureFailures = 0;
    int saveFailures = 0;
    std::string lastFailure;
    Run(L"--ui state");
    PrintCounts("start", 0);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const Reply capture = Run(L"--ui capture --mode 0 --delay 0");
        if (capture.code != 0) {
            ++captureFailures;
            lastFailure = capture.text;
            continue;
        }
        const wchar_t* format = cycle % 3 == 0 ? L"2" : (cycle % 3 == 1 ? L"0" : L"1");
        const Reply save = Run(std::wstring(L"--ui save --template soak_%n --format ") + format +
                               L" --dir \"" + folder + L"\" --shapes " + kShapes);
        const std::wstring path = Glimtak::ToWide(Glimtak::Utf8ToUtf16(SavedPath(save.text)));
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (save.code == 0 && !path.empty() &&
            GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
            (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)) {
            ++written;
            DeleteFileW(path.c_str());
        } else {
            ++saveFailures;
            lastFailure = save.text;
        }
        if (cycle == cycles / 2)
            PrintCounts("middle", cycle);
    }
    Run(L"--ui clear");
    PrintCounts("end", cycles);
    std::printf("cycles %d: files written %d, capture failures %d, save failures %d\n", cycles,
                written, captureFailures, saveFailures);
    if (!lastFailure.empty())
        std::printf("last failure: %s\n", lastFailure.c_str());
    RemoveDirectoryW(folder.c_str());
    return captureFailures + saveFailures == 0 ? 0 : 1;
}
