// The capture job's heavy steps through the engine: a full-screen capture with its preview
// written, a save with ten shapes in each format, and a full-frame mosaic.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_figures.h"
#include "engine/capture_win.h"
#include "engine/engine_state.h"
#include "engine/run_ui_command.h"
#include "imaging/annotation_pixels.h"

namespace {

using namespace Glimtak;

// Succeeds only when the command returns 0; the reply text is dropped. The buffer is allocated and
// filled with zeros on every call, so that cost is part of each timed run.
bool Run(const std::wstring& command) {
    std::wstring out(262144, L'\0');
    return RunUiCommand(command.c_str(), out.data(), static_cast<int>(out.size())) == 0;
}

// Fills the engine's current capture with a detailed picture of the given size.
bool UseSyntheticCapture(int width, int height) {
    // The lock covers both the sizing and the filling of the shared image, and is released on
    // return, before main sends a save command.
    const std::lock_guard guard(Engine().imageLock);
    PixelImage& image = CurrentImage();
    if (!image.Create(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.PixelAddress(0, y);
        for (int x = 0; x < width; ++x, row += 4) {
            // The cast keeps the low byte: at x = 40, y = 0 the sum 280 is stored as 24. A step of
            // 7 per column leaves no flat runs along a row.
            row[0] = static_cast<std::uint8_t>(x * 7 + y);
            row[1] = static_cast<std::uint8_t>(y * 3);
            row[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            row[3] = 255;
        }
    }
    return true;
}

// Ten shapes of every kind, spread over a 1400 × 788 preview grid, as one "--shapes" value.
constexpr wchar_t kTenShapes[] =
    L"MCwxMCwxMCw2MDAsNDAwLDE2NzI4MTI4LDQsOzAsNzAwLDEwMCwxMzAwLDcwMCwyNTUsOCw7MSwxMDAsNzAwLDkw"
    L"MCwxMDAsMTY3MjgxMjgsNiw7MSwxMjAwLDUwLDIwMCw3NTAsNjUyODAsMyw7MywyMDAsMjAwLDcwMCw2MDAsMCwx"
    L"Miw7MywxMDAwLDEwMCwxMzgwLDQwMCwwLDUsOzQsNTAsNTAsMTM1MCw3MzAsMTY3NjgwMDAsMSw7NCw0MDAsMzAw"
    L"LDkwMCw1MDAsNjU1MzUsMSw7MiwxMDAsMTAwLDAsMCwwLDEsNXFDSDVyT29JRTV2ZEdVPTsyLDgwMCw2MDAsMCww"
    L"LDE2NzExNjgwLDEsVTJodmRDQXhNZz09";

// Saves pile up under unique names; each run starts from an empty folder.
void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The pattern also finds ".", ".." and subfolders; DeleteFileW fails on directories and
        // its result is ignored, so only files go.
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int runs = quick ? 2 : 20;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"glimtak-bench";
    EmptyFolder(folder);
    bool ok = Run(L"--ui settings --delay 0 --cursor 0");

    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    char label[96];
    std::snprintf(label, sizeof(label), "capture + preview, %d x %d", width, height);
    // This comes before the saves because UseSyntheticCapture overwrites the current capture. The
    // steps are joined by "ok &&", so after one failure the later measurements are skipped and the
    // exit code is 1.
    ok = ok && Bench::Measure(label, runs, [] { return Run(L"--ui capture --mode 0 --delay 0"); });

    const struct { int width, height; } sizes[] = {{1920, 1080}, {3840, 2160}};
    const struct {
        const wchar_t* option;
        const char* name;
    } formats[] = {{L"0", "PNG"}, {L"1", "JPEG"}, {L"2", "BMP"}};
    for (const auto& size : sizes) {
        ok = ok && UseSyntheticCapture(size.width, size.height);
        for (const auto& format : formats) {
            std::snprintf(label, sizeof(label), "save 10 shapes %s, %d x %d", format.name,
                          size.width, size.height);
            // The folder is quoted because a temporary path may hold spaces; the shapes value has
            // none.
            const std::wstring command = std::wstring(L"--ui save --template bench --format ") +
                                         format.option + L" --dir \"" + folder + L"\" --shapes " +
                                         kTenShapes;
            // Measure's warm-up comes on top, so each format is saved 11 times per size, or twice
            // in quick mode.
            ok = ok && Bench::Measure(label, quick ? 1 : 10, [&] { return Run(command); });
        }
    }

    PixelImage frame;
    ok = ok && frame.Create(3840, 2160);
    const BgraPixels pixels{frame.bits, frame.width, frame.height, frame.stride};
    // The same frame is used each time, so from the second call on the mosaic works on its own
    // output. It gives no result to check, hence the fixed true.
    ok = ok && Bench::Measure("mosaic full frame, 3840 x 2160, cell 10", runs, [&] {
             ApplyMosaic(pixels, {0, 0, 3840, 2160}, 10);
             return true;
         });
    if (!ok)
        std::fprintf(stderr, "capture job benchmark failed\n");
    return ok ? 0 : 1;
}
