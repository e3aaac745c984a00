// What keeping the user's work costs: a capture kept in the session (full-size PNG and
// thumbnail, index written) and a kept capture brought back (decoded, preview written), at
// 1920 x 1080 and 3840 x 2160, on a detailed synthetic picture.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_figures.h"
#include "engine/capture_win.h"
#include "engine/engine_state.h"
#include "engine/run_ui_command.h"
#include "engine/session_store.h"

namespace {

using namespace Glimtak;

bool Run(const std::wstring& command) {
    std::wstring out(262144, L'\0');
    return RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size())) == 0;
}

// The kept capture on screen, as the "recent" reply names it.
std::wstring CurrentKeptId() {
    std::wstring out(262144, L'\0');
    RunUiCommand(L"--ui recent", out.data(), static_cast<int>(out.size()));
    const std::size_t at = out.find(L"\"current\":");
    if (at == std::wstring::npos)
        return L"0";
    const std::size_t start = at + 10;
    return out.substr(start, out.find_first_not_of(L"0123456789", start) - start);
}

bool UseSyntheticCapture(int width, int height) {
    const std::lock_guard guard(Engine().imageLock);
    PixelImage& image = CurrentImage();
    if (!image.Create(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.PixelAddress(0, y);
        for (int x = 0; x < width; ++x, row += 4) {
            row[0] = static_cast<std::uint8_t>(x * 7 + y);
            row[1] = static_cast<std::uint8_t>(y * 3);
            row[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            row[3] = 255;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int runs = quick ? 1 : 10;
    bool ok = Run(L"--ui state");
    const struct { int width, height; } sizes[] = {{1920, 1080}, {3840, 2160}};
    char label[96];
    for (const auto& size : sizes) {
        ok = ok && UseSyntheticCapture(size.width, size.height);
        std::snprintf(label, sizeof(label), "keep capture, %d x %d", size.width, size.height);
        ok = ok && Bench::Measure(label, runs, [] {
                 const std::lock_guard guard(Engine().imageLock);
                 KeepCaptureInSession(Engine());
                 return true;
             });
        // The kept capture just written, read back as the current one.
        std::snprintf(label, sizeof(label), "bring back, %d x %d", size.width, size.height);
        const std::wstring recall = L"--ui recall --id " + CurrentKeptId();
        ok = ok && Bench::Measure(label, runs, [&] { return Run(recall); });
    }
    if (!ok)
        std::fprintf(stderr, "session benchmark failed\n");
    return ok ? 0 : 1;
}
