#include "imaging/annotation_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Glimtak {
namespace {

// The part of rect inside the image; empty when it misses.
bool ClipToImage(const BgraPixels& image, PixelRect rect, PixelRect& clipped) {
    clipped = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, image.width),
               std::min(rect.bottom, image.height)};
    return image.bits != nullptr && clipped.left < clipped.right && clipped.top < clipped.bottom;
}

std::uint8_t* Row(const BgraPixels& image, int y) {
    return image.bits + static_cast<std::ptrdiff_t>(y) * image.stride;
}

long long IntegerSquareRoot(long long value) {
    long long root = 0;
    long long bit = 1LL << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

}  // namespace

int ScaleForDpi(int value, int dpi) {
    if (dpi == 0)
        dpi = 96;
    const long long product = static_cast<long long>(value) * dpi;
    const long long rounded = product >= 0 ? (product + 48) / 96 : (product - 48) / 96;
    return static_cast<int>(rounded);
}

ArrowHead ComputeArrowHead(PixelPoint from, PixelPoint to, int dpi) {
    // 64-bit arithmetic: far-apart points would overflow the squared length in 32 bits. Points
    // beyond any screen are brought into range by halving both offsets, which keeps the direction.
    long long dx = static_cast<long long>(to.x) - from.x;
    long long dy = static_cast<long long>(to.y) - from.y;
    constexpr long long kLimit = 1LL << 30;
    while (dx >= kLimit || dx <= -kLimit || dy >= kLimit || dy <= -kLimit) {
        dx /= 2;
        dy /= 2;
    }
    const long long squared = dx * dx + dy * dy;
    ArrowHead head;
    if (squared == 0)
        return head;
    const long long length = IntegerSquareRoot(squared);
    const long long arm = std::max(ScaleForDpi(14, dpi), 6);
    const long long baseX = to.x - dx * arm / length;
    const long long baseY = to.y - dy * arm / length;
    const long long offsetX = dy * arm / (2 * length);
    const long long offsetY = dx * arm / (2 * length);
    head.present = true;
    head.first = {static_cast<std::int32_t>(baseX + offsetX),
                  static_cast<std::int32_t>(baseY - offsetY)};
    head.second = {static_cast<std::int32_t>(baseX - offsetX),
                   static_cast<std::int32_t>(baseY + offsetY)};
    return head;
}

void ApplyMosaic(BgraPixels image, PixelRect rect, int cell) {
    PixelRect area;
    if (!ClipToImage(image, rect, area))
        return;
    cell = std::max(cell, 2);
    for (int cellTop = area.top; cellTop < area.bottom; cellTop += cell) {
        const int cellBottom = std::min(cellTop + cell, area.bottom);
        for (int cellLeft = area.left; cellLeft < area.right; cellLeft += cell) {
            const int cellRight = std::min(cellLeft + cell, area.right);
            unsigned long long blue = 0, green = 0, red = 0;
            for (int y = cellTop; y < cellBottom; ++y) {
                const std::uint8_t* pixel = Row(image, y) + cellLeft * 4;
                for (int x = cellLeft; x < cellRight; ++x, pixel += 4) {
                    blue += pixel[0];
                    green += pixel[1];
                    red += pixel[2];
                }
            }
            const unsigned long long count =
                static_cast<unsigned long long>(cellRight - cellLeft) * (cellBottom - cellTop);
            const auto averageBlue = static_cast<std::uint8_t>(blue / count);
            const auto averageGreen = static_cast<std::uint8_t>(green / count);
            const auto averageRed = static_cast<std::uint8_t>(red / count);
            for (int y = cellTop; y < cellBottom; ++y) {
                std::uint8_t* pixel = Row(image, y) + cellLeft * 4;
                for (int x = cellLeft; x < cellRight; ++x, pixel += 4) {
                    pixel[0] = averageBlue;
                    pixel[1] = averageGreen;
                    pixel[2] = averageRed;
                    pixel[3] = 255;
                }
            }
        }
    }
}

void ApplyHighlight(BgraPixels image, PixelRect rect, std::uint32_t color) {
    PixelRect area;
    if (!ClipToImage(image, rect, area))
        return;
    const unsigned overlay[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* pixel = Row(image, y) + area.left * 4;
        for (int x = area.left; x < area.right; ++x, pixel += 4) {
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = static_cast<std::uint8_t>(
                    (pixel[channel] * 191u + overlay[channel] * 64u) / 255u);
            }
            pixel[3] = 255;
        }
    }
}

int MapCommandsToImage(AnnotationCommandList& list, int gridWidth, int gridHeight, int imageWidth,
                       int imageHeight) {
    if (gridWidth <= 0 || gridHeight <= 0 || (gridWidth == imageWidth && gridHeight == imageHeight))
        return 96;
    const auto scaleX = [&](std::int32_t x) {
        return static_cast<std::int32_t>(std::clamp<double>(
            std::llround(static_cast<double>(x) * imageWidth / gridWidth), INT32_MIN, INT32_MAX));
    };
    const auto scaleY = [&](std::int32_t y) {
        return static_cast<std::int32_t>(std::clamp<double>(
            std::llround(static_cast<double>(y) * imageHeight / gridHeight), INT32_MIN, INT32_MAX));
    };
    for (AnnotationCommand& command : list) {
        command.rect = {scaleX(command.rect.left), scaleY(command.rect.top),
                        scaleX(command.rect.right), scaleY(command.rect.bottom)};
        command.from = {scaleX(command.from.x), scaleY(command.from.y)};
        command.to = {scaleX(command.to.x), scaleY(command.to.y)};
    }
    const long dpi = std::lround(96.0 * imageWidth / gridWidth);
    return static_cast<int>(std::clamp<long>(dpi, 1, 96 * 64));
}

}  // namespace Glimtak
