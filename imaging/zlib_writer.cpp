/*
 * Turns a stream of bytes into a zlib stream, handing finished bytes to the caller's vector as it
 * goes. Write copies input into a sliding buffer and Compress turns it into literals and
 * back-references, using hash heads and chains of older positions. These symbols and their
 * frequencies pile up until the symbol arrays are full or Finish is called; EmitBlock then derives
 * Huffman codes from the frequencies and packs header and symbols through PutBits. Buffer
 * positions, hash tables and pending bits persist between calls, so input may be cut anywhere.
 * Finish must come last, since only it writes the final block and checksum.
 */
#include "imaging/zlib_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Glimtak {
namespace {

constexpr int kMinMatch = 4;  // the hash covers four bytes
constexpr int kMaxMatch = 258;
// Candidates tried per position. Screenshots repeat exactly or not at all, so a longer search
// buys little and costs the most on photographs.
constexpr int kMaxChain = 6;
// Matches up to this length have every position hashed; longer ones (runs, repeated rows) only
// their start, which keeps flat areas fast.
constexpr int kInsertLimit = 32;
// After this many positions without a match, the search steps over bytes it expects to be
// noise; the step grows by one for each further run of this length.
constexpr int kSkipShift = 5;

// Entry i belongs to deflate symbol 257 + i: the symbol stands for the base length, and
// kLengthExtra[i] plain bits after it carry the amount above the base. The distance tables work
// the same way, with symbols from 0.
const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The block header lists the code lengths of the run symbols in this fixed order, which decoders
// also assume. Zeros at its end can be left off, so the order must not change.
const int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Direct lookups from a length or distance to its code, so that counting and emitting a match need
// no search.
struct CodeTables {
    std::uint8_t lengthCode[kMaxMatch + 1];  // length -> index into kLengthBase
    std::uint8_t nearDistance[512];          // distance - 1 below 512 -> code
    std::uint8_t farDistance[256];           // (distance - 1) >> 7 -> code
    CodeTables() {
        for (int code = 0; code < 29; ++code) {
            // Length 258 has code 28 to itself. Code 27 therefore stops at 257, although its five
            // extra bits could reach 227 + 31 = 258.
            const int last = code == 28 ? kMaxMatch : kLengthBase[code + 1] - 1;
            for (int length = kLengthBase[code]; length <= last && length <= kMaxMatch; ++length)
                lengthCode[length] = static_cast<std::uint8_t>(code);
        }
        lengthCode[kMaxMatch] = 28;
        for (int code = 0; code < 30; ++code) {
            const int first = kDistanceBase[code];
            const int last = first + (1 << kDistanceExtra[code]) - 1;
            for (int distance = first; distance <= last; ++distance) {
                if (distance - 1 < 512)
                    nearDistance[distance - 1] = static_cast<std::uint8_t>(code);
                // From distance 257 on, each code spans whole groups of 128 distances, so one
                // entry per group is exact. Nearer codes overwrite each other in the first
                // entries, but DistanceCode reads this table only above 512.
                farDistance[(distance - 1) >> 7] = static_cast<std::uint8_t>(code);
            }
        }
    }
    // Expects 1 to 32768. Distance 513 gives index 512 >> 7 = 4 and code 18; 32768 gives index 255
    // and code 29.
    int DistanceCode(int distance) const {
        return distance <= 512 ? nearDistance[distance - 1] : farDistance[(distance - 1) >> 7];
    }
};

// Built on the first call and shared read-only by every writer afterwards.
const CodeTables& Tables() {
    static const CodeTables tables;
    return tables;
}

// Copied with memcpy because positions in the buffer have no alignment. Four bytes must be
// readable at the address.
std::uint32_t Load32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

std::uint64_t Load64(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return value;
}

// Keeps the top 16 bits of the product, which depend on all four bytes. The result indexes head_,
// so the 16 here must equal kHashBits. Different bytes may share a hash, so Compress compares the
// bytes themselves.
std::uint32_t HashOf(std::uint32_t fourBytes) {
    return (fourBytes * 2654435761u) >> (32 - 16);
}

// Bytes that agree from the start, up to limit. The two ranges may overlap (distance 1).
int MatchLength(const std::uint8_t* older, const std::uint8_t* current, int limit) {
    int length = 0;
    while (length + 8 <= limit) {
        const std::uint64_t difference = Load64(older + length) ^ Load64(current + length);
        // The lowest set bit of the XOR marks the first differing byte, as the first byte in
        // memory is the lowest one on a little-endian machine. A lowest set bit of 19 means 19 >>
        // 3 = 2 more bytes agree.
        if (difference != 0)
            return length + (std::countr_zero(difference) >> 3);
        length += 8;
    }
    // Fewer than eight bytes remain before limit, so they are compared singly and nothing past
    // limit is read.
    while (length < limit && older[length] == current[length])
        ++length;
    return length;
}

// Code 110 of length 3 becomes 011, so that PutBits, which fills from the low bit, sends the
// leading 1 first.
std::uint16_t ReverseBits(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return static_cast<std::uint16_t>(reversed);
}

// Canonical codes for the lengths, bit-reversed because deflate sends codes from their top bit
// into a stream that is filled from the low bit.
void MakeCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    int perLength[16] = {};
    for (int i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    // Unused symbols have length 0 and must not take up code space, or the first codes would start
    // too high.
    perLength[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        // The first code of each length follows the last shorter code, extended by a zero bit.
        // Lengths {2, 1, 2} give next[1] = 0 and next[2] = 2, so the symbols get 10, 0 and 11
        // before reversal. A decoder rebuilds the same codes from the lengths alone.
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < count; ++i)
        codes[i] = lengths[i] != 0 ? ReverseBits(next[lengths[i]]++, lengths[i]) : 0;
}

// A lone code is given a partner so that every decoder sees a complete code.
void CompleteCode(std::uint8_t* lengths, int count) {
    int used = 0;
    for (int i = 0; i < count; ++i)
        used += lengths[i] != 0 ? 1 : 0;
    // Unused symbols are taken from the lowest up until two are in use. A block without matches
    // has no distance symbols at all, and then symbols 0 and 1 get one bit each.
    for (int i = 0; used < 2 && i < count; ++i) {
        if (lengths[i] == 0) {
            lengths[i] = 1;
            ++used;
        }
    }
    if (used == 2) {
        for (int i = 0; i < count; ++i) {
            if (lengths[i] != 0)
                lengths[i] = 1;
        }
    }
}

struct LengthRun {
    std::uint8_t symbol;  // 0..15 a length, 16 repeat previous, 17 and 18 runs of zeros
    // The repeat count less the smallest one the symbol can express: 3 for symbols 16 and 17, 11
    // for symbol 18. Unused for plain lengths.
    std::uint8_t extra;
};

// The run-length form of the code lengths of a dynamic block header.
int EncodeLengthRuns(const std::uint8_t* lengths, int count, LengthRun* runs) {
    int written = 0;
    int i = 0;
    while (i < count) {
        const std::uint8_t value = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            // A run of 140 zeros becomes symbol 18 with extra 127 for 138 of them, and the last
            // two go out as plain zeros below.
            while (run >= 11) {
                const int piece = std::min(run, 138);
                runs[written++] = {18, static_cast<std::uint8_t>(piece - 11)};
                run -= piece;
            }
            if (run >= 3) {
                runs[written++] = {17, static_cast<std::uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it, so the value itself must be sent once first.
            // Eight equal lengths become the value, a repeat of six and one plain value.
            runs[written++] = {value, 0};
            --run;
            while (run >= 3) {
                const int piece = std::min(run, 6);
                runs[written++] = {16, static_cast<std::uint8_t>(piece - 3)};
                run -= piece;
            }
        }
        // One or two leftovers are too few for a repeat symbol, whose minimum is three.
        while (run-- > 0)
            runs[written++] = {value, 0};
    }
    return written;
}

}  // namespace

// Both sums must come in already reduced below the modulus, and they leave that way, so data may
// be split across calls at any point. A new stream starts from a = 1, b = 0; the single byte 97
// then gives 98 for both.
void UpdateAdler32(std::uint32_t& a, std::uint32_t& b, const std::uint8_t* data, std::size_t size) {
    constexpr std::uint32_t kModulus = 65521;
    // 5552 bytes is the longest stretch whose sums cannot overflow 32 bits before the modulo.
    while (size > 0) {
        std::size_t piece = std::min<std::size_t>(size, 5552);
        size -= piece;
        // Adds the same sums as the tail loop, in fixed groups of eight. As 5552 is a multiple of
        // 8, the tail has work only in the last piece.
        while (piece >= 8) {
            for (int i = 0; i < 8; ++i) {
                a += data[i];
                b += a;
            }
            data += 8;
            piece -= 8;
        }
        while (piece-- > 0) {
            a += *data++;
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
}

// Builds a Huffman tree, counts how many leaves lie at each depth, shortens depths beyond maxBits,
// and then deals the lengths out by frequency. There must be no more than 2^maxBits used symbols,
// or no code could fit; the calls here, with at most 286 symbols in 15 bits and 19 in 7, stay far
// below that.
void BuildCodeLengths(const std::uint32_t* frequency, int count, int maxBits,
                      std::uint8_t* lengths) {
    std::fill(lengths, lengths + count, std::uint8_t{0});
    std::vector<int> leaves;
    for (int i = 0; i < count; ++i) {
        if (frequency[i] != 0)
            leaves.push_back(i);
    }
    if (leaves.empty())
        return;
    // A tree of one leaf would give it depth 0, which means unused, so the only symbol gets one
    // bit.
    if (leaves.size() == 1) {
        lengths[leaves[0]] = 1;
        return;
    }
    std::stable_sort(leaves.begin(), leaves.end(),
                     [frequency](int x, int y) { return frequency[x] < frequency[y]; });
    // Huffman's construction with two queues: the sorted leaves and the inner nodes, which are
    // made in order of weight.
    const int leafCount = static_cast<int>(leaves.size());
    // Leaves take indices 0 to leafCount - 1, inner nodes follow in the order they are made, and
    // the root is last. Weights are 64-bit so that sums of 32-bit frequencies cannot overflow.
    const int nodeCount = 2 * leafCount - 1;
    std::vector<std::uint64_t> weight(nodeCount);
    std::vector<int> parent(nodeCount, -1);
    for (int i = 0; i < leafCount; ++i)
        weight[i] = frequency[leaves[i]];
    int nextLeaf = 0;
    int nextInner = leafCount;
    for (int node = leafCount; node < nodeCount; ++node) {
        int picked[2];
        for (int& pick : picked) {
            // Takes the lighter of the two queue fronts; nextInner >= node means no inner node is
            // waiting. Ties go to the leaf, which keeps the tree shallow. Frequencies 1, 1, 2, 4
            // merge to 2, 4 and 8, giving lengths 3, 3, 2, 1.
            if (nextLeaf < leafCount &&
                (nextInner >= node || weight[nextLeaf] <= weight[nextInner]))
                pick = nextLeaf++;
            else
                pick = nextInner++;
        }
        weight[node] = weight[picked[0]] + weight[picked[1]];
        parent[picked[0]] = parent[picked[1]] = node;
    }
    std::vector<int> depth(nodeCount, 0);
    std::vector<int> perDepth(nodeCount + 1, 0);
    int deepest = 0;
    // A parent has a higher index than its children, so walking down from the root finds each
    // parent's depth already set.
    for (int node = nodeCount - 2; node >= 0; --node) {
        depth[node] = depth[parent[node]] + 1;
        if (node < leafCount) {
            ++perDepth[depth[node]];
            deepest = std::max(deepest, depth[node]);
        }
    }
    // Too deep: move pairs of the deepest leaves up, each time lengthening a shallower leaf, so
    // the code stays complete (the adjustment JPEG uses for its 16-bit limit).
    for (int bits = deepest; bits > maxBits; --bits) {
        // One leaf of the pair moves up into their parent's place, and the other joins a shallower
        // leaf one level below where that leaf was. With maxBits 2, lengths 1, 2, 3, 3 become 2,
        // 2, 2, 2. The number of leaves stays the same.
        while (perDepth[bits] > 0) {
            int shallower = bits - 2;
            while (perDepth[shallower] == 0)
                --shallower;
            perDepth[bits] -= 2;
            perDepth[bits - 1] += 1;
            perDepth[shallower + 1] += 2;
            perDepth[shallower] -= 1;
        }
    }
    // The most frequent symbols take the shortest codes.
    int leaf = leafCount - 1;
    // The counts add up to leafCount, so walking back from the heaviest leaf gives each one
    // exactly one length.
    for (int bits = 1; bits <= std::min(deepest, maxBits); ++bits) {
        for (int i = 0; i < perDepth[bits]; ++i)
            lengths[leaves[leaf--]] = static_cast<std::uint8_t>(bits);
    }
}

// The two header bytes go out at once, before any Write. The vector is not owned and must outlive
// the writer.
ZlibWriter::ZlibWriter(std::vector<std::uint8_t>* out)
    : out_(out),
      buffer_(kBufferSize + 8),
      head_(std::size_t{1} << kHashBits, -1),
      chain_(kWindow, -1),
      symbols_(kMaxSymbols),
      distances_(kMaxSymbols) {
    // Deflate with a 32 KB window, "fast" level; 0x785E is a multiple of 31.
    out_->push_back(0x78);
    out_->push_back(0x5E);
}

// Input after Finish is ignored. The checksum covers the uncompressed bytes, so it is updated
// before they are split into pieces.
void ZlibWriter::Write(const std::uint8_t* data, std::size_t size) {
    if (finished_)
        return;
    UpdateAdler32(adlerA_, adlerB_, data, size);
    while (size > 0) {
        // By now Compress has worked to within 258 bytes of the end of the full buffer, so Slide
        // is sure to free space and the next piece is never empty.
        if (filled_ == kBufferSize)
            Slide();
        const std::size_t piece = std::min<std::size_t>(size, kBufferSize - filled_);
        std::memcpy(buffer_.data() + filled_, data, piece);
        filled_ += static_cast<int>(piece);
        data += piece;
        size -= piece;
        Compress(false);
    }
}

// The order matters: the held-back input becomes symbols, the last block is written even if it
// holds only its end marker, and the bits are padded to a whole byte before the checksum. A second
// call does nothing.
void ZlibWriter::Finish() {
    if (finished_)
        return;
    Compress(true);
    EmitBlock(true);
    FlushBits();
    const std::uint32_t adler = (adlerB_ << 16) | adlerA_;
    // The checksum goes out highest byte first, unlike the bit stream. Sums of 98 and 98 are
    // written as 00 62 00 62.
    for (int shift = 24; shift >= 0; shift -= 8)
        out_->push_back(static_cast<std::uint8_t>(adler >> shift));
    finished_ = true;
}

// Keeps the last window of history (a whole number of windows is dropped, so that the chain
// slots keep their places) and moves every stored position down with it.
void ZlibWriter::Slide() {
    // With position_ at 196400 in a full buffer, (196400 - 32768) / 32768 is 4, so 131072 bytes
    // are dropped and at least one full window stays before position_.
    const int shift = (position_ - kWindow) / kWindow * kWindow;
    if (shift <= 0)
        return;
    std::memmove(buffer_.data(), buffer_.data() + shift, static_cast<std::size_t>(filled_ - shift));
    filled_ -= shift;
    position_ -= shift;
    // Positions that fell out of the buffer become -1, which ends a chain. Missing either table
    // here would let later searches compare against the wrong bytes.
    for (std::int32_t& entry : head_)
        entry = entry >= shift ? entry - shift : -1;
    for (std::int32_t& entry : chain_)
        entry = entry >= shift ? entry - shift : -1;
}

void ZlibWriter::Compress(bool final) {
    const int end = filled_;
    // Unless this is the end, 258 bytes are held back so that a match is not cut short by where a
    // Write happened to end. With less input than that, stop is not above position and the loop
    // does nothing.
    const int stop = final ? end : end - kMaxMatch;
    const std::uint8_t* base = buffer_.data();
    constexpr int kMask = kWindow - 1;
    int position = position_;
    while (position < stop) {
        const int available = end - position;
        // Reached only in the final call: the last three bytes or fewer cannot fill a hash and go
        // out as literals.
        if (available < kMinMatch) {
            AddLiteral(base[position++]);
            continue;
        }
        const std::uint32_t current = Load32(base + position);
        const std::uint32_t hash = HashOf(current);
        // The old head is read before this position replaces it, and is kept as the next link of
        // the chain.
        std::int32_t candidate = head_[hash];
        head_[hash] = position;
        chain_[position & kMask] = candidate;
        const int limit = std::min(kMaxMatch, available);
        const int lowest = position - kWindow;
        int bestLength = 0;
        int bestDistance = 0;
        for (int tries = kMaxChain; candidate >= 0 && candidate >= lowest && tries > 0; --tries) {
            const std::uint8_t* older = base + candidate;
            // A longer match must also agree at offset bestLength, so one byte rules out most
            // candidates. The four-byte test then weeds out hash collisions and ensures the
            // minimum length. The offset stays inside the input because the loop ends once limit
            // is reached.
            if (older[bestLength] == base[position + bestLength] && Load32(older) == current) {
                const int length = MatchLength(older, base + position, limit);
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = position - candidate;
                    if (length >= limit)
                        break;
                }
            }
            const std::int32_t next = chain_[candidate & kMask];
            // A candidate exactly 32768 back shares its slot with the current position, which has
            // just overwritten it. Following only strictly older links also guarantees that the
            // loop ends.
            if (next >= candidate)
                break;  // the slot was reused by a newer position: the chain ends here
            candidate = next;
        }
        if (bestLength >= kMinMatch) {
            AddMatch(bestLength, bestDistance);
            misses_ = 0;
            if (bestLength <= kInsertLimit) {
                // The match's start is already hashed, so this adds the positions inside it, as
                // far as four bytes are left to hash.
                for (int i = 1; i < bestLength && end - (position + i) >= kMinMatch; ++i) {
                    const int at = position + i;
                    const std::uint32_t atHash = HashOf(Load32(base + at));
                    chain_[at & kMask] = head_[atHash];
                    head_[atHash] = at;
                }
            }
            position += bestLength;
            continue;
        }
        AddLiteral(base[position++]);
        ++misses_;
        // After 32 misses one extra byte is passed over, after 64 two. Skipped bytes are sent as
        // literals but not hashed, so no later match can start at them. The next match resets the
        // count.
        for (int skip = misses_ >> kSkipShift; skip > 0 && position < stop; --skip)
            AddLiteral(base[position++]);
    }
    position_ = position;
}

// Stores the byte with distance 0, which no match can have, so EmitBlock can tell the two apart. A
// full array is emitted at once, leaving room for the next symbol.
void ZlibWriter::AddLiteral(std::uint8_t value) {
    symbols_[symbolCount_] = value;
    distances_[symbolCount_] = 0;
    ++literalFrequency_[value];
    if (++symbolCount_ == kMaxSymbols)
        EmitBlock(false);
}

// Only the symbol frequencies are counted; the extra bits have a fixed size and play no part in
// the code. The largest distance, 32768, still fits in 16 bits.
void ZlibWriter::AddMatch(int length, int distance) {
    const CodeTables& tables = Tables();
    symbols_[symbolCount_] = static_cast<std::uint16_t>(length);
    distances_[symbolCount_] = static_cast<std::uint16_t>(distance);
    ++literalFrequency_[257 + tables.lengthCode[length]];
    ++distanceFrequency_[tables.DistanceCode(distance)];
    if (++symbolCount_ == kMaxSymbols)
        EmitBlock(false);
}

// Fewer than 32 bits are pending between calls and callers add at most 15, so the 64-bit store
// cannot overflow. value must have no bits set above count, or they would spoil what follows.
void ZlibWriter::PutBits(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value) << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 32) {
        const std::uint32_t low = static_cast<std::uint32_t>(bits_);
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
            static_cast<std::uint8_t>(low >> 16), static_cast<std::uint8_t>(low >> 24)};
        out_->insert(out_->end(), bytes, bytes + 4);
        bits_ >>= 32;
        bitCount_ -= 32;
    }
}

// Rounds up to whole bytes with zero bits on top: 11 pending bits become two bytes. This belongs
// only at the end of the stream, as blocks follow each other without padding.
void ZlibWriter::FlushBits() {
    while (bitCount_ > 0) {
        out_->push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    bits_ = 0;
    bitCount_ = 0;
}

// One block with codes of its own (the dynamic form), for the symbols gathered so far.
void ZlibWriter::EmitBlock(bool final) {
    const CodeTables& tables = Tables();
    // The end marker is sent once per block and needs a code even if no other symbol was gathered.
    literalFrequency_[256] = 1;  // end of block
    std::uint8_t literalLengths[286];
    std::uint8_t distanceLengths[30];
    BuildCodeLengths(literalFrequency_, 286, 15, literalLengths);
    BuildCodeLengths(distanceFrequency_, 30, 15, distanceLengths);
    CompleteCode(literalLengths, 286);
    CompleteCode(distanceLengths, 30);
    int literalCount = 286;
    // Trailing unused symbols are left out of the header, but the format needs at least 257
    // literal codes and one distance code.
    while (literalCount > 257 && literalLengths[literalCount - 1] == 0)
        --literalCount;
    int distanceCount = 30;
    while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0)
        --distanceCount;

    std::uint8_t allLengths[286 + 30];
    std::memcpy(allLengths, literalLengths, literalCount);
    std::memcpy(allLengths + literalCount, distanceLengths, distanceCount);
    LengthRun runs[286 + 30];
    // Both sets of lengths are encoded as one sequence, so a run may cross from the literals into
    // the distances.
    const int runCount = EncodeLengthRuns(allLengths, literalCount + distanceCount, runs);
    std::uint32_t runFrequency[19] = {};
    for (int i = 0; i < runCount; ++i)
        ++runFrequency[runs[i].symbol];
    std::uint8_t runLengths[19];
    // The lengths of this third code are sent in three bits each, hence the limit of 7.
    BuildCodeLengths(runFrequency, 19, 7, runLengths);
    CompleteCode(runLengths, 19);
    std::uint16_t runCodes[19];
    MakeCodes(runLengths, 19, runCodes);
    int orderCount = 19;
    while (orderCount > 4 && runLengths[kCodeLengthOrder[orderCount - 1]] == 0)
        --orderCount;

    // The header is one bit for the last block, two for the dynamic type, and then the three
    // counts less their minimums. A decoder reads these fields in exactly this order.
    PutBits(final ? 1 : 0, 1);
    PutBits(2, 2);
    PutBits(static_cast<std::uint32_t>(literalCount - 257), 5);
    PutBits(static_cast<std::uint32_t>(distanceCount - 1), 5);
    PutBits(static_cast<std::uint32_t>(orderCount - 4), 4);
    for (int i = 0; i < orderCount; ++i)
        PutBits(runLengths[kCodeLengthOrder[i]], 3);
    for (int i = 0; i < runCount; ++i) {
        const LengthRun& run = runs[i];
        PutBits(runCodes[run.symbol], runLengths[run.symbol]);
        if (run.symbol == 16)
            PutBits(run.extra, 2);
        else if (run.symbol == 17)
            PutBits(run.extra, 3);
        else if (run.symbol == 18)
            PutBits(run.extra, 7);
    }

    std::uint16_t literalCodes[286];
    std::uint16_t distanceCodes[30];
    MakeCodes(literalLengths, 286, literalCodes);
    MakeCodes(distanceLengths, 30, distanceCodes);
    // Length 20 at distance 100 is sent as symbol 269 with extra 1 in two bits, then distance code
    // 13 with extra 3 in five bits. Extra bits go in as plain numbers, without the reversal the
    // codes need.
    for (int i = 0; i < symbolCount_; ++i) {
        const int value = symbols_[i];
        const int distance = distances_[i];
        if (distance == 0) {
            PutBits(literalCodes[value], literalLengths[value]);
            continue;
        }
        const int lengthIndex = tables.lengthCode[value];
        PutBits(literalCodes[257 + lengthIndex], literalLengths[257 + lengthIndex]);
        if (kLengthExtra[lengthIndex] != 0)
            PutBits(static_cast<std::uint32_t>(value - kLengthBase[lengthIndex]),
                    kLengthExtra[lengthIndex]);
        const int distanceIndex = tables.DistanceCode(distance);
        PutBits(distanceCodes[distanceIndex], distanceLengths[distanceIndex]);
        if (kDistanceExtra[distanceIndex] != 0)
            PutBits(static_cast<std::uint32_t>(distance - kDistanceBase[distanceIndex]),
                    kDistanceExtra[distanceIndex]);
    }
    PutBits(literalCodes[256], literalLengths[256]);

    // The counts start afresh for the next block's codes. The buffer, hash tables and pending bits
    // are left alone, so later matches can reach back across the block boundary.
    symbolCount_ = 0;
    std::fill(std::begin(literalFrequency_), std::end(literalFrequency_), 0u);
    std::fill(std::begin(distanceFrequency_), std::end(distanceFrequency_), 0u);
}

}  // namespace Glimtak
