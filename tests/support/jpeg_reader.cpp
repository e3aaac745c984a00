/*
 * Decodes a narrow kind of baseline JPEG into planes and BGRA pixels, so tests can inspect both
 * the file's settings and its picture. ReadJpeg walks the header segments up to the scan,
 * collecting tables and frame layout, then finds the end of the coded data and decodes it block by
 * block. EntropyReader supplies symbols and raw bits, Extend gives them their sign, and InverseDct
 * turns each block into samples. Unsupported or damaged input ends in Fail with a reason.
 */
#include "tests/support/jpeg_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Glimtak::Testing {
namespace {

// Maps a coefficient's place in the file to its row-major place in the block: the third one coded,
// index 2, goes to 8, which is row 1, column 0.
const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// counts[n] is the number of codes n bits long, with index 0 unused. symbols lists their values
// from the shortest code to the longest, which Decode relies on to index it.
struct Huffman {
    bool present = false;
    // (length, code) -> symbol, by canonical order.
    int counts[17] = {};
    std::vector<std::uint8_t> symbols;
};

// Reads bits from the highest down. The failure flag stays set once raised, and reads that fail
// give zeros, so callers can decode a whole block and check failed() once afterwards.
class EntropyReader {
public:
    EntropyReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int Bit() {
        if (bitsLeft_ == 0) {
            if (position_ >= size_) {
                failed_ = true;
                return 0;
            }
            current_ = data_[position_++];
            if (current_ == 0xFF) {
                // In coded data a 0xFF byte is followed by a stuffed zero, which is skipped here
                // so that its bits are not taken for data.
                if (position_ >= size_ || data_[position_] != 0) {
                    failed_ = true;  // a marker inside the scan
                    return 0;
                }
                ++position_;
            }
            bitsLeft_ = 8;
        }
        --bitsLeft_;
        return (current_ >> bitsLeft_) & 1;
    }
    int Bits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }
    // Walks the code lengths: first is the lowest code of the current length and index the number
    // of symbols with shorter codes. With one 2-bit code and five 3-bit codes, the bits 010 fail
    // at length 2 (1 - 0 is not below 1); at length 3 first is 2 and index is 1, so the result is
    // symbols[1].
    int Decode(const Huffman& table) {
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            code |= Bit();
            const int count = table.counts[length];
            if (code - first < count)
                return table.symbols[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // No code is longer than 16 bits, so the input matches nothing in the table.
        failed_ = true;
        return 0;
    }
    bool failed() const { return failed_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    int current_ = 0;
    int bitsLeft_ = 0;
    bool failed_ = false;
};

// Values whose top bit is clear stand for negatives. With 3 bits, 5 stays 5, while 2 becomes 2 - 8
// + 1 = -5. Zero bits mean the value 0 and must be caught first, as the shift by bits - 1 would be
// invalid.
int Extend(int value, int bits) {
    return bits == 0 ? 0 : value < (1 << (bits - 1)) ? value - (1 << bits) + 1 : value;
}

// Dequantises and transforms in two passes, rows into temp and then columns, which takes far fewer
// multiplications than one double sum per sample. Both inputs are in row-major order, not zigzag.
// Results are not clamped, so they may fall outside 0 to 255.
void InverseDct(const int coefficients[64], const std::uint16_t quant[64], float out[64]) {
    static float cosine[8][8];
    static bool ready = false;
    if (!ready) {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                cosine[x][u] =
                    static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) *
                                       std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16));
        ready = true;
    }
    float temp[64];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            float sum = 0;
            for (int u = 0; u < 8; ++u)
                sum += cosine[x][u] * coefficients[v * 8 + u] * quant[v * 8 + u];
            temp[v * 8 + x] = sum / 2;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            float sum = 0;
            for (int v = 0; v < 8; ++v)
                sum += cosine[y][v] * temp[v * 8 + x];
            // Each pass halves its sum, and 128 undoes the encoder's level shift. A block with
            // only a dequantised first coefficient of 80 gives 80 / 8 + 128 = 138 everywhere.
            out[y * 8 + x] = sum / 2 + 128;
        }
}

// Starts from a fresh image, so nothing parsed before the failure reaches the caller.
ReadJpegImage Fail(const char* why) {
    ReadJpegImage image;
    image.error = why;
    return image;
}

// Rounds before limiting, and limits before narrowing: -3.2 becomes 0 and 260 becomes 255 instead
// of wrapping round.
std::uint8_t Clamp(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

ReadJpegImage ReadJpeg(const std::vector<std::uint8_t>& file) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return Fail("no start of image");
    ReadJpegImage image;
    Huffman dc[4];
    Huffman ac[4];
    int componentCount = 0;
    int componentId[3] = {};
    int sampling[3] = {};
    int quantIndex[3] = {};
    int dcTable[3] = {};
    int acTable[3] = {};
    std::size_t at = 2;
    bool sawFrame = false;
    while (true) {
        if (file.size() - at < 4 || file[at] != 0xFF)
            return Fail("bad marker");
        const int marker = file[at + 1];
        const std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
        // The length counts its own two bytes but not the marker's two, hence the 2 here and in
        // each step to the next segment. This check also keeps at from passing the end of the
        // file, so the unsigned subtractions cannot wrap.
        if (length < 2 || length > file.size() - at - 2)
            return Fail("segment longer than the file");
        const std::uint8_t* data = &file[at + 4];
        const std::size_t size = length - 2;
        if (marker == 0xE0 && size >= 14 && std::memcmp(data, "JFIF", 5) == 0) {
            image.densityUnits = data[7];
            image.densityX = data[8] << 8 | data[9];
            image.densityY = data[10] << 8 | data[11];
        } else if (marker == 0xDB) {
            // One segment may hold several tables of 65 bytes: a byte with precision and table
            // number, then 64 values. Only 8-bit values and tables 0 and 1 are accepted.
            for (std::size_t p = 0; p < size; p += 65) {
                if (size - p < 65 || (data[p] >> 4) != 0 || (data[p] & 15) > 1)
                    return Fail("unsupported quantisation table");
                // Stored in row-major order, to match the coefficients passed to InverseDct.
                for (int k = 0; k < 64; ++k)
                    image.quant[data[p] & 15][kZigZag[k]] = data[p + 1 + k];
            }
        } else if (marker == 0xC4) {
            for (std::size_t p = 0; p < size;) {
                if (size - p < 17 || (data[p] & 15) > 3 || (data[p] >> 4) > 1)
                    return Fail("bad Huffman table");
                // The high half of the byte chooses DC or AC, the low half the slot. A later table
                // for the same slot replaces the earlier one.
                Huffman& table = (data[p] >> 4) == 0 ? dc[data[p] & 15] : ac[data[p] & 15];
                int total = 0;
                for (int i = 1; i <= 16; ++i)
                    total += table.counts[i] = data[p + i];
                // Checked before the symbols are copied, since the sixteen counts can promise more
                // bytes than the segment has.
                if (size - p - 17 < static_cast<std::size_t>(total))
                    return Fail("bad Huffman table");
                table.symbols.assign(data + p + 17, data + p + 17 + total);
                table.present = true;
                p += 17 + static_cast<std::size_t>(total);
            }
        } else if (marker == 0xC0) {
            if (size < 6 || data[0] != 8)
                return Fail("unsupported frame");
            image.height = data[1] << 8 | data[2];
            image.width = data[3] << 8 | data[4];
            componentCount = data[5];
            if ((componentCount != 3 && componentCount != 1) ||
                size != 6 + 3 * static_cast<std::size_t>(componentCount) || image.width == 0 ||
                image.height == 0) {
                return Fail("unsupported frame");
            }
            for (int c = 0; c < componentCount; ++c) {
                componentId[c] = data[6 + 3 * c];
                sampling[c] = data[7 + 3 * c];
                quantIndex[c] = data[8 + 3 * c] & 1;
            }
            // Each byte holds the horizontal factor in its high half and the vertical in its low
            // half. Luma may be 1x1 or 2x2 and chroma must be 1x1; as both halves are equal, one
            // number can serve as the scale in both directions.
            if ((sampling[0] != 0x11 && sampling[0] != 0x22) ||
                (componentCount == 3 && (sampling[1] != 0x11 || sampling[2] != 0x11)))
                return Fail("unsupported sampling");
            image.lumaSampling = sampling[0] & 15;
            sawFrame = true;
        } else if (marker == 0xC1 || marker == 0xC2 || marker == 0xC3) {
            return Fail("not baseline");
        } else if (marker == 0xDA) {
            // The frame must come first, because its component count and ids are what the scan
            // header is checked against.
            if (!sawFrame || size < 1 || data[0] != componentCount ||
                size != 4 + 2 * static_cast<std::size_t>(componentCount))
                return Fail("bad scan header");
            for (int c = 0; c < componentCount; ++c) {
                if (data[1 + 2 * c] != componentId[c])
                    return Fail("scan components out of order");
                dcTable[c] = data[2 + 2 * c] >> 4 & 3;
                acTable[c] = data[2 + 2 * c] & 3;
                if (!dc[dcTable[c]].present || !ac[acTable[c]].present)
                    return Fail("missing Huffman table");
            }
            // Moves at to the first byte of coded data, which follows the scan header directly.
            at += 2 + length;
            break;
        }
        at += 2 + length;
    }

    // Find the end of the entropy-coded data: the first marker that is not a stuffed 0xFF00.
    std::size_t end = at;
    while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0))
        ++end;
    // The first real marker has to be the end of the image, so files with restart markers or a
    // second scan are refused.
    if (end + 1 >= file.size() || file[end + 1] != 0xD9)
        return Fail("no end of image after the scan");

    const int s = image.lumaSampling;
    // A coding unit covers 8 or 16 pixels each way. Partial units at the edges are coded in full,
    // so the planes are rounded up: a width of 17 with factor 2 needs 2 columns and a plane 32
    // wide.
    const int mcuSize = 8 * s;
    const int mcuColumns = (image.width + mcuSize - 1) / mcuSize;
    const int mcuRows = (image.height + mcuSize - 1) / mcuSize;
    const int planeWidth = mcuColumns * mcuSize;
    const int planeHeight = mcuRows * mcuSize;
    std::vector<float> luma(static_cast<std::size_t>(planeWidth) * planeHeight);
    std::vector<float> chroma[2];
    for (auto& plane : chroma)
        plane.resize(static_cast<std::size_t>(planeWidth / s) * (planeHeight / s));
    // The reader gets only the bytes before the end marker, so running out of data shows as a
    // failure.
    EntropyReader reader(&file[at], end - at);
    // The first coefficient is coded as a difference from the previous block of the same
    // component, so these totals carry on through the whole scan.
    int previousDc[3] = {};
    float samples[64];
    for (int row = 0; row < mcuRows; ++row) {
        for (int column = 0; column < mcuColumns; ++column) {
            for (int c = 0; c < componentCount; ++c) {
                const int blocks = c == 0 ? s : 1;
                for (int by = 0; by < blocks; ++by) {
                    for (int bx = 0; bx < blocks; ++bx) {
                        int coefficients[64] = {};
                        const int category = reader.Decode(dc[dcTable[c]]);
                        if (category > 11)
                            return Fail("bad DC category");
                        previousDc[c] += Extend(reader.Bits(category), category);
                        coefficients[0] = previousDc[c];
                        for (int k = 1; k < 64;) {
                            const int symbol = reader.Decode(ac[acTable[c]]);
                            // Symbol 0 ends the block; the coefficients not yet reached keep their
                            // zeros.
                            if (symbol == 0)
                                break;
                            const int run = symbol >> 4;
                            const int bits = symbol & 15;
                            // The high half of a symbol is the number of zeros to skip, the low
                            // half the size of the value after them. Symbol 0x23 at k = 1 moves to
                            // 3 and reads 3 bits. The range check must come before k is used as an
                            // index.
                            k += run;
                            if (k > 63 || bits > 10 || (bits == 0 && symbol != 0xF0))
                                return Fail("bad AC symbol");
                            // Only 0xF0 gets here, standing for sixteen zeros: fifteen were
                            // skipped above and this adds the last.
                            if (bits == 0) {
                                ++k;
                                continue;
                            }
                            coefficients[kZigZag[k++]] = Extend(reader.Bits(bits), bits);
                        }
                        // Checked before the transform, so a block with made-up zero bits never
                        // reaches the planes.
                        if (reader.failed())
                            return Fail("entropy-coded data damaged");
                        InverseDct(coefficients, image.quant[quantIndex[c]], samples);
                        if (c == 0) {
                            // With factor 2 the four luma blocks of a unit come left to right,
                            // then top to bottom, each at its own 8-pixel offset.
                            const int left = column * mcuSize + bx * 8;
                            const int top = row * mcuSize + by * 8;
                            for (int y = 0; y < 8; ++y)
                                std::memcpy(
                                    &luma[static_cast<std::size_t>(top + y) * planeWidth + left],
                                    samples + y * 8, 8 * sizeof(float));
                        } else {
                            const int chromaWidth = planeWidth / s;
                            for (int y = 0; y < 8; ++y)
                                std::memcpy(&chroma[c - 1][static_cast<std::size_t>(row * 8 + y) *
                                                               chromaWidth +
                                                           column * 8],
                                            samples + y * 8, 8 * sizeof(float));
                        }
                    }
                }
            }
        }
    }
    image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const int chromaWidth = planeWidth / s;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows are planeWidth apart while only image.width samples are kept, which drops the
            // padding at the right and bottom.
            const std::size_t at = static_cast<std::size_t>(y) * planeWidth + x;
            image.luma.push_back(luma[at]);
            // Chroma is reported only at full resolution, where its plane is as wide as the luma
            // plane and the same index fits both. The values are centred on zero.
            if (componentCount == 3 && s == 1) {
                image.blueChroma.push_back(chroma[0][at] - 128);
                image.redChroma.push_back(chroma[1][at] - 128);
            }
        }
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float luminance = luma[static_cast<std::size_t>(y) * planeWidth + x];
            float cb = 0;
            float cr = 0;
            if (componentCount == 3) {
                // Chroma read at the pixel's own place in the smaller plane.
                const std::size_t index = static_cast<std::size_t>(y / s) * chromaWidth + x / s;
                cb = chroma[0][index] - 128;
                cr = chroma[1][index] - 128;
            }
            std::uint8_t* out = &image.bgra[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // Bytes are in blue, green, red, alpha order. Luminance 100 with cb 0 and cr 50 gives
            // red 170, green 64 and blue 100; without chroma all three equal the luminance.
            out[2] = Clamp(luminance + 1.402f * cr);
            out[1] = Clamp(luminance - 0.344136f * cb - 0.714136f * cr);
            out[0] = Clamp(luminance + 1.772f * cb);
            out[3] = 255;
        }
    }
    // Set only after the whole picture is decoded.
    image.ok = true;
    return image;
}

}  // namespace Glimtak::Testing
