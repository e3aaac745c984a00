// Our JPEG writer over arbitrary images and qualities: the first bytes choose the size and the
// quality, the rest are the pixels (repeated to fill the image). Every file must be a valid
// stream that our own reader decodes, with the size, 96 DPI, the sampling and the quantisation
// tables of its quality, and with an error bounded by that quality:
//
//   In each 8x8 block, the L2 norm of the luma error (decoded Y minus the image's own Y) is at
//   most half the L2 norm of the luma quantisation steps, plus 0.5 for floating-point rounding.
//   At quality 90 and above, where chroma keeps every pixel, the same holds for Cb and Cr with
//   the chroma steps.
//
// Why: the DCT is orthonormal, so the L2 error of a block's samples equals that of its
// coefficients, and rounding each coefficient to its step leaves at most half a step. Clamping
// and the edge padding only shrink what is compared. Halved chroma (below 90) has no such bound:
// averaging four pixels' colours is the format's own loss, so only luma is held there.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging/jpeg_writer.h"
#include "tests/support/jpeg_reader.h"

namespace {

void Fail(const char* what, int quality, int width, int height) {
    std::fprintf(stderr, "property broken at quality %d, %d x %d: %s\n", quality, width, height,
                 what);
    std::abort();
}

double HalfStepNorm(const std::uint16_t table[64]) {
    double sum = 0;
    for (int k = 0; k < 64; ++k)
        sum += (table[k] / 2.0) * (table[k] / 2.0);
    return std::sqrt(sum) + 0.5;
}

// Largest per-block L2 norm of (decoded - expected) over the image's 8x8 blocks.
template <typename Expected>
double WorstBlockError(const std::vector<float>& decoded, int width, int height,
                       Expected expected) {
    double worst = 0;
    for (int top = 0; top < height; top += 8) {
        for (int left = 0; left < width; left += 8) {
            double sum = 0;
            for (int y = top; y < top + 8 && y < height; ++y) {
                for (int x = left; x < left + 8 && x < width; ++x) {
                    const double error =
                        decoded[static_cast<std::size_t>(y) * width + x] - expected(x, y);
                    sum += error * error;
                }
            }
            worst = std::max(worst, std::sqrt(sum));
        }
    }
    return worst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const int width = 1 + (data[0] | (data[1] & 0x01) << 8);  // 1..512
    const int height = 1 + data[2] % 64;
    const int quality = 1 + data[3] % 100;
    data += 4;
    size -= 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = size > 0 ? data[i % size] : 0;

    std::vector<std::uint8_t> file;
    if (!Glimtak::WriteJpeg({pixels.data(), width, height, width * 4}, quality,
                            Glimtak::VectorSink(&file)))
        Fail("the writer refused a valid image", quality, width, height);
    const Glimtak::Testing::ReadJpegImage read = Glimtak::Testing::ReadJpeg(file);
    if (!read.ok)
        Fail(read.error.c_str(), quality, width, height);
    if (read.width != width || read.height != height)
        Fail("size changed", quality, width, height);
    if (read.densityUnits != 1 || read.densityX != 96 || read.densityY != 96)
        Fail("not 96 DPI", quality, width, height);
    if (read.lumaSampling != (quality >= 90 ? 1 : 2))
        Fail("chroma sampling does not follow the quality", quality, width, height);
    std::uint16_t luma[64];
    std::uint16_t chroma[64];
    Glimtak::JpegQuantTable(quality, false, luma);
    Glimtak::JpegQuantTable(quality, true, chroma);
    for (int k = 0; k < 64; ++k) {
        if (read.quant[0][k] != luma[k] || read.quant[1][k] != chroma[k])
            Fail("quantisation tables are not those of the quality", quality, width, height);
    }

    const auto channel = [&](int x, int y, int c) {
        return static_cast<double>(pixels[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
    };
    const double lumaError = WorstBlockError(read.luma, width, height, [&](int x, int y) {
        return 0.299 * channel(x, y, 2) + 0.587 * channel(x, y, 1) + 0.114 * channel(x, y, 0);
    });
    if (lumaError > HalfStepNorm(luma))
        Fail("luma error beyond the quality's bound", quality, width, height);
    if (quality >= 90) {
        if (read.blueChroma.size() != read.luma.size() || read.redChroma.size() != read.luma.size())
            Fail("chroma planes missing at 4:4:4", quality, width, height);
        const double blueError = WorstBlockError(read.blueChroma, width, height, [&](int x, int y) {
            return -0.168736 * channel(x, y, 2) - 0.331264 * channel(x, y, 1) +
                   0.5 * channel(x, y, 0);
        });
        const double redError = WorstBlockError(read.redChroma, width, height, [&](int x, int y) {
            return 0.5 * channel(x, y, 2) - 0.418688 * channel(x, y, 1) -
                   0.081312 * channel(x, y, 0);
        });
        if (blueError > HalfStepNorm(chroma) || redError > HalfStepNorm(chroma))
            Fail("chroma error beyond the quality's bound", quality, width, height);
    }
    return 0;
}
