// What answering the page's media requests costs on the user-interface thread: a preview-sized
// PNG, an 8 MiB file read whole, a 4 MiB range of a larger file, and a 64 MiB file, which is only
// opened as a stream (its bytes are read by the browser later). Prints the times, and the
// process's peak memory after each, which must stay flat for the streamed file.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "common/executable_path_win.h"
#include "common/scoped_win.h"
#include "host/bridge/media_server_win.h"

namespace {

bool WriteSized(const std::wstring& path, std::size_t size) {
    Glimtak::ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 31);
    for (std::size_t done = 0; done < size;) {
        const DWORD part = static_cast<DWORD>(std::min(chunk.size(), size - done));
        DWORD written = 0;
        if (!WriteFile(file.Get(), chunk.data(), part, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace WebView2ToolHost;
    const bool quick = Glimtak::Bench::QuickMode(argc, argv);
    const std::wstring folder = Glimtak::ExecutableFolder() + L"media_bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    struct Case {
        const char* label;
        const wchar_t* name;
        std::size_t size;
        const wchar_t* range;
        int status;
    };
    const Case cases[] = {
        {"preview.png 600 KiB, whole", L"preview.png", 600 * 1024, L"", 200},
        {"8 MiB file, whole in memory", L"eight.bin", 8388608, L"", 200},
        {"4 MiB range of 64 MiB", L"big.mp4", 64u << 20, L"bytes=1000000-", 206},
        {"64 MiB file, stream opened", L"big.mp4", 64u << 20, L"", 200},
    };
    HostApp app;
    app.keyToFolder[L"1"] = folder;
    bool ok = true;
    for (const Case& c : cases) {
        const std::wstring path = folder + L"\\" + c.name;
        if (!WriteSized(path, c.size))
            return 1;
        const std::wstring uri = std::wstring(L"https://media.local/1/") + c.name;
        ok = Glimtak::Bench::Measure(c.label, quick ? 2 : 30,
                                     [&] {
                                         const MediaResponse answer =
                                             AnswerMediaRequest(app, uri, c.range);
                                         return answer.status == c.status;
                                     }) &&
             ok;
        std::printf("%-40s peak working set %.1f MiB\n", "", PeakMegabytes());
    }
    return ok ? 0 : 1;
}
