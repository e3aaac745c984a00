// Feeds arbitrary argument texts through the engine's command path at several reply capacities.
// The first byte picks the capacity; the rest is read as UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/run_ui_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const int kCapacities[] = {0, 1, 2, 17, 64, 262144};
    const int capacity = kCapacities[data[0] % 6];
    std::vector<char16_t> args;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        args.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    args.push_back(0);

    std::vector<char16_t> out(static_cast<std::size_t>(capacity) + 1, u'#');
    const int code =
        Glimtak::RunUiCommand(args.data(), capacity > 0 ? out.data() : nullptr, capacity);
    if (code != 0 && code != 2)
        std::abort();
    if (capacity > 0) {
        // The reply ends inside the buffer and nothing lands past it.
        bool terminated = false;
        for (int i = 0; i < capacity && !terminated; ++i)
            terminated = out[static_cast<std::size_t>(i)] == 0;
        if (!terminated || out[static_cast<std::size_t>(capacity)] != u'#')
            std::abort();
    }
    return 0;
}
