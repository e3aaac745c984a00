// Encoding screen-sized images to files: our PNG and JPEG writers against WIC's, time and size,
// on the screenshot corpus (bench/corpus/make_corpus.mjs) or, without one, on painted images.
//
//   bench_encode [--quick] [--corpus FOLDER] [--runs N]

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_encoder.h"
#include "imaging/pixel_image.h"
#include "tests/support/files_and_input_win.h"

namespace {

using namespace Glimtak;

// Screen-like content: flat panels, gradients and a band of fine detail.
void PaintScreenLike(PixelImage& image) {
    // Each image starts from the same noise value, so a given size is painted with the same bytes
    // in every run and file sizes can be compared.
    unsigned noise = 12345;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            // Cells of 240 × 180 pixels are flat where column plus row divides by 3, which makes
            // diagonal bands: (0, 0) is a panel, (240, 0) gives 1 and is not, (480, 180) gives 2 +
            // 1 and is one again.
            const bool panel = (x / 240 + y / 180) % 3 == 0;
            // Detail fills 12 of every 40 rows and 200 of every 300 columns, about a fifth of a
            // large image. It is tested before panel, so noise replaces the first two channels
            // there while the third stays flat.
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

// The sample owns its pixels and is moved into the list, not copied. Both writers later read this
// one image, so they encode identical content.
struct Sample {
    std::string name;
    PixelImage image;
};

// A file that cannot be decoded, or whose image cannot be created, is left out without a message.
// A missing folder gives an empty list, which main reports as an error.
std::vector<Sample> LoadCorpus(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*.png").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The search returns names in whatever order the file system keeps; sorting gives the table
    // the same row order everywhere.
    std::sort(names.begin(), names.end());
    std::vector<Sample> samples;
    for (const std::wstring& name : names) {
        const Testing::DecodedImage decoded =
            Testing::DecodeImageFile(Utf16ToUtf8(FromWide(folder + L"\\" + name)));
        Sample sample{Utf16ToUtf8(FromWide(name)), {}};
        if (!decoded.ok || !sample.image.Create(decoded.width, decoded.height))
            continue;
        // One copy for the whole picture relies on both buffers having the same row length and row
        // order.
        std::memcpy(sample.image.bits, decoded.bgra.data(), decoded.bgra.size());
        // Screenshots are opaque; the page renderer may leave alpha bytes unset.
        sample.image.MakeOpaque();
        samples.push_back(std::move(sample));
    }
    return samples;
}

// Returns -1 when the file cannot be queried. The high half is widened before the shift, since
// shifting a 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(ToWide(Utf8ToUtf16(path)).c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Both fields are -1 after a failed encode, and bytes alone is -1 when only the size could not be
// read, so callers test bytes.
struct Figure {
    double milliseconds = 0;  // median of the runs
    long long bytes = 0;
};

// Encodes the image runs times to the same path and measures the file the last run left. There is
// no warm-up, so the first encode counts too. At least one run is needed for the median to exist;
// main sees to that.
Figure Time(ImageWriter writer, const PixelImage& image, const std::string& path, int format,
            int quality, int runs) {
    std::vector<double> times;
    char message[512] = "";
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!EncodeImageFileWith(writer, image, path.c_str(), format, quality,
                                 {message, sizeof(message)})) {
            std::fprintf(stderr, "encode failed: %s\n", message);
            return {-1, -1};
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    // With an even number of runs this takes the upper of the two middle times, the third shortest
    // of four, unlike Median below.
    return {times[times.size() / 2], FileSize(path)};
}

// Takes a copy, so sorting leaves the caller's list in its order. An even count averages the
// middle pair: 1, 2, 4, 8 gives 3. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The two ratios are turned opposite ways: speed above 1 means our writer is faster, size below 1
// means its file is smaller. 200 ms against our 50 gives 4.0, and our 900 bytes against 1000 give
// 0.900. Both lists grow together, so their counts match.
struct Ratios {
    std::vector<double> speed;  // WIC time / our time
    std::vector<double> size;   // our bytes / WIC bytes
};

}  // namespace

int main(int argc, char** argv) {
    const bool quick = Bench::QuickMode(argc, argv);
    std::wstring corpus;
    int runs = quick ? 1 : 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--corpus") == 0)
            corpus = ToWide(Utf8ToUtf16(argv[i + 1]));
        // atoi returns 0 for text that is not a number; the lower limit of 1 keeps Time from
        // taking a median of nothing.
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // WIC is made of COM objects, so COM is started on this thread before the first encode.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process number keeps two benchmarks running at once from writing to each other's files.
    const std::wstring folder =
        std::wstring(temp) + L"glimtak_encode_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::string folderUtf8 = Utf16ToUtf8(FromWide(folder));

    std::vector<Sample> samples;
    if (!corpus.empty()) {
        samples = LoadCorpus(corpus);
        if (samples.empty()) {
            std::fprintf(stderr, "no PNG files could be read in the corpus folder\n");
            return 1;
        }
    } else {
        const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
        for (const auto& size : sizes) {
            if (quick && size[0] > 2000)
                continue;
            Sample sample{"painted_" + std::to_string(size[0]) + "x" + std::to_string(size[1]), {}};
            if (!sample.image.Create(size[0], size[1]))
                return 1;
            PaintScreenLike(sample.image);
            samples.push_back(std::move(sample));
        }
    }

    const struct {
        const char* name;
        int format;
        int quality;
        const char* extension;
    } formats[] = {{"PNG", 0, 100, ".png"}, {"JPEG q90", 1, 90, ".jpg"}};
    bool ok = true;
    for (const auto& format : formats) {
        std::printf(
            "\n%s, median of %d run(s) each; speed = WIC time / our time, size = our bytes "
            "/ WIC bytes\n",
            format.name, runs);
        std::printf("%-24s %11s %9s %9s %7s %11s %11s %7s\n", "image", "size", "WIC ms", "ours ms",
                    "speed", "WIC bytes", "our bytes", "size");
        Ratios byHeight[2];
        for (const Sample& sample : samples) {
            const std::string wicPath = folderUtf8 + "\\wic" + format.extension;
            const std::string ownPath = folderUtf8 + "\\own" + format.extension;
            const Figure wic =
                Time(ImageWriter::Wic, sample.image, wicPath, format.format, format.quality, runs);
            const Figure own =
                Time(ImageWriter::Own, sample.image, ownPath, format.format, format.quality, runs);
            // An empty file counts as a failure as well, which also keeps zero out of the size
            // division. The remaining images are still measured, but the exit code becomes 1.
            if (wic.bytes <= 0 || own.bytes <= 0) {
                ok = false;
                continue;
            }
            const double speed = wic.milliseconds / own.milliseconds;
            const double size = static_cast<double>(own.bytes) / static_cast<double>(wic.bytes);
            char dimensions[32];
            std::snprintf(dimensions, sizeof(dimensions), "%dx%d", sample.image.width,
                          sample.image.height);
            std::printf("%-24s %11s %9.1f %9.1f %6.1fx %11lld %11lld %7.3f\n", sample.name.c_str(),
                        dimensions, wic.milliseconds, own.milliseconds, speed, wic.bytes, own.bytes,
                        size);
            // Height alone picks the group: 1080 rows go to the first, 2160 to the second.
            Ratios& ratios = byHeight[sample.image.height > 1500 ? 1 : 0];
            ratios.speed.push_back(speed);
            ratios.size.push_back(size);
        }
        const char* groups[] = {"up to 1080p", "4K"};
        for (int group = 0; group < 2; ++group) {
            if (byHeight[group].speed.empty())
                continue;
            std::printf("median %-12s speed %.1fx   size %.3f   (%zu images)\n", groups[group],
                        Median(byHeight[group].speed), Median(byHeight[group].size),
                        byHeight[group].speed.size());
        }
        // The last line is the median over single images, not over the two group medians: speeds
        // 2, 4, 6 and 10 give 5, while group medians of 4 and 10 would give 7.
        Ratios all;
        for (const Ratios& group : byHeight) {
            all.speed.insert(all.speed.end(), group.speed.begin(), group.speed.end());
            all.size.insert(all.size.end(), group.size.begin(), group.size.end());
        }
        std::printf("median %-12s speed %.1fx   size %.3f   (%zu images)\n", "all",
                    Median(all.speed), Median(all.size), all.speed.size());
        // Flushing shows a finished table at once even when the output goes to a pipe, while the
        // next format is still running.
        std::fflush(stdout);
    }
    // RemoveDirectoryW removes only an empty folder, so the files go first. These names must match
    // the paths built from the format extensions above.
    for (const char* name : {"\\wic.png", "\\own.png", "\\wic.jpg", "\\own.jpg"})
        DeleteFileW(ToWide(Utf8ToUtf16(folderUtf8 + name)).c_str());
    RemoveDirectoryW(folder.c_str());
    return ok ? 0 : 1;
}
