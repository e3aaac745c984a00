#include "imaging/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/zlib_writer.h"

namespace Glimtak {
namespace {

constexpr int kMaxSide = 32768;
// Compressed data goes out in chunks of about this size.
constexpr std::size_t kChunkBytes = 256 * 1024;

const std::uint32_t* CrcTable() {
    static const auto table = [] {
        std::vector<std::uint32_t> values(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    return table.data();
}

void PutBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data and CRC as one piece for the sink.
bool WriteChunk(const ByteSink& sink, const char* type, const std::uint8_t* data, std::size_t size,
                std::vector<std::uint8_t>& scratch) {
    scratch.clear();
    PutBigEndian(scratch, static_cast<std::uint32_t>(size));
    scratch.insert(scratch.end(), type, type + 4);
    scratch.insert(scratch.end(), data, data + size);
    PutBigEndian(scratch, UpdateCrc32(0, scratch.data() + 4, size + 4));
    return sink.Write(scratch.data(), scratch.size());
}

bool AllOpaque(const BgraView& image) {
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.bits + static_cast<std::ptrdiff_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x) {
            if (row[x * 4 + 3] != 255)
                return false;
        }
    }
    return true;
}

// BGRA to PNG's RGB or RGBA order.
void ConvertRow(const std::uint8_t* bgra, int width, bool alpha, std::uint8_t* out) {
    if (alpha) {
        for (int x = 0; x < width; ++x, bgra += 4, out += 4) {
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            out[3] = bgra[3];
        }
    } else {
        for (int x = 0; x < width; ++x, bgra += 4, out += 3) {
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
        }
    }
}

// Sub (each byte less the same channel of the pixel to its left) turns runs of one colour into
// zeros; Up (less the byte above) does the same for rows that repeat the one above. Between them
// they cover what screens are made of, and both are plain loops the compiler vectorises; the
// costlier predictors gained little on screenshots.
void FilterSub(const std::uint8_t* row, int bytes, int bpp, std::uint8_t* out) {
    for (int i = 0; i < bpp; ++i)
        out[i] = row[i];
    for (int i = bpp; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
}

void FilterUp(const std::uint8_t* row, const std::uint8_t* above, int bytes, std::uint8_t* out) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
}

// The residuals' magnitudes as signed bytes: the usual estimate of how well a row compresses.
long long ResidualCost(const std::uint8_t* residuals, int bytes) {
    long long cost = 0;
    for (int i = 0; i < bytes; ++i)
        cost += std::abs(static_cast<int>(static_cast<std::int8_t>(residuals[i])));
    return cost;
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const std::uint32_t* table = CrcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool WritePng(const BgraView& image, const ByteSink& sink) {
    if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || image.width > kMaxSide ||
        image.height > kMaxSide || image.stride < image.width * 4) {
        return false;
    }
    const bool alpha = !AllOpaque(image);
    const int bpp = alpha ? 4 : 3;
    const int rowBytes = image.width * bpp;
    std::vector<std::uint8_t> scratch;

    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!sink.Write(kSignature, sizeof(kSignature)))
        return false;
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(image.width));
    PutBigEndian(header, static_cast<std::uint32_t>(image.height));
    header.push_back(8);                     // bits per channel
    header.push_back(alpha ? 6 : 2);         // RGBA or RGB
    header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filters, no interlace
    if (!WriteChunk(sink, "IHDR", header.data(), header.size(), scratch))
        return false;
    // 96 DPI as pixels per metre.
    std::vector<std::uint8_t> density;
    PutBigEndian(density, 3780);
    PutBigEndian(density, 3780);
    density.push_back(1);
    if (!WriteChunk(sink, "pHYs", density.data(), density.size(), scratch))
        return false;

    std::vector<std::uint8_t> compressed;
    compressed.reserve(kChunkBytes + 64 * 1024);
    ZlibWriter deflate(&compressed);
    std::vector<std::uint8_t> previous(rowBytes, 0);  // the row above the first is all zero
    std::vector<std::uint8_t> current(rowBytes);
    std::vector<std::uint8_t> best(rowBytes + 1);
    std::vector<std::uint8_t> trial(rowBytes + 1);
    for (int y = 0; y < image.height; ++y) {
        ConvertRow(image.bits + static_cast<std::ptrdiff_t>(y) * image.stride, image.width, alpha,
                   current.data());
        best[0] = 1;
        FilterSub(current.data(), rowBytes, bpp, best.data() + 1);
        trial[0] = 2;
        FilterUp(current.data(), previous.data(), rowBytes, trial.data() + 1);
        if (ResidualCost(trial.data() + 1, rowBytes) < ResidualCost(best.data() + 1, rowBytes))
            best.swap(trial);
        deflate.Write(best.data(), best.size());
        current.swap(previous);
        if (compressed.size() >= kChunkBytes) {
            if (!WriteChunk(sink, "IDAT", compressed.data(), compressed.size(), scratch))
                return false;
            compressed.clear();
        }
    }
    deflate.Finish();
    if (!compressed.empty() &&
        !WriteChunk(sink, "IDAT", compressed.data(), compressed.size(), scratch)) {
        return false;
    }
    return WriteChunk(sink, "IEND", nullptr, 0, scratch);
}

}  // namespace Glimtak
