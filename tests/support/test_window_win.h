#pragma once
// Top-level test windows that paint a known pattern, for capture and overlay tests. Wine shows
// only its own windows, so every window a test looks at is made here.

#include <windows.h>

#include <cstdint>

namespace Glimtak::Testing {

// The colour the pattern window shows at client pixel (x, y): red and green follow the
// position, so a misplaced copy is caught at once.
struct PatternColor {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};
PatternColor PatternAt(int x, int y);

// A borderless top-most window at a screen rectangle. A solid window paints one colour; a
// pattern window paints PatternAt of its client coordinates.
class TestWindow {
public:
    TestWindow(const RECT& screenRect, bool pattern, COLORREF solid = RGB(0, 0, 0));
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Dispatches this thread's messages for about milliseconds, so windows paint and the display
// catches up before the screen is read.
void PumpMessagesFor(int milliseconds);

}  // namespace Glimtak::Testing
