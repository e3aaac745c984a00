// What one pointer move costs the region overlay on this display: the move itself (finding the
// window under the pointer, working out what changed) and the paint with its copy to the window,
// measured on a real overlay window. Both ways in one run: repainting only the changed areas
// (today) and repainting the whole screen on every move (before).
//
//   bench_overlay_paint [--quick]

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

void Report(const char* label, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    const double p95 = values[std::min(values.size() - 1, (values.size() * 95 + 99) / 100 - 1)];
    std::printf("%-70s median %7.3f ms   p95 %7.3f ms   (%zu moves)\n", label, median, p95,
                values.size());
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    const int moves = quick ? 5 : 300;
    RECT screenRect;
    GetVirtualScreenRect(&screenRect);
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    std::printf("virtual screen %d x %d\n", width, height);
    PixelImage frozen;
    if (!frozen.Create(width, height))
        return 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frozen.PixelAddress(0, y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7) ^ (y * 13));
    }

    bool ok = true;
    // Hovering, dragging out a selection, and moving a selection left on the overlay to adjust.
    for (const int gesture : {0, 1, 2}) {
        const bool dragging = gesture == 1;
        const bool moving = gesture == 2;
        for (const bool everything : {true, false}) {
            RegionOverlay overlay;
            if (!OpenRegionOverlay(overlay, nullptr, frozen, screenRect)) {
                std::fprintf(stderr, "the overlay window could not be opened\n");
                return 1;
            }
            overlay.repaintEverything = everything;
            Pump();
            UpdateWindow(overlay.window);
            POINT at = {width / 4, height / 4};
            if (dragging) {
                SendMessageW(overlay.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            }
            if (moving) {
                // A selection over a quarter of the screen, then grabbed in its middle.
                SendMessageW(overlay.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                SendMessageW(overlay.window, WM_MOUSEMOVE, MK_LBUTTON,
                             MAKELPARAM(width / 2, height / 2));
                SendMessageW(overlay.window, WM_LBUTTONUP, 0, MAKELPARAM(width / 2, height / 2));
                SendMessageW(overlay.window, WM_LBUTTONDOWN, MK_LBUTTON,
                             MAKELPARAM(width * 3 / 8, height * 3 / 8));
                Pump();
                UpdateWindow(overlay.window);
            }
            std::vector<double> paints;
            std::vector<double> wholeMoves;
            for (int i = 0; i < moves; ++i) {
                // A hand's pace: a few pixels per event, down and to the right.
                at.x = width / 4 + (i * 3) % (width / 2);
                at.y = height / 4 + (i * 2) % (height / 2);
                const Clock::time_point start = Clock::now();
                SendMessageW(overlay.window, WM_MOUSEMOVE, dragging || moving ? MK_LBUTTON : 0,
                             MAKELPARAM(at.x, at.y));
                const Clock::time_point moved = Clock::now();
                UpdateWindow(overlay.window);  // WM_PAINT now: the paint and the window blit
                GdiFlush();
                const Clock::time_point painted = Clock::now();
                paints.push_back(Milliseconds(moved, painted));
                wholeMoves.push_back(Milliseconds(start, painted));
            }
            char label[128];
            const char* way = everything ? "whole screen (before)" : "changed areas";
            const char* kind = moving ? "moving a selection" : dragging ? "dragging" : "hovering";
            std::snprintf(label, sizeof(label), "%s, paint + window blit, %s", kind, way);
            Report(label, paints);
            std::snprintf(label, sizeof(label), "%s, whole move incl. hit test, %s", kind, way);
            Report(label, wholeMoves);
            CloseRegionOverlay(overlay);
            ok = ok && !paints.empty();
        }
    }
    return ok ? 0 : 1;
}
