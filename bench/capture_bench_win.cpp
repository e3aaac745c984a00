// A full-screen capture with its preview, step by step, the way the engine did it before and
// does it now, in one run on this display:
//   before: a fresh screen-sized buffer per capture, the preview PNG through WIC;
//   now:    a spare buffer from the pool, the preview PNG through our writer.
// Then the engine's own "capture" command from call to reply (now only).
//
//   bench_capture [--quick]

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/preview_size.h"
#include "engine/run_ui_command.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image.h"
#include "imaging/pixel_image_pool.h"
#include "imaging/screen_capture.h"

namespace {

using namespace Glimtak;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Steps {
    std::vector<double> buffer, blit, downscale, encode, total;
};

// The preview as the engine makes it: a halftone stretch into a small image.
bool Downscale(const PixelImage& current, PixelImage& preview) {
    const PreviewSize size = ComputePreviewSize(current.width, current.height);
    if (!preview.Create(size.width, size.height))
        return false;
    SetStretchBltMode(preview.dc, HALFTONE);
    SetBrushOrgEx(preview.dc, 0, 0, nullptr);
    StretchBlt(preview.dc, 0, 0, size.width, size.height, current.dc, 0, 0, current.width,
               current.height, SRCCOPY);
    GdiFlush();
    preview.MakeOpaque();
    return true;
}

bool RunOnce(bool now, const std::string& previewPath, PixelImage& current, Steps& steps) {
    RECT screen;
    GetVirtualScreenRect(&screen);
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    char message[512] = "";
    const Clock::time_point start = Clock::now();
    PixelImage local;
    if (now) {
        if (!FullSizeImages().Take(width, height, local))
            return false;
    } else if (!local.Create(width, height)) {
        return false;
    }
    // The first touch of a fresh buffer's pages is part of its cost: the capture writes them all.
    local.MakeOpaque();
    steps.buffer.push_back(Since(start));

    Clock::time_point step = Clock::now();
    if (!CaptureScreenRect(screen, &local, {message, sizeof(message)}))
        return false;
    steps.blit.push_back(Since(step));
    if (now)
        FullSizeImages().Give(current);
    current = std::move(local);

    step = Clock::now();
    PixelImage preview;
    if (!Downscale(current, preview))
        return false;
    steps.downscale.push_back(Since(step));

    step = Clock::now();
    const bool written =
        now ? EncodePreviewPng(preview, previewPath.c_str(), {message, sizeof(message)})
            : EncodeImageFileWith(ImageWriter::Wic, preview, previewPath.c_str(), 0, 100,
                                  {message, sizeof(message)});
    if (!written)
        return false;
    steps.encode.push_back(Since(step));
    steps.total.push_back(Since(start));
    return true;
}

void Print(const char* way, const Steps& steps) {
    const double total = Median(steps.total);
    const struct {
        const char* name;
        const std::vector<double>* values;
    } parts[] = {{"buffer", &steps.buffer},
                 {"screen blit", &steps.blit},
                 {"preview downscale", &steps.downscale},
                 {"preview PNG", &steps.encode}};
    std::printf("%-8s total median %8.1f ms  =", way, total);
    for (const auto& part : parts) {
        const double median = Median(*part.values);
        std::printf("  %s %.1f (%.0f%%)", part.name, median, 100.0 * median / total);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int runs = quick ? 2 : 15;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RECT screen;
    GetVirtualScreenRect(&screen);
    std::printf("virtual screen %ld x %ld, %d captures each way, alternating\n",
                screen.right - screen.left, screen.bottom - screen.top, runs);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string previewPath = Utf16ToUtf8(FromWide(std::wstring(temp))) +
                                    "glimtak_capture_bench_" +
                                    std::to_string(GetCurrentProcessId()) + ".png";

    Steps before;
    Steps now;
    PixelImage beforeCurrent;
    PixelImage nowCurrent;
    bool ok = true;
    // Alternating keeps both ways under the same load; the first round only warms up.
    Steps warmUp;
    for (int i = 0; i <= runs && ok; ++i) {
        beforeCurrent.Release();  // before: each capture freed the old buffer and made a new one
        ok = RunOnce(false, previewPath, beforeCurrent, i == 0 ? warmUp : before) &&
             RunOnce(true, previewPath, nowCurrent, i == 0 ? warmUp : now);
    }
    if (!ok) {
        std::fprintf(stderr, "capture failed\n");
        return 1;
    }
    Print("before", before);
    Print("now", now);
    std::printf("now / before: %.2f\n", Median(now.total) / Median(before.total));

    // The engine's command, from the call to the reply: capture, preview and state payload.
    std::wstring out(262144, L'\0');
    const auto run = [&out](const wchar_t* command) {
        return RunUiCommand(command, out.data(), static_cast<int>(out.size())) == 0;
    };
    ok = run(L"--ui settings --delay 0 --cursor 0") &&
         Bench::Measure("engine \"capture --mode 0\", call to reply", runs,
                        [&] { return run(L"--ui capture --mode 0 --delay 0"); });
    run(L"--ui clear");
    DeleteFileW(ToWide(Utf8ToUtf16(previewPath)).c_str());
    return ok ? 0 : 1;
}
