// Capture of the whole virtual screen into a pixel image.

#include <cstdio>

#include "bench/bench_figures.h"
#include "imaging/pixel_image.h"
#include "imaging/screen_capture.h"

int main(int argc, char** argv) {
    using namespace Glimtak;
    const int runs = Bench::QuickMode(argc, argv) ? 3 : 100;
    RECT screen;
    GetVirtualScreenRect(&screen);
    std::printf("virtual screen %ld x %ld\n", screen.right - screen.left,
                screen.bottom - screen.top);
    PixelImage image;
    char message[512];
    const bool ok = Bench::Measure("CaptureVirtualScreen", runs, [&] {
        return CaptureVirtualScreen(&image, {message, sizeof(message)});
    });
    if (!ok)
        std::fprintf(stderr, "capture failed: %s\n", message);
    return ok ? 0 : 1;
}
