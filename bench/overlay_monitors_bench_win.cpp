// The region overlay on several monitors next to one screen, in the same run: how long the
// first frame takes (the frozen capture, then the window opened and painted) and what one pointer
// move costs, over the whole virtual screen and over the primary monitor alone. Run it on a
// display with several monitors (tests/multimon/run-multimon-tests.sh starts one).
//
//   bench_overlay_monitors [--quick]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_figures.h"
#include "imaging/pixel_image.h"
#include "imaging/region_overlay.h"
#include "imaging/screen_capture.h"

namespace {

using namespace Glimtak;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Report(const char* layout, const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    const double p95 = values[std::min(values.size() - 1, (values.size() * 95 + 99) / 100 - 1)];
    std::printf("%-34s %-40s median %8.3f ms   p95 %8.3f ms   (%zu runs)\n", layout, what,
                median, p95, values.size());
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool MeasureLayout(const char* layout, const RECT& screenRect, int opens, int moves) {
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    std::vector<double> captures;
    std::vector<double> firstFrames;
    PixelImage frozen;
    for (int i = 0; i < opens; ++i) {
        const Clock::time_point start = Clock::now();
        if (!CaptureScreenRect(screenRect, &frozen, {nullptr, 0}))
            return false;
        const Clock::time_point captured = Clock::now();
        RegionOverlay overlay;
        if (!OpenRegionOverlay(overlay, nullptr, frozen, screenRect))
            return false;
        UpdateWindow(overlay.window);
        GdiFlush();
        const Clock::time_point shown = Clock::now();
        captures.push_back(Milliseconds(start, captured));
        firstFrames.push_back(Milliseconds(captured, shown));
        CloseRegionOverlay(overlay);
        Pump();
    }
    Report(layout, "frozen capture", captures);
    Report(layout, "overlay opened, first frame painted", firstFrames);

    for (const bool dragging : {false, true}) {
        RegionOverlay overlay;
        if (!OpenRegionOverlay(overlay, nullptr, frozen, screenRect))
            return false;
        Pump();
        UpdateWindow(overlay.window);
        POINT at = {width / 4, height / 4};
        if (dragging)
            SendMessageW(overlay.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        std::vector<double> costs;
        for (int i = 0; i < moves; ++i) {
            // A hand's pace: a few pixels per event, down and to the right.
            at.x = width / 4 + (i * 3) % (width / 2);
            at.y = height / 4 + (i * 2) % (height / 2);
            const Clock::time_point start = Clock::now();
            SendMessageW(overlay.window, WM_MOUSEMOVE, dragging ? MK_LBUTTON : 0,
                         MAKELPARAM(at.x, at.y));
            UpdateWindow(overlay.window);
            GdiFlush();
            costs.push_back(Milliseconds(start, Clock::now()));
        }
        Report(layout, dragging ? "one move while dragging" : "one move while hovering", costs);
        CloseRegionOverlay(overlay);
        Pump();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int opens = quick ? 2 : 20;
    const int moves = quick ? 5 : 300;
    RECT virtualScreen;
    GetVirtualScreenRect(&virtualScreen);
    const RECT primary = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::printf("%d monitors\n", GetSystemMetrics(SM_CMONITORS));
    char virtualLabel[64];
    char primaryLabel[64];
    std::snprintf(virtualLabel, sizeof(virtualLabel), "all monitors (%ld x %ld)",
                  virtualScreen.right - virtualScreen.left,
                  virtualScreen.bottom - virtualScreen.top);
    std::snprintf(primaryLabel, sizeof(primaryLabel), "primary alone (%ld x %ld)", primary.right,
                  primary.bottom);
    const bool ok = MeasureLayout(virtualLabel, virtualScreen, opens, moves) &&
                    MeasureLayout(primaryLabel, primary, opens, moves);
    if (!ok)
        std::fprintf(stderr, "the overlay could not be measured\n");
    return ok ? 0 : 1;
}
