// Writing the preview the page shows, which is the capture at its full size: the engine's own
// WritePreview (our PNG writer, temporary file moved over preview.png) on a 1920 x 1080 and a
// 3840 x 2160 screen-like picture, beside WIC's PNG encoder on the same pictures and the earlier
// 1400 x 900 scaled preview, for comparison. Prints median and p95 per case and the file sizes.
//
//   bench_preview [--quick] [--runs N]

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_figures.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "engine/capture_win.h"
#include "engine/preview_size.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image.h"

namespace {

using namespace Glimtak;

// Windows, panels, text-like lines and a photo-like area, as screens hold them.
void PaintScreenLike(PixelImage& image) {
    // Fixed seed for a xorshift generator, so each run paints the same picture and file sizes stay
    // comparable. The seed must not be zero, or the shifts and XORs would yield zero forever.
    unsigned noise = 2463534242u;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            // Advanced for each pixel, whether or not the noise is used, so changing the layout
            // below leaves the noise at a given position unchanged.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Tiles of 320 x 240 form diagonal bands, one tile in three being a flat panel: at x =
            // 640, y = 240 the sum is 2 + 1 = 3, so that tile is one.
            const bool panel = (x / 320 + y / 240) % 3 == 0;
            const bool textLine = (y % 24) < 14 && (x % 400) < 300 && ((x * 7 + y * 3) % 11) < 4;
            const bool photo = x > image.width * 2 / 3 && y > image.height / 2;
            std::uint8_t b = panel ? 243 : static_cast<std::uint8_t>(x * 255 / image.width);
            std::uint8_t g = panel ? 243 : static_cast<std::uint8_t>(y * 255 / image.height);
            std::uint8_t r = panel ? 243 : 48;
            // Text is tested first, so its dark pixels run across panels and the photo area alike.
            if (textLine) {
                b = g = r = 32;
            } else if (photo) {
                // Noise adds 0 to 15 to a ramp that wraps at 256: x = 1290 with noise 9 gives 1299
                // & 255 = 19. Each channel takes different noise bits, so the grain is coloured.
                b = static_cast<std::uint8_t>((x + (noise & 15)) & 255);
                g = static_cast<std::uint8_t>((y + ((noise >> 8) & 15)) & 255);
                r = static_cast<std::uint8_t>(((x + y) / 2 + ((noise >> 16) & 15)) & 255);
            }
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            pixel[3] = 255;
        }
    }
}

// Gives -1 when the attributes can't be read, which keeps a missing file apart from an empty one
// in the printed sizes.
long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(ToWide(Utf8ToUtf16(path)).c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Only builds a UTF-8 path. The process id keeps simultaneous runs from sharing a file, and
// GetTempPathW ends its result with a backslash, so none is added.
std::string TempFile(const char* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return Utf16ToUtf8(FromWide(temp)) + "glimtak_preview_bench_" +
           std::to_string(GetCurrentProcessId()) + "_" + name;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    int runs = quick ? 1 : 15;
    // Stops one short of the end so that a value always follows; a trailing --runs is ignored.
    // Text that isn't a number reads as 0 and becomes 1 run. An explicit count also overrides the
    // one from --quick.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // WIC is reached through COM, so this thread enters an apartment before any encoding.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
    bool ok = true;
    for (const auto& size : sizes) {
        if (quick && size[0] > 2000)
            continue;
        PixelImage picture;
        if (!picture.Create(size[0], size[1]))
            return 1;
        PaintScreenLike(picture);
        const std::string label = std::to_string(size[0]) + "x" + std::to_string(size[1]);
        std::printf("\n%s screen-like picture\n", label.c_str());

        std::string previewFolder;
        // The &= still evaluates its right side after a failure, so the remaining cases are
        // measured and the exit code remembers the failure.
        ok &= Bench::Measure("preview, full size (as written)", runs,
                             [&] { return WritePreview(picture, previewFolder); });
        const long long previewBytes = FileSize(previewFolder + "\\preview.png");

        const std::string wicPath = TempFile("wic.png");
        char message[512] = "";
        ok &= Bench::Measure("full size through WIC's PNG encoder", runs, [&] {
            return EncodeImageFileWith(ImageWriter::Wic, picture, wicPath.c_str(), 0, 100,
                                       {message, sizeof(message)});
        });
        // The size has to be read before the file is deleted.
        const long long wicBytes = FileSize(wicPath);
        DeleteFileW(ToWide(Utf8ToUtf16(wicPath)).c_str());

        const PreviewSize small = ComputePreviewSize(picture.width, picture.height);
        const std::string smallPath = TempFile("small.png");
        ok &= Bench::Measure("earlier scaled preview (scale + write)", runs, [&] {
            // Created inside the timed call, so every run pays for the scaled image's allocation
            // too.
            PixelImage scaled;
            return scaled.ScaleFrom(picture, small.width, small.height) &&
                   EncodePreviewPng(scaled, smallPath.c_str(), {message, sizeof(message)});
        });
        const long long smallBytes = FileSize(smallPath);
        DeleteFileW(ToWide(Utf8ToUtf16(smallPath)).c_str());
        std::printf("bytes: full-size preview %lld, WIC %lld, earlier %dx%d preview %lld\n",
                    previewBytes, wicBytes, small.width, small.height, smallBytes);
    }
    if (!ok)
        std::fprintf(stderr, "a preview could not be written\n");
    return ok ? 0 : 1;
}
