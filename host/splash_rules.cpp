/*
 * Pure arithmetic for the splash card: SplashOriginFor places it once, while SweepAt is asked at
 * each paint and keeps no state between calls.
 */
#include "host/splash_rules.h"

#include <algorithm>

namespace WebView2ToolHost {

SplashOrigin SplashOriginFor(int left, int top, int right, int bottom) {
    // Integer division rounds toward zero, also for a window smaller than the card.
    return {left + (right - left - kSplashWidth) / 2, top + (bottom - top - kSplashHeight) / 2};
}

SweepSpans SweepAt(std::uint64_t tickMs, int width) {
    const std::int64_t t = static_cast<std::int64_t>(tickMs % kSplashSweepMs);
    // At width 440, t = 725 gives p = 249: segment 161..279, highlight 202..238. At t = 0 the
    // segment is 30..30, so empty.
    const int p = static_cast<int>(t * (width + 58) / static_cast<std::int64_t>(kSplashSweepMs));
    const int trackEnd = width - kSplashTrackMargin;
    SweepSpans spans;
    spans.segment = {std::max(kSplashTrackMargin, p - 88), std::min(trackEnd, p + 30)};
    if (!spans.segment.IsEmpty())
        spans.highlight = {std::max(kSplashTrackMargin, p - 47), std::min(trackEnd, p - 11)};
    return spans;
}

}  // namespace WebView2ToolHost
