/*
 * Works one screen row at a time: CoveredSpans turns the monitor list into sorted, disjoint column
 * ranges, and both public functions read those ranges. One paints the gaps between them black, the
 * other asks whether a single range fills the whole width. Coordinates are widened to long long
 * before origins are added or subtracted, so extreme positions do not overflow.
 */
#include "imaging/monitor_cover.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Glimtak {
namespace {

// The columns [first, last) of one image row that some monitor shows, merged and in order.
using Span = std::pair<long long, long long>;

// Monitor columns are shifted into image columns and clipped to 0..width: a monitor from -100 to
// 50 with originX -20 and width 100 gives [0, 70). Ranges left empty by the clipping are dropped.
void CoveredSpans(long long screenY, long long originX, int width,
                  const std::vector<MonitorBox>& monitors, std::vector<Span>* spans) {
    spans->clear();
    for (const MonitorBox& monitor : monitors) {
        if (screenY < monitor.top || screenY >= monitor.bottom)
            continue;
        const long long first = std::max(0LL, monitor.left - originX);
        const long long last = std::min<long long>(width, monitor.right - originX);
        if (first < last)
            spans->emplace_back(first, last);
    }
    // Sorted by first column, the ranges merge in place in one pass, since merged never gets ahead
    // of the element being read. Touching ranges join too: [0,5), [3,8) and [8,10) become [0,10).
    std::sort(spans->begin(), spans->end());
    std::size_t merged = 0;
    for (const Span& span : *spans) {
        if (merged > 0 && span.first <= (*spans)[merged - 1].second) {
            (*spans)[merged - 1].second = std::max((*spans)[merged - 1].second, span.second);
        } else {
            (*spans)[merged++] = span;
        }
    }
    spans->resize(merged);
}

void PaintBlack(std::uint8_t* row, long long first, long long last) {
    for (long long x = first; x < last; ++x) {
        std::uint8_t* pixel = row + x * 4;
        pixel[0] = 0;
        pixel[1] = 0;
        pixel[2] = 0;
        pixel[3] = 255;
    }
}

}  // namespace

void BlackenUncoveredPixels(std::uint8_t* bits, int width, int height, int stride, int originX,
                            int originY, const std::vector<MonitorBox>& monitors) {
    if (bits == nullptr || width <= 0 || height <= 0)
        return;
    std::vector<Span> spans;
    spans.reserve(monitors.size());
    for (int y = 0; y < height; ++y) {
        CoveredSpans(static_cast<long long>(originY) + y, originX, width, monitors, &spans);
        std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        // next is the first column not yet dealt with. Width 10 with spans [2,4) and [6,10) paints
        // columns 0-1 and 4-5, and the call after the loop paints nothing.
        long long next = 0;
        for (const Span& span : spans) {
            PaintBlack(row, next, span.first);
            next = span.second;
        }
        PaintBlack(row, next, width);
    }
}

bool MonitorsCoverRect(int left, int top, int right, int bottom,
                       const std::vector<MonitorBox>& monitors) {
    if (right <= left || bottom <= top)
        return true;
    const long long width = static_cast<long long>(right) - left;
    std::vector<Span> spans;
    // Coverage changes only at monitor edges: one row per band between them is enough.
    std::vector<long long> bandTops = {top};
    for (const MonitorBox& monitor : monitors) {
        for (long long edge :
             {static_cast<long long>(monitor.top), static_cast<long long>(monitor.bottom)}) {
            if (edge > top && edge < bottom)
                bandTops.push_back(edge);
        }
    }
    for (long long y : bandTops) {
        CoveredSpans(y, left, static_cast<int>(std::min<long long>(width, 1LL << 30)), monitors,
                     &spans);
        // Touching ranges were merged, so a fully covered row is exactly one span from 0 to width;
        // a second span means a gap.
        if (spans.size() != 1 || spans[0].first != 0 || spans[0].second < width)
            return false;
    }
    return true;
}

}  // namespace Glimtak
