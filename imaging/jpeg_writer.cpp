/*
 * Writes a baseline JPEG from BGRA pixels. WriteJpeg derives the quantisation tables from the
 * quality, writes all headers, then converts one row of MCUs at a time to Y, Cb and Cr planes and
 * cuts them into 8 x 8 blocks. EncodeBlock transforms, quantises and Huffman-codes each block into
 * JpegOutput, which collects bits and passes bytes to the sink between MCU rows. Block order
 * matters, because each component codes its DC value as a difference from its previous block.
 */
#include "imaging/jpeg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Glimtak {
namespace {

// Keeps both sides within the 16-bit size fields of the frame header, and width * 4 within an int.
constexpr int kMaxSide = 32768;

// Both base tables are in natural row order. Quality 50 gives a scale of 100 and uses them
// unchanged.
const std::uint8_t kLumaQuant[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                     58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                     22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                     77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                     103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
const std::uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Zig-zag position -> natural index.
const std::uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard Huffman tables: code counts per length 1..16, then the symbols.
const std::uint8_t kDcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// The counts of each table must add up to the length of its symbol list, here 12; the constructor
// of HuffmanCode walks the list by them.
const std::uint8_t kDcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const std::uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::uint8_t kAcLumaCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// An AC symbol holds the number of preceding zeros in its high four bits and the value's bit
// length in the low four. 0xF0 means sixteen zeros and 0x00 means that the rest of the block is
// zero.
const std::uint8_t kAcLumaSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const std::uint8_t kAcChromaCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const std::uint8_t kAcChromaSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Indexed by symbol, so that encoding takes one lookup. A symbol missing from the table keeps
// length 0 and would write no bits.
struct HuffmanCode {
    std::uint16_t code[256] = {};
    std::uint8_t length[256] = {};

    // Builds canonical codes: consecutive numbers within one length, then a shift for the next.
    // For DC luma, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110. A
    // decoder rebuilds the same codes from the counts and symbols in the file.
    HuffmanCode(const std::uint8_t* counts, const std::uint8_t* symbols) {
        int code = 0;
        int index = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            for (int i = 0; i < counts[bits - 1]; ++i, ++index, ++code) {
                this->code[symbols[index]] = static_cast<std::uint16_t>(code);
                length[symbols[index]] = static_cast<std::uint8_t>(bits);
            }
            code <<= 1;
        }
    }
};

// Each of these four tables is built on first use and then shared, unchanged, by later encodes.
const HuffmanCode& DcLuma() {
    static const HuffmanCode code(kDcLumaCounts, kDcSymbols);
    return code;
}
const HuffmanCode& DcChroma() {
    static const HuffmanCode code(kDcChromaCounts, kDcSymbols);
    return code;
}
const HuffmanCode& AcLuma() {
    static const HuffmanCode code(kAcLumaCounts, kAcLumaSymbols);
    return code;
}
const HuffmanCode& AcChroma() {
    static const HuffmanCode code(kAcChromaCounts, kAcChromaSymbols);
    return code;
}

// Buffered output with JPEG's byte stuffing (a 0x00 after each 0xFF in entropy-coded data).
class JpegOutput {
public:
    // The spare room is for bytes added after the threshold is passed, since fullness is tested
    // only between MCU rows; the vector grows if they need more.
    explicit JpegOutput(const ByteSink& sink) : sink_(sink) { bytes_.reserve(kFlushAt + 1024); }

    // Adds no stuffing, because the 0xFF that starts a marker must reach the file bare. Header
    // bytes come this way, coded data through Bits.
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // High byte first, as JPEG stores its markers and lengths.
    void Word(int value) {
        Byte(static_cast<std::uint8_t>(value >> 8));
        Byte(static_cast<std::uint8_t>(value));
    }
    void Bytes(const std::uint8_t* data, std::size_t size) {
        bytes_.insert(bytes_.end(), data, data + size);
    }
    // Appends the low count bits of value, highest first, and emits each completed byte. The mask
    // drops the sign bits of a negative value. At most 7 bits wait between calls, so codes of up
    // to 16 bits fit easily; older bits above them are cut off by the cast to a byte.
    void Bits(std::uint32_t value, int count) {
        accumulator_ = (accumulator_ << count) | (value & ((1u << count) - 1));
        bitCount_ += count;
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            const auto byte = static_cast<std::uint8_t>(accumulator_ >> bitCount_);
            bytes_.push_back(byte);
            if (byte == 0xFF)
                bytes_.push_back(0);
        }
    }
    // Pads the last byte with one bits, as the format asks.
    void AlignBits() {
        // From 1 to 7 bits are waiting, so at most seven ones are needed: with 3 waiting, five are
        // added. A last byte of 0xFF still gets its stuffed zero in Bits.
        if (bitCount_ > 0)
            Bits(0x7F, 8 - bitCount_);
        accumulator_ = 0;
        bitCount_ = 0;
    }
    // Below the threshold this is true without writing; otherwise it is the sink's answer.
    bool FlushIfFull() { return bytes_.size() < kFlushAt || Flush(); }
    bool Flush() {
        const bool written = bytes_.empty() || sink_.Write(bytes_.data(), bytes_.size());
        // Emptied even when the sink refused, so the bytes are not offered twice.
        bytes_.clear();
        return written;
    }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    // Held by reference, so the sink must outlive this object.
    const ByteSink& sink_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t accumulator_ = 0;
    int bitCount_ = 0;
};

// The fast floating-point DCT (Arai, Agui and Nakajima); its outputs carry scale factors that
// are folded into the quantisation divisors.
void ForwardDct(float* block) {
    // The same eight-point transform runs over the rows and then over the columns of their
    // results, in place. A flat block of 100 ends with 6400 in the first entry and zeros
    // elsewhere.
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pass == 0 ? 1 : 8;  // along rows, then along columns
        const int next = pass == 0 ? 8 : 1;
        for (int line = 0; line < 8; ++line) {
            float* d = block + line * next;
            // Mirrored samples are paired: the sums give the even-numbered outputs and the
            // differences the odd ones.
            const float tmp0 = d[0 * step] + d[7 * step];
            const float tmp7 = d[0 * step] - d[7 * step];
            const float tmp1 = d[1 * step] + d[6 * step];
            const float tmp6 = d[1 * step] - d[6 * step];
            const float tmp2 = d[2 * step] + d[5 * step];
            const float tmp5 = d[2 * step] - d[5 * step];
            const float tmp3 = d[3 * step] + d[4 * step];
            const float tmp4 = d[3 * step] - d[4 * step];

            float tmp10 = tmp0 + tmp3;
            const float tmp13 = tmp0 - tmp3;
            float tmp11 = tmp1 + tmp2;
            float tmp12 = tmp1 - tmp2;
            d[0 * step] = tmp10 + tmp11;
            d[4 * step] = tmp10 - tmp11;
            const float z1 = (tmp12 + tmp13) * 0.707106781f;
            d[2 * step] = tmp13 + z1;
            d[6 * step] = tmp13 - z1;

            tmp10 = tmp4 + tmp5;
            tmp11 = tmp5 + tmp6;
            tmp12 = tmp6 + tmp7;
            const float z5 = (tmp10 - tmp12) * 0.382683433f;
            const float z2 = 0.541196100f * tmp10 + z5;
            const float z4 = 1.306562965f * tmp12 + z5;
            const float z3 = tmp11 * 0.707106781f;
            const float z11 = tmp7 + z3;
            const float z13 = tmp7 - z3;
            d[5 * step] = z13 + z2;
            d[3 * step] = z13 - z2;
            d[1 * step] = z11 + z4;
            d[7 * step] = z11 - z4;
        }
    }
}

// The number of bits in the magnitude: 0 gives 0, 1 gives 1, -5 gives 3 and 255 gives 8.
int Category(int value) {
    int magnitude = value < 0 ? -value : value;
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// The state of one colour component. previousDc runs through the whole image, as no restart
// markers are written, so it must begin at 0.
struct Component {
    const HuffmanCode* dc;
    const HuffmanCode* ac;
    float divisor[64];  // natural order: 1 / (quant x AAN scale x 8)
    int previousDc = 0;
};

// Overwrites samples with their transform, so the caller has to refill the block each time.
void EncodeBlock(float* samples, Component& component, JpegOutput& out) {
    ForwardDct(samples);
    int coefficients[64];
    for (int i = 0; i < 64; ++i)
        coefficients[i] = static_cast<int>(std::lround(samples[i] * component.divisor[i]));
    const int difference = coefficients[0] - component.previousDc;
    component.previousDc = coefficients[0];
    int category = Category(difference);
    out.Bits(component.dc->code[category], component.dc->length[category]);
    // A negative number is sent as the low bits of itself minus one: -5 has category 3 and becomes
    // 010, where the leading 0 tells the decoder that it is negative. Category 0 needs no further
    // bits.
    if (category != 0)
        out.Bits(static_cast<std::uint32_t>(difference < 0 ? difference - 1 : difference),
                 category);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        // Zig-zag order moves towards the high frequencies, which are often zero after
        // quantisation, and so makes long runs.
        const int value = coefficients[kZigZag[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        // A symbol can count only 15 zeros. Twenty zeros before a 3 give one 0xF0, then symbol
        // 0x42: four zeros and a two-bit value.
        while (run > 15) {
            out.Bits(component.ac->code[0xF0], component.ac->length[0xF0]);
            run -= 16;
        }
        category = Category(value);
        const int symbol = (run << 4) | category;
        out.Bits(component.ac->code[symbol], component.ac->length[symbol]);
        out.Bits(static_cast<std::uint32_t>(value < 0 ? value - 1 : value), category);
        run = 0;
    }
    // Trailing zeros need just this end-of-block code, however many there are. When the last
    // coefficient is nonzero the block is already full and the code must be left out.
    if (run > 0)
        out.Bits(component.ac->code[0x00], component.ac->length[0x00]);
}

void WriteHuffmanTable(JpegOutput& out, int tableClassAndId, const std::uint8_t* counts,
                       const std::uint8_t* symbols) {
    int total = 0;
    for (int i = 0; i < 16; ++i)
        total += counts[i];
    out.Word(0xFFC4);
    // The length counts its own two bytes, the table id, the 16 counts and the symbols: 31 for a
    // DC table, 181 for an AC table.
    out.Word(2 + 1 + 16 + total);
    out.Byte(static_cast<std::uint8_t>(tableClassAndId));
    out.Bytes(counts, 16);
    out.Bytes(symbols, static_cast<std::size_t>(total));
}

// Leaves the output just after the scan header, where the coded blocks must follow directly. The
// tables written here must be the ones that EncodeBlock and the divisors use, or a decoder would
// rebuild another picture.
void WriteHeaders(JpegOutput& out, const BgraView& image, const std::uint16_t luma[64],
                  const std::uint16_t chroma[64], int lumaSampling) {
    out.Word(0xFFD8);
    // JFIF 1.01, density in dots per inch: 96 x 96, no thumbnail.
    static const std::uint8_t kJfif[14] = {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0};
    out.Word(0xFFE0);
    out.Word(16);
    out.Bytes(kJfif, sizeof(kJfif));
    for (int table = 0; table < 2; ++table) {
        const std::uint16_t* values = table == 0 ? luma : chroma;
        out.Word(0xFFDB);
        out.Word(2 + 65);
        out.Byte(static_cast<std::uint8_t>(table));  // 8-bit entries
        for (int k = 0; k < 64; ++k)
            out.Byte(static_cast<std::uint8_t>(values[kZigZag[k]]));
    }
    out.Word(0xFFC0);  // baseline
    out.Word(8 + 3 * 3);
    out.Byte(8);
    // The frame header takes the height before the width.
    out.Word(image.height);
    out.Word(image.width);
    out.Byte(3);
    // Horizontal factor in the high four bits, vertical in the low: 0x22 for halved chroma, 0x11
    // for full chroma.
    const std::uint8_t sampling = static_cast<std::uint8_t>(lumaSampling << 4 | lumaSampling);
    // Three bytes per component: id, sampling factors, quantisation table. Cb and Cr share table
    // 1.
    const std::uint8_t components[9] = {1, sampling, 0, 2, 0x11, 1, 3, 0x11, 1};
    out.Bytes(components, sizeof(components));
    // The high digit of the id is 0 for DC and 1 for AC; the low digit is the table number that
    // the scan header refers to.
    WriteHuffmanTable(out, 0x00, kDcLumaCounts, kDcSymbols);
    WriteHuffmanTable(out, 0x10, kAcLumaCounts, kAcLumaSymbols);
    WriteHuffmanTable(out, 0x01, kDcChromaCounts, kDcSymbols);
    WriteHuffmanTable(out, 0x11, kAcChromaCounts, kAcChromaSymbols);
    out.Word(0xFFDA);
    out.Word(6 + 2 * 3);
    out.Byte(3);
    const std::uint8_t scan[6] = {1, 0x00, 2, 0x11, 3, 0x11};
    out.Bytes(scan, sizeof(scan));
    // Coefficients 0 to 63 in a single pass, as a baseline scan requires.
    const std::uint8_t spectral[3] = {0, 63, 0};
    out.Bytes(spectral, sizeof(spectral));
}

// Stores reciprocals so that quantising is one multiplication per coefficient. For a first
// quantiser of 16 the factor is 1 / (16 x 8) = 1/128, which turns the 6400 of a flat block of 100
// into 50.
void SetDivisors(const std::uint16_t quant[64], float divisor[64]) {
    static const double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                        1.0, 0.785694958, 0.541196100, 0.275899379};
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int i = row * 8 + column;
            divisor[i] =
                static_cast<float>(1.0 / (quant[i] * kAanScale[row] * kAanScale[column] * 8.0));
        }
    }
}

}  // namespace

void JpegQuantTable(int quality, bool chroma, std::uint16_t table[64]) {
    quality = std::clamp(quality, 1, 100);
    // Quality 25 gives scale 200 and doubles the steps; 75 gives 50, so 16 becomes 8. At 100 the
    // scale is 0 and the lower clamp makes each entry 1, which also avoids a division by zero in
    // SetDivisors. The upper clamp keeps entries within the one byte that the header gives them.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const std::uint8_t* base = chroma ? kChromaQuant : kLumaQuant;
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<std::uint16_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
}

bool WriteJpeg(const BgraView& image, int quality, const ByteSink& sink) {
    // These checks come before any output, so refused input leaves the sink untouched.
    if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || image.width > kMaxSide ||
        image.height > kMaxSide || image.stride < image.width * 4) {
        return false;
    }
    quality = std::clamp(quality, 1, 100);
    std::uint16_t lumaQuant[64];
    std::uint16_t chromaQuant[64];
    JpegQuantTable(quality, false, lumaQuant);
    JpegQuantTable(quality, true, chromaQuant);
    // From quality 90 chroma keeps full resolution; below that, one chroma block covers 16 x 16
    // pixels.
    const int sampling = quality >= 90 ? 1 : 2;  // luma blocks per chroma block, each way
    const int mcuSize = 8 * sampling;

    JpegOutput out(sink);
    WriteHeaders(out, image, lumaQuant, chromaQuant, sampling);
    // Cb and Cr use the same codes but need separate entries, because each follows its own
    // previous DC value.
    Component components[3] = {{&DcLuma(), &AcLuma(), {}, 0},
                               {&DcChroma(), &AcChroma(), {}, 0},
                               {&DcChroma(), &AcChroma(), {}, 0}};
    SetDivisors(lumaQuant, components[0].divisor);
    SetDivisors(chromaQuant, components[1].divisor);
    SetDivisors(chromaQuant, components[2].divisor);

    // One row of MCUs at a time, as level-shifted Y, Cb and Cr planes; edges repeat the last
    // pixel so that partial blocks do not ring.
    const int mcuColumns = (image.width + mcuSize - 1) / mcuSize;
    // Rounded up to whole MCUs: a width of 100 with 16-pixel MCUs gives 7 columns and 112 samples,
    // the last 12 of them repeats.
    const int planeWidth = mcuColumns * mcuSize;
    std::vector<float> planes[3];
    // The planes hold a single MCU row and are refilled for each one, so their size does not grow
    // with the image height.
    for (auto& plane : planes)
        plane.resize(static_cast<std::size_t>(planeWidth) * mcuSize);
    float block[64];
    for (int top = 0; top < image.height; top += mcuSize) {
        for (int y = 0; y < mcuSize; ++y) {
            const int sourceY = std::min(top + y, image.height - 1);
            const std::uint8_t* row =
                image.bits + static_cast<std::ptrdiff_t>(sourceY) * image.stride;
            float* lumaRow = &planes[0][static_cast<std::size_t>(y) * planeWidth];
            float* blueRow = &planes[1][static_cast<std::size_t>(y) * planeWidth];
            float* redRow = &planes[2][static_cast<std::size_t>(y) * planeWidth];
            for (int x = 0; x < planeWidth; ++x) {
                const std::uint8_t* pixel = row + std::min(x, image.width - 1) * 4;
                // The fourth byte, alpha, is not read, so transparent pixels are stored with
                // whatever colour they carry.
                const float b = pixel[0];
                const float g = pixel[1];
                const float r = pixel[2];
                // The luma weights add up to 1, and subtracting 128 centres the range on zero. The
                // chroma weights add up to 0, so grey already gives 0 there and needs no shift.
                lumaRow[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                blueRow[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                redRow[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
            }
        }
        for (int column = 0; column < mcuColumns; ++column) {
            const int left = column * mcuSize;
            // An MCU holds its luma blocks left to right and top to bottom, then one Cb and one Cr
            // block: six blocks with halved chroma, three without.
            for (int by = 0; by < sampling; ++by) {
                for (int bx = 0; bx < sampling; ++bx) {
                    for (int y = 0; y < 8; ++y) {
                        std::memcpy(block + y * 8,
                                    &planes[0][static_cast<std::size_t>(by * 8 + y) * planeWidth +
                                               left + bx * 8],
                                    8 * sizeof(float));
                    }
                    EncodeBlock(block, components[0], out);
                }
            }
            for (int c = 1; c < 3; ++c) {
                // Each chroma sample is the mean of a sampling x sampling square.
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        float sum = 0;
                        for (int dy = 0; dy < sampling; ++dy) {
                            const float* source =
                                &planes[c]
                                       [static_cast<std::size_t>(y * sampling + dy) * planeWidth +
                                        left + x * sampling];
                            for (int dx = 0; dx < sampling; ++dx)
                                sum += source[dx];
                        }
                        // With a sampling of 1 this divides a single sample by 1, so
                        // full-resolution chroma passes unchanged.
                        block[y * 8 + x] = sum / static_cast<float>(sampling * sampling);
                    }
                }
                EncodeBlock(block, components[c], out);
            }
        }
        // A refusing sink ends the encode at the next flush; pieces that it took earlier stay
        // written.
        if (!out.FlushIfFull())
            return false;
    }
    // The waiting bits must go out before the end marker, or the last block would be cut short.
    // The marker itself is written without stuffing.
    out.AlignBits();
    out.Word(0xFFD9);
    // Sends what is left below the threshold; a small image reaches the sink only here.
    return out.Flush();
}

}  // namespace Glimtak
