// PNG, JPEG and BMP encoding of screen-sized images, written to a scratch folder.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_figures.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image.h"

namespace {

// Screen-like content: flat panels, gradients and a band of fine detail.
void PaintScreenLike(Glimtak::PixelImage& image) {
    unsigned noise = 12345;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            const bool panel = (x / 240 + y / 180) % 3 == 0;
            const bool detail = (y % 40) < 12 && (x % 300) < 200;
            noise = noise * 1103515245u + 12345u;
            pixel[0] = detail ? static_cast<std::uint8_t>(noise >> 24)
                              : static_cast<std::uint8_t>(panel ? 240 : x * 255 / image.width);
            pixel[1] = detail ? static_cast<std::uint8_t>(noise >> 16)
                              : static_cast<std::uint8_t>(panel ? 240 : y * 255 / image.height);
            pixel[2] = static_cast<std::uint8_t>(panel ? 240 : 60);
            pixel[3] = 255;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Glimtak;
    const bool quick = Bench::QuickMode(argc, argv);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"glimtak_encode_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::string folderUtf8 = Utf16ToUtf8(FromWide(folder));

    struct Size {
        int width;
        int height;
    };
    struct Format {
        const char* name;
        int number;
        int quality;
    };
    const Size sizes[] = {{1920, 1080}, {3840, 2160}};
    const Format formats[] = {{"PNG", 0, 100}, {"JPEG", 1, 90}, {"BMP", 2, 100}};
    bool ok = true;
    for (const Size& size : sizes) {
        PixelImage image;
        if (!image.Create(size.width, size.height))
            return 1;
        PaintScreenLike(image);
        for (const Format& format : formats) {
            const std::string path = folderUtf8 + "\\bench" +
                                     (format.number == 1   ? ".jpg"
                                      : format.number == 2 ? ".bmp"
                                                           : ".png");
            char label[64];
            std::snprintf(label, sizeof(label), "%s %d x %d", format.name, size.width, size.height);
            char message[512] = "";
            const int runs = quick ? 2 : (size.width > 2000 ? 10 : 20);
            ok = Bench::Measure(label, runs,
                                [&] {
                                    return EncodeImageFile(image, path.c_str(), format.number,
                                                           format.quality,
                                                           {message, sizeof(message)});
                                }) &&
                 ok;
            if (message[0] != 0)
                std::fprintf(stderr, "%s: %s\n", label, message);
            DeleteFileW(ToWide(Utf8ToUtf16(path)).c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
    return ok ? 0 : 1;
}
