#pragma once
// The splash card's layout and progress animation. Portable: no platform headers.

#include <cstdint>

namespace WebView2ToolHost {

inline constexpr int kSplashWidth = 440;
inline constexpr int kSplashHeight = 196;
inline constexpr int kSplashTrackMargin = 30;
inline constexpr std::uint64_t kSplashSweepMs = 1450;

struct SplashOrigin {
    int x = 0;
    int y = 0;
};

// Centred over the main window's rectangle, wherever it stands (also partly off-screen).
SplashOrigin SplashOriginFor(int left, int top, int right, int bottom);

struct Span {
    int from = 0;
    int to = 0;
    bool IsEmpty() const { return to <= from; }
};

struct SweepSpans {
    Span segment;
    Span highlight;  // empty whenever the segment is
};

// The moving segment and its highlight at a tick count, for a card width wide; the sweep
// enters and leaves the track once every 1.45 s whatever the repaint rate.
SweepSpans SweepAt(std::uint64_t tickMs, int width);

}  // namespace WebView2ToolHost
