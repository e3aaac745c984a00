// What one pointer move costs the region overlay: finding the window under the pointer and
// painting the whole frame into the back buffer, on 1920 x 1080 and 3840 x 2160 screens.

#include <cstdio>

#include "bench/bench_figures.h"
#include "imaging/pixel_image.h"
#include "imaging/region_overlay.h"

int main(int argc, char** argv) {
    using namespace Glimtak;
    const bool quick = Bench::QuickMode(argc, argv);
    struct Screen {
        const char* label;
        int width;
        int height;
        bool dragging;  // a selection is drawn instead of looking for the window under the pointer
    };
    const Screen screens[] = {{"pointer move, 1920 x 1080", 1920, 1080, false},
                              {"pointer move, 3840 x 2160", 3840, 2160, false},
                              {"pointer move dragging, 1920 x 1080", 1920, 1080, true},
                              {"pointer move dragging, 3840 x 2160", 3840, 2160, true}};
    bool ok = true;
    for (const Screen& screen : screens) {
        PixelImage frozen;
        if (!frozen.Create(screen.width, screen.height))
            return 1;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                *reinterpret_cast<std::uint32_t*>(frozen.PixelAddress(x, y)) =
                    0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
        RegionOverlay overlay;
        overlay.screen = &frozen;
        overlay.screenRect = {0, 0, screen.width, screen.height};
        if (!PrepareOverlayBuffers(overlay))
            return 1;
        const bool dragging = screen.dragging;
        overlay.dragging = dragging;
        overlay.selecting = dragging;
        overlay.selection = {100, 100, screen.width / 2, screen.height / 2};
        int step = 0;
        ok = Bench::Measure(screen.label, quick ? 3 : 60,
                            [&] {
                                step = (step + 37) % (screen.width - 10);
                                overlay.mouse = {step, (step * 3) % screen.height};
                                if (!dragging)
                                    UpdateHover(overlay, overlay.mouse);
                                PaintOverlayFrame(overlay);
                                return true;
                            }) &&
             ok;
        overlay.Release();
    }
    return ok ? 0 : 1;
}
