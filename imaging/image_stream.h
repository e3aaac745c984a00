#pragma once
// What the file writers read and where their bytes go: a read-only view of top-down 32-bit
// pixels (bytes blue, green, red, alpha) and a sink that takes the encoded bytes in order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Glimtak {

struct BgraView {
    const std::uint8_t* bits = nullptr;  // top row first
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, at least width x 4
};

// Takes the next piece of the file; false stops the writer (a full disk, a closed stream).
struct ByteSink {
    void* context = nullptr;
    bool (*write)(void* context, const std::uint8_t* data, std::size_t size) = nullptr;

    bool Write(const std::uint8_t* data, std::size_t size) const {
        return write != nullptr && write(context, data, size);
    }
};

// A sink that appends to a byte vector (tests, benchmarks, in-memory use).
inline ByteSink VectorSink(std::vector<std::uint8_t>* bytes) {
    return {bytes, [](void* context, const std::uint8_t* data, std::size_t size) {
                auto* target = static_cast<std::vector<std::uint8_t>*>(context);
                target->insert(target->end(), data, data + size);
                return true;
            }};
}

}  // namespace Glimtak
