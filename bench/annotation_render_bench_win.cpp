// Rendering a payload of 500 mixed shapes (every kind, the pen with long strokes, blur and mosaic
// over large areas) over a 3840 × 2160 picture, as a save or copy does: median and p95.
//
//   bench_annotation_render [--quick] [--runs N]

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_figures.h"
#include "imaging/annotation_render.h"
#include "tests/support/base64_text.h"

namespace {

using namespace Glimtak;

// count shapes cycling through the kinds (every kind but crop), or all of onlyKind.
std::string MixedShapes(int count, int width, int height, int onlyKind = -1) {
    // The seed starts afresh in each call, so the same arguments give the same payload and figures
    // from different runs can be compared.
    unsigned seed = 2026;
    const auto next = [&](int bound) {
        // Unsigned arithmetic wraps by rule, where a signed overflow would be undefined. The low
        // bits of such a generator repeat quickly, so eight are shifted out before the remainder
        // brings the value into 0 to bound - 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(bound));
    };
    std::string payload = "v2";
    for (int i = 0; i < count; ++i) {
        const int kind = onlyKind >= 0 ? onlyKind : i % 10;
        // Width must exceed 400 and height 300. Shapes then stay inside the picture: at 960 × 540,
        // x is at most 559 and w at most 399, so the right edge is at most 958.
        const int x = next(width - 400), y = next(height - 300);
        const int w = 40 + next(360), h = 30 + next(270);
        const int colour = next(1 << 24);
        const int stroke = kind == 9 ? 1 + next(20) : 1 + next(12);
        std::string record = std::to_string(kind) + "," + std::to_string(x) + "," +
                             std::to_string(y) + "," + std::to_string(x + w) + "," +
                             std::to_string(y + h) + "," + std::to_string(colour) + "," +
                             std::to_string(stroke) + ",";
        if (kind == 2)
            record += Testing::Base64("标注 Glimtak " + std::to_string(i)) + ",s=" +
                      std::to_string(16 + next(40)) + ",t=" + std::to_string(next(3));
        // The points run from left to right while y swings between the middle and the bottom of
        // the box. With h = 100, point 5 lies at y + 75, point 10 at y + 100 and point 15 at y +
        // 75 again.
        if (kind == 7) {
            record += ",p=";
            for (int point = 0; point < 200; ++point)
                record += (point ? ":" : "") + std::to_string(x + point * w / 200) + ":" +
                          std::to_string(y + h / 2 + (point % 20 < 10 ? point % 10 : 10 - point % 10) * h / 20);
        }
        if (kind == 8)
            record += ",s=" + std::to_string(16 + next(60));
        payload += ";" + record;
    }
    return payload;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    int runs = quick ? 1 : 15;
    // Stopping one short of the end keeps argv[i + 1] valid, so a last "--runs" without a number
    // is ignored. A count given here also replaces that of quick mode.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    const int width = quick ? 960 : 3840, height = quick ? 540 : 2160;
    PixelImage source;
    if (!source.Create(width, height))
        return 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = source.PixelAddress(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>(x ^ y);
            pixel[3] = 255;
        }
    const std::string payload = MixedShapes(500, width, height);
    PixelImage out;
    char message[128] = {};
    const bool ok = Bench::Measure("500 mixed shapes on the picture", runs, [&] {
        return RenderAnnotatedCopy(payload, source, &out, {message, sizeof message});
    });
    if (!ok) {
        std::fprintf(stderr, "render failed: %s\n", message);
        return 1;
    }
    std::printf("picture %d x %d, payload %zu bytes\n", width, height, payload.size());
    // Where the time goes: the 50 shapes of each kind in the mix, alone.
    static const char* const kKinds[] = {"rectangle", "arrow", "text", "mosaic", "highlight",
                                         "ellipse", "line", "pen (200 points)", "step", "blur"};
    for (int kind = 0; kind < 10; ++kind) {
        // Fifty is each kind's share of the 500. The names above must stay in the order of the
        // kind numbers, since one index picks both.
        const std::string only = MixedShapes(50, width, height, kind);
        const std::string label = std::string("50 of ") + kKinds[kind];
        if (!Bench::Measure(label.c_str(), runs, [&] {
                return RenderAnnotatedCopy(only, source, &out, {message, sizeof message});
            }))
            return 1;
    }
    // A payload with no records gives the base to hold the other figures against: the difference
    // is what the shapes add.
    if (!Bench::Measure("no shapes (copy and opaque)", runs, [&] {
            return RenderAnnotatedCopy("v2", source, &out, {message, sizeof message});
        }))
        return 1;
    return 0;
}
