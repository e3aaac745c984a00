#pragma once
// Timing for the benchmark programs: runs a piece of work, then prints the median and the
// 95th percentile in milliseconds. "--quick" runs only enough to prove the program still works.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Glimtak::Bench {

inline bool QuickMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            return true;
    }
    return false;
}

// Runs work once to warm up, then runs times and prints "label: median ... p95 ...".
template <typename Work>
bool Measure(const char* label, int runs, Work&& work) {
    if (!work())
        return false;
    std::vector<double> milliseconds;
    milliseconds.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return false;
        const auto end = std::chrono::steady_clock::now();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    const std::size_t p95Index =
        std::min(milliseconds.size() - 1, (milliseconds.size() * 95 + 99) / 100 - 1);
    std::printf("%-40s median %8.3f ms   p95 %8.3f ms   (%d runs)\n", label, median,
                milliseconds[p95Index], runs);
    std::fflush(stdout);
    return true;
}

}  // namespace Glimtak::Bench
