#pragma once
// A streaming zlib (deflate) compressor tuned for screenshots: greedy matching over a short hash
// chain finds the long runs and repeated rows that filtered screen pixels are made of, and skips
// ahead through noise that no match will shorten. Each block gets its own Huffman codes. Memory
// is fixed (a 192 KB input window and the tables), whatever the amount of data.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Glimtak {

class ZlibWriter {
public:
    // Compressed bytes are appended to *out as they are made; the caller may drain it between
    // calls to Write.
    explicit ZlibWriter(std::vector<std::uint8_t>* out);
    ZlibWriter(const ZlibWriter&) = delete;
    ZlibWriter& operator=(const ZlibWriter&) = delete;

    void Write(const std::uint8_t* data, std::size_t size);
    // Compresses what is left and ends the stream with its checksum. Write is not called after.
    void Finish();

private:
    static constexpr int kWindow = 32768;
    static constexpr int kHashBits = 16;
    static constexpr int kMaxSymbols = 32768;
    static constexpr int kBufferSize = 6 * kWindow;

    void Compress(bool final);
    void Slide();
    void AddLiteral(std::uint8_t value);
    void AddMatch(int length, int distance);
    void EmitBlock(bool final);
    void PutBits(std::uint32_t value, int count);
    void FlushBits();

    std::vector<std::uint8_t>* out_;
    std::vector<std::uint8_t> buffer_;  // history and input not yet compressed
    int filled_ = 0;                    // bytes of buffer_ in use
    int position_ = 0;                  // next byte to compress
    std::vector<std::int32_t> head_;    // newest position of each hash, -1 for none
    std::vector<std::int32_t> chain_;   // older position with the same hash, per window slot
    int misses_ = 0;                    // positions in a row without a match

    std::vector<std::uint16_t> symbols_;    // literal byte, or match length
    std::vector<std::uint16_t> distances_;  // 0 for a literal
    int symbolCount_ = 0;
    std::uint32_t literalFrequency_[286] = {};
    std::uint32_t distanceFrequency_[30] = {};

    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    std::uint32_t adlerA_ = 1;
    std::uint32_t adlerB_ = 0;
    bool finished_ = false;
};

// Adler-32 of data continued from (a, b), as zlib keeps it.
void UpdateAdler32(std::uint32_t& a, std::uint32_t& b, const std::uint8_t* data, std::size_t size);

// Code lengths for a prefix code over count symbols with at most maxBits bits per code; symbols
// of frequency 0 get 0. Shared by the compressors that build their own codes.
void BuildCodeLengths(const std::uint32_t* frequency, int count, int maxBits,
                      std::uint8_t* lengths);

}  // namespace Glimtak
