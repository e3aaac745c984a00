// The region overlay on several monitors next to one screen, in the same run: how long the
// first frame takes (the frozen capture, then the window opened and painted) and what one pointer
// move costs, over the whole virtual screen of the display's monitors, then with the display laid
// out as one 1920x1080 screen (and back). Run it on a display with several monitors:
// tests/multimon/run-multimon-tests.sh starts one and says how to lay it out anew. Without
// that, the second figures are of the primary monitor alone.
//
//   bench_overlay_monitors [--quick]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    std::printf("%-34s %-40s median %8.3f ms   p95 %8.3f ms   (%zu runs)\n", layout, what, median,
                p95, values.size());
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

// Lays the display out anew with its script and waits until Wine reports that many monitors.
bool SetLayout(const char* monitors, int count) {
    const char* script = std::getenv("GLIMTAK_MULTIMON_SCRIPT");
    if (script == nullptr)
        return false;
    std::string command = std::string("Z:\\bin\\bash ") + script + " layout " + monitors;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    for (int i = 0; i < 600; ++i) {
        if (GetSystemMetrics(SM_CMONITORS) == count)
            return true;
        Sleep(50);
        Pump();
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int opens = quick ? 1 : 20;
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
    bool ok = MeasureLayout(virtualLabel, virtualScreen, opens, moves);
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    const char* layout = std::getenv("GLIMTAK_MULTIMON_LAYOUT");
    if (layout != nullptr && SetLayout("1920x1080+0+0", 1)) {
        RECT single;
        GetVirtualScreenRect(&single);
        ok = ok && MeasureLayout("one screen (1920 x 1080)", single, opens, moves);
        if (!SetLayout(layout, monitors)) {
            std::fprintf(stderr, "the display's monitors did not come back\n");
            ok = false;
        }
    } else {
        ok = ok && MeasureLayout(primaryLabel, primary, opens, moves);
    }
    if (!ok)
        std::fprintf(stderr, "the overlay could not be measured\n");
    return ok ? 0 : 1;
}
