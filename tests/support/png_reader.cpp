/*
 * Turns a PNG held in memory into BGRA rows: ReadPng walks the chunks and joins the IDAT payloads,
 * InflateZlib expands that stream into filtered rows, and a last loop undoes the row filters and
 * reorders the channels. Inflating draws its bits from one BitReader, whose position and failure
 * flag are shared by the block, table and symbol routines, so these must run in stream order. Both
 * Decoder tables are rebuilt for each compressed block before InflateCodes uses them. The size
 * computed from IHDR caps the inflated output.
 */
#include "tests/support/png_reader.h"

#include <cstdlib>
#include <cstring>

namespace Glimtak::Testing {
namespace {

// Serves a byte array as a bit stream. The next unread bit is bit 0 of buffer_, available_ counts
// the valid bits from there up, and position_ is the next byte to load, which can be several bytes
// ahead of what was consumed. failed_ is never cleared, so a caller may read several fields and
// test it once.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Reads count bits (up to 16), low bit first; sets failed_ past the end.
    std::uint32_t Bits(int count) {
        // A count of 0 gives 0 and consumes nothing, which suits length and distance codes without
        // extra bits.
        Fill();
        if (available_ < count) {
            failed_ = true;
            return 0;
        }
        const std::uint32_t value = static_cast<std::uint32_t>(buffer_ & ((1u << count) - 1));
        buffer_ >>= count;
        available_ -= count;
        return value;
    }
    // Shows the next 15 bits without consuming them. Near the end of the input the absent high
    // bits read as 0 and nothing fails yet; Skip then refuses a code longer than the bits really
    // left.
    std::uint32_t Peek15() {
        Fill();
        return static_cast<std::uint32_t>(buffer_ & 0x7FFF);
    }
    // Loads nothing itself, so it relies on the Fill that Peek15 did just before.
    bool Skip(int count) {
        if (available_ < count) {
            failed_ = true;
            return false;
        }
        buffer_ >>= count;
        available_ -= count;
        return true;
    }
    void AlignToByte() {
        // Fill adds whole bytes, so the remainder is what is left of a partly consumed byte: of 21
        // bits, 5 are dropped and 16 stay.
        const int drop = available_ % 8;
        buffer_ >>= drop;
        available_ -= drop;
    }
    // Whole bytes after alignment: first those still in the bit buffer, then the input.
    bool Bytes(std::uint8_t* out, std::size_t count) {
        for (; count > 0 && available_ >= 8; --count) {
            *out++ = static_cast<std::uint8_t>(buffer_);
            buffer_ >>= 8;
            available_ -= 8;
        }
        // position_ never exceeds size_, so the subtraction cannot wrap.
        if (count > size_ - position_) {
            failed_ = true;
            return false;
        }
        std::memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    std::size_t BytePosition() const {
        return position_ - static_cast<std::size_t>(available_ / 8);
    }
    bool failed() const { return failed_; }

private:
    void Fill() {
        // With at most 56 bits held, one more byte still fits in the 64 and no loaded bit is lost.
        while (available_ <= 56 && position_ < size_) {
            buffer_ |= static_cast<std::uint64_t>(data_[position_++]) << available_;
            available_ += 8;
        }
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint64_t buffer_ = 0;
    int available_ = 0;
    bool failed_ = false;
};

// A full 15-bit lookup table: entry = symbol << 4 | length, 0 for a code that does not exist.
struct Decoder {
    std::vector<std::uint32_t> table = std::vector<std::uint32_t>(1u << 15, 0);

    // Takes one code length per symbol, at most 15, with 0 for an unused symbol. Lengths that
    // leave part of the code space open are accepted; the gaps stay 0 and make Decode return -1.
    bool Build(const std::uint8_t* lengths, int count) {
        int perLength[16] = {};
        for (int i = 0; i < count; ++i)
            ++perLength[lengths[i]];
        perLength[0] = 0;
        // Counts the codes still free at each length. Lengths 1, 2, 2 leave 1, then 0, an exact
        // fit; three codes of length 1 give -1 and are refused.
        int left = 1;
        for (int bits = 1; bits < 16; ++bits) {
            left = left * 2 - perLength[bits];
            if (left < 0)
                return false;  // over-subscribed
        }
        // The first canonical code of each length. For lengths 1, 2, 2 the codes start at 0 and
        // binary 10, so the symbols get 0, 10 and 11.
        int next[16] = {};
        int code = 0;
        for (int bits = 1; bits < 16; ++bits) {
            code = (code + perLength[bits - 1]) << 1;
            next[bits] = code;
        }
        // A decoder is reused from block to block, so the codes of the previous block must go.
        std::fill(table.begin(), table.end(), 0u);
        for (int symbol = 0; symbol < count; ++symbol) {
            const int length = lengths[symbol];
            if (length == 0)
                continue;
            const int canonical = next[length]++;
            // Codes arrive high bit first, but the reader puts the first bit lowest, so the code
            // is mirrored. It then takes each slot whose low bits match: binary 10 becomes 01 and
            // fills slots 1, 5, 9 and so on.
            int reversed = 0;
            for (int i = 0; i < length; ++i)
                reversed |= ((canonical >> i) & 1) << (length - 1 - i);
            for (int fill = reversed; fill < (1 << 15); fill += 1 << length)
                table[fill] =
                    static_cast<std::uint32_t>(symbol) << 4 | static_cast<std::uint32_t>(length);
        }
        return true;
    }
    int Decode(BitReader& bits) const {
        const std::uint32_t entry = table[bits.Peek15()];
        if ((entry & 15) == 0 || !bits.Skip(static_cast<int>(entry & 15)))
            return -1;
        return static_cast<int>(entry >> 4);
    }
};

// Indexed by symbol minus 257: symbol 266 is index 9, base 13 with 1 extra bit, so a length of 13
// or 14.
const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbol 10 has base 33 and 4 extra bits, which covers 33 to 48.
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends to out until the end-of-block symbol 256. Since out holds the earlier blocks too, a
// distance may reach back into them. A failure leaves the partial output in place.
bool InflateCodes(BitReader& bits, const Decoder& literals, const Decoder& distances,
                  std::vector<std::uint8_t>& out, std::size_t limit) {
    for (;;) {
        const int symbol = literals.Decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            if (out.size() >= limit)
                return false;
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256)
            return true;
        const int lengthIndex = symbol - 257;
        // The fixed code also has entries for 286 and 287, which stand for no length and must not
        // reach the tables.
        if (lengthIndex >= 29)
            return false;
        const int length =
            kLengthBase[lengthIndex] + static_cast<int>(bits.Bits(kLengthExtra[lengthIndex]));
        const int distanceIndex = distances.Decode(bits);
        if (distanceIndex < 0 || distanceIndex >= 30)
            return false;
        const std::size_t distance =
            kDistanceBase[distanceIndex] + bits.Bits(kDistanceExtra[distanceIndex]);
        // One test covers both reads of extra bits, because the failure flag sticks. The distance
        // test keeps the subtraction below from wrapping.
        if (bits.failed() || distance > out.size() || out.size() + length > limit)
            return false;
        const std::size_t from = out.size() - distance;
        // Source and target may overlap, so bytes go one at a time: distance 1 with length 5
        // repeats the last byte five times.
        for (int i = 0; i < length; ++i)
            out.push_back(out[from + static_cast<std::size_t>(i)]);
    }
}

// Only 30 of the 32 five-bit distance codes get an entry; the other two decode to -1.
bool FixedCodes(Decoder& literals, Decoder& distances) {
    std::uint8_t lengths[288];
    for (int i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::uint8_t distanceLengths[30];
    std::memset(distanceLengths, 5, sizeof(distanceLengths));
    return literals.Build(lengths, 288) && distances.Build(distanceLengths, 30);
}

// Reads the lengths of a small run code first, then uses that code to read the literal and
// distance lengths, and builds both tables from those.
bool DynamicCodes(BitReader& bits, Decoder& literals, Decoder& distances) {
    static const int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int literalCount = static_cast<int>(bits.Bits(5)) + 257;
    const int distanceCount = static_cast<int>(bits.Bits(5)) + 1;
    const int orderCount = static_cast<int>(bits.Bits(4)) + 4;
    // The 5-bit fields can reach 288 and 32, more than the lengths array below has room for.
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::uint8_t runLengths[19] = {};
    for (int i = 0; i < orderCount; ++i)
        runLengths[kOrder[i]] = static_cast<std::uint8_t>(bits.Bits(3));
    Decoder runs;
    if (!runs.Build(runLengths, 19))
        return false;
    // Literal and distance lengths form one sequence, so a repeat may cross from the first group
    // into the second; they are split only when the tables are built.
    std::uint8_t lengths[286 + 30] = {};
    int index = 0;
    while (index < literalCount + distanceCount) {
        const int symbol = runs.Decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[index++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (index == 0)
                return false;
            value = lengths[index - 1];
            repeat = 3 + static_cast<int>(bits.Bits(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.Bits(3));
        } else {
            repeat = 11 + static_cast<int>(bits.Bits(7));
        }
        if (index + repeat > literalCount + distanceCount)
            return false;
        while (repeat-- > 0)
            lengths[index++] = value;
    }
    // A block without a code for symbol 256 could never end.
    if (lengths[256] == 0 || bits.failed())
        return false;
    return literals.Build(lengths, literalCount) &&
           distances.Build(lengths + literalCount, distanceCount);
}

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The CRC-32 of PNG chunks, computed bit by bit. It covers the type and the data, which lie side
// by side in the file, so one call takes both.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Starts from a fresh image, so a failure carries no half-read size or pixels.
ReadImage Fail(const char* why) {
    ReadImage image;
    image.error = why;
    return image;
}

// Returns whichever neighbour is nearest to a + b - c. Ties go to a, then b, and the writer's
// filter depends on that order. For 10, 20 and 15 the estimate is 15, so c is returned.
int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

}  // namespace

// expectedSize is only an upper limit: shorter output with a matching checksum still returns true,
// so the caller compares the size. After a failure out may hold partial data.
bool InflateZlib(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t expectedSize) {
    out.clear();
    // Six bytes hold just the header and the checksum. The first two, read as one number, must
    // divide by 31: 78 9C passes, as 0x789C is 31 * 996. A preset dictionary is refused.
    if (size < 6 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 ||
        ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20) != 0) {
        return false;
    }
    out.reserve(expectedSize);
    BitReader bits(data + 2, size - 2);
    Decoder literals;
    Decoder distances;
    bool last = false;
    while (!last) {
        last = bits.Bits(1) != 0;
        const std::uint32_t type = bits.Bits(2);
        if (bits.failed())
            return false;
        if (type == 0) {
            bits.AlignToByte();
            std::uint8_t header[4];
            if (!bits.Bytes(header, 4))
                return false;
            // The length comes with its complement, both low byte first: 05 00 FA FF means 5
            // bytes.
            const unsigned length = header[0] | header[1] << 8;
            const unsigned inverse = header[2] | header[3] << 8;
            if ((length ^ 0xFFFF) != inverse || out.size() + length > expectedSize)
                return false;
            const std::size_t at = out.size();
            out.resize(at + length);
            if (!bits.Bytes(out.data() + at, length))
                return false;
        } else if (type == 1 || type == 2) {
            if (!(type == 1 ? FixedCodes(literals, distances)
                            : DynamicCodes(bits, literals, distances)) ||
                !InflateCodes(bits, literals, distances, out, expectedSize)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // The checksum starts on a byte boundary, after the padding of the last block.
    bits.AlignToByte();
    std::uint8_t trailer[4];
    if (!bits.Bytes(trailer, 4))
        return false;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : out) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return BigEndian(trailer) == ((b << 16) | a);
}

ReadImage ReadPng(const std::vector<std::uint8_t>& file) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
        return Fail("not a PNG signature");
    ReadImage image;
    std::vector<std::uint8_t> compressed;
    std::size_t at = 8;
    bool sawHeader = false;
    bool sawEnd = false;
    int bitDepth = 0;
    while (!sawEnd) {
        // at never passes the end of the file, so this cannot wrap. An empty chunk takes 12 bytes:
        // length, type and CRC.
        if (file.size() - at < 12)
            return Fail("truncated chunk");
        const std::uint32_t length = BigEndian(&file[at]);
        if (length > file.size() - at - 12)
            return Fail("chunk longer than the file");
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = &file[at + 8];
        if (Crc32(type, length + 4) != BigEndian(data + length))
            return Fail("chunk CRC mismatch");
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || sawHeader)
                return Fail("bad IHDR");
            sawHeader = true;
            // A value too large for int turns negative and is refused below along with 0.
            image.width = static_cast<int>(BigEndian(data));
            image.height = static_cast<int>(BigEndian(data + 4));
            bitDepth = data[8];
            image.colorType = data[9];
            if (image.width <= 0 || image.height <= 0 || image.width > 32768 ||
                image.height > 32768 || bitDepth != 8 || data[10] != 0 || data[11] != 0 ||
                data[12] != 0 ||
                (image.colorType != 0 && image.colorType != 2 && image.colorType != 4 &&
                 image.colorType != 6)) {
                return Fail("unsupported IHDR");
            }
        } else if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && data[8] == 1) {
            // Pixels per metre to dots per inch: 3780 gives 96.012. With another unit the chunk is
            // skipped and dpiX stays 0.
            image.dpiX = BigEndian(data) * 0.0254;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            // A capital first letter marks a chunk that a reader must understand, PLTE among them;
            // lower-case ones are passed over.
            return Fail("unknown critical chunk");
        }
        at += 12 + length;
    }
    if (!sawHeader)
        return Fail("no IHDR");
    // The zeros belong to colour types already refused at IHDR.
    static const int kChannels[7] = {1, 0, 3, 0, 2, 0, 4};
    const int channels = kChannels[image.colorType];
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * channels;
    // Each row has one filter byte in front.
    const std::size_t rawSize = (rowBytes + 1) * static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> raw;
    if (!InflateZlib(compressed.data(), compressed.size(), raw, rawSize) || raw.size() != rawSize)
        return Fail("image data damaged");

    // The filters treat the row above the first as zeros.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::vector<std::uint8_t> row(rowBytes);
    image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* line = &raw[(rowBytes + 1) * static_cast<std::size_t>(y)];
        const int filter = line[0];
        if (filter > 4)
            return Fail("bad filter type");
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Left, above and above-left, one whole pixel away and already unfiltered; outside the
            // image they count as 0.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4)
                predicted = PaethPredictor(a, b, c);
            // The sum wraps modulo 256: 200 + 100 gives 44.
            row[i] = static_cast<std::uint8_t>(line[1 + i] + predicted);
        }
        std::uint8_t* out = &image.bgra[static_cast<std::size_t>(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, out += 4) {
            const std::uint8_t* pixel = &row[static_cast<std::size_t>(x) * channels];
            if (channels <= 2) {
                out[0] = out[1] = out[2] = pixel[0];
                out[3] = channels == 2 ? pixel[1] : 255;
            } else {
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                out[3] = channels == 4 ? pixel[3] : 255;
            }
        }
        // The old buffer can be reused uncleared, since each byte is rewritten before it is read.
        previous.swap(row);
    }
    image.ok = true;
    return image;
}

}  // namespace Glimtak::Testing
