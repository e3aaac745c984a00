/*
 * Applies mosaic, highlight and blur to BGRA pixels in place, and rescales commands from a preview
 * to the full picture. Each effect clips its rect first, returns without a change when nothing is
 * left, and then walks the rows by stride. Since the effects read the pixels they overwrite, the
 * result of overlapping ones depends on the order of the calls. MapCommandsToImage moves
 * coordinates only; widths and sizes keep their values, and the dpi it returns carries their scale
 * in the form ScaleForDpi takes.
 */
#include "imaging/annotation_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Glimtak {
namespace {

// The part of rect inside the image; empty when it misses.
bool ClipToImage(const BgraPixels& image, PixelRect rect, PixelRect& clipped) {
    // right and bottom are exclusive, so they may equal the image's width and height. The effects
    // rely on the true result for at least one pixel, which keeps their pixel counts above zero.
    clipped = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, image.width),
               std::min(rect.bottom, image.height)};
    return image.bits != nullptr && clipped.left < clipped.right && clipped.top < clipped.bottom;
}

std::uint8_t* Row(const BgraPixels& image, int y) {
    // Widened before multiplying, so that the offset into a large image does not overflow int.
    return image.bits + static_cast<std::ptrdiff_t>(y) * image.stride;
}

}  // namespace

int ScaleForDpi(int value, int dpi) {
    if (dpi == 0)
        dpi = 96;
    const long long product = static_cast<long long>(value) * dpi;
    // Division cuts towards zero, so half of 96 is added with the product's sign: 3 at 144 dpi is
    // 432, plus 48 is 480, giving 5; -3 gives -5.
    const long long rounded = product >= 0 ? (product + 48) / 96 : (product - 48) / 96;
    return static_cast<int>(rounded);
}

void ApplyMosaic(BgraPixels image, PixelRect rect, int cell) {
    PixelRect area;
    if (!ClipToImage(image, rect, area))
        return;
    // Also keeps the loops moving, as a cell of 0 would never advance them.
    cell = std::max(cell, 2);
    // Cells start at the clipped corner, so a rect that begins left of the image has its first
    // cell at column 0.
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
            // Cells at the right and bottom edge may be smaller, so each divides by its own number
            // of pixels.
            const unsigned long long count =
                static_cast<unsigned long long>(cellRight - cellLeft) * (cellBottom - cellTop);
            const auto averageBlue = static_cast<std::uint8_t>(blue / count);
            const auto averageGreen = static_cast<std::uint8_t>(green / count);
            const auto averageRed = static_cast<std::uint8_t>(red / count);
            // A second walk is needed because the average is known only after the whole cell was
            // read.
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
    // In the byte order of the pixels: 0xFF8000 becomes 0, 128, 255.
    const unsigned overlay[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* pixel = Row(image, y) + area.left * 4;
        for (int x = area.left; x < area.right; ++x, pixel += 4) {
            for (int channel = 0; channel < 3; ++channel) {
                // The weights add up to 255, so the result stays within a byte. A channel of 100
                // under 255 gives (19100 + 16320) / 255 = 138, rounded down.
                pixel[channel] = static_cast<std::uint8_t>(
                    (pixel[channel] * 191u + overlay[channel] * 64u) / 255u);
            }
            pixel[3] = 255;
        }
    }
}

int BlurCellSize(int strength) {
    return 2 + 2 * std::clamp(strength, kMinBlurStrength, kMaxBlurStrength);
}

void ApplyBlur(BgraPixels image, PixelRect rect, int strength) {
    PixelRect area;
    if (!ClipToImage(image, rect, area))
        return;
    const int cell = BlurCellSize(strength);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // Rounded up so that a partial cell gets its own column: width 10 with cell 4 gives 3, the
    // last one 2 pixels wide.
    const int columns = (width + cell - 1) / cell;
    const int rows = (height + cell - 1) / cell;
    // Three channels per grid cell, row-major.
    std::vector<int> grid(static_cast<std::size_t>(columns) * rows * 3);
    const auto gridAt = [&](std::vector<int>& values, int i, int j) {
        return &values[(static_cast<std::size_t>(j) * columns + i) * 3];
    };
    for (int j = 0; j < rows; ++j) {
        const int top = area.top + j * cell;
        const int bottom = std::min(top + cell, area.bottom);
        for (int i = 0; i < columns; ++i) {
            const int left = area.left + i * cell;
            const int right = std::min(left + cell, area.right);
            // int is enough: the largest cell is 42 × 42, and 1764 × 255 is 449820.
            int sum[3] = {0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* pixel = Row(image, y) + left * 4;
                for (int x = left; x < right; ++x, pixel += 4) {
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
            const int count = (right - left) * (bottom - top);
            int* value = gridAt(grid, i, j);
            for (int c = 0; c < 3; ++c)
                value[c] = (sum[c] + count / 2) / count;
        }
    }
    // A 1-2-1 pass on the coarse grid turns the bilinear tent below into a bell, without which
    // the cells' diamonds stay visible.
    std::vector<int> smoothed(grid.size());
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // At the edges the cell stands in for its missing neighbour, so a flat area, or a grid
            // of one column, keeps its values.
            const int* left = gridAt(grid, std::max(i - 1, 0), j);
            const int* centre = gridAt(grid, i, j);
            const int* right = gridAt(grid, std::min(i + 1, columns - 1), j);
            int* out = gridAt(smoothed, i, j);
            for (int c = 0; c < 3; ++c)
                out[c] = (left[c] + 2 * centre[c] + right[c] + 2) / 4;
        }
    }
    // Must wait for the whole first pass, as it reads rows above and below. It writes back into
    // grid, which the up-sampling reads.
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int* up = gridAt(smoothed, i, std::max(j - 1, 0));
            const int* centre = gridAt(smoothed, i, j);
            const int* down = gridAt(smoothed, i, std::min(j + 1, rows - 1));
            int* out = gridAt(grid, i, j);
            for (int c = 0; c < 3; ++c)
                out[c] = (up[c] + 2 * centre[c] + down[c] + 2) / 4;
        }
    }
    // Bilinear between cell centres, in half-pixel units so that everything stays integer.
    const int span = 2 * cell;
    // The two grid cells that a pixel lies between, and the weight of the second in parts of span.
    // The defaults mean the first cell alone.
    struct Tap {
        int first = 0;
        int second = 0;
        int fraction = 0;
    };
    const auto tapFor = [&](int offset, int cells) {
        Tap tap;
        // The distance from the centre of cell 0 in half pixels. With cell 4 and span 8, offset 1
        // gives -1 and takes cell 0 alone; offset 2 gives 1, so 7 parts of cell 0 and 1 part of
        // cell 1.
        const int u = 2 * offset + 1 - cell;
        if (u <= 0)
            return tap;
        tap.first = u / span;
        tap.fraction = u % span;
        tap.second = tap.first + 1;
        // Past the last centre there is no cell to blend with, so the last one is used flat. This
        // also keeps the index inside the grid.
        if (tap.second >= cells) {
            tap.first = tap.second = cells - 1;
            tap.fraction = 0;
        }
        return tap;
    };
    // The column taps are the same in every row, so they are worked out once.
    std::vector<Tap> columnTaps(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columnTaps[static_cast<std::size_t>(x)] = tapFor(x, columns);
    const int denominator = span * span;
    for (int y = 0; y < height; ++y) {
        const Tap rowTap = tapFor(y, rows);
        const int fy = rowTap.fraction;
        // The area can be overwritten from here on, because grid holds all that is still needed of
        // the old pixels.
        std::uint8_t* pixel = Row(image, area.top + y) + area.left * 4;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const Tap& columnTap = columnTaps[static_cast<std::size_t>(x)];
            const int fx = columnTap.fraction;
            const int* topLeft = gridAt(grid, columnTap.first, rowTap.first);
            const int* topRight = gridAt(grid, columnTap.second, rowTap.first);
            const int* bottomLeft = gridAt(grid, columnTap.first, rowTap.second);
            const int* bottomRight = gridAt(grid, columnTap.second, rowTap.second);
            for (int c = 0; c < 3; ++c) {
                // The four weights add up to span², so the quotient stays within 0..255. span is
                // at most 84, and 7056 × 255 fits an int.
                const int value = topLeft[c] * (span - fx) * (span - fy) +
                                  topRight[c] * fx * (span - fy) +
                                  bottomLeft[c] * (span - fx) * fy + bottomRight[c] * fx * fy;
                pixel[c] = static_cast<std::uint8_t>((value + denominator / 2) / denominator);
            }
            pixel[3] = 255;
        }
    }
}

// Changes list in place, so a second call would scale it again. An unusable or equal grid size
// leaves it untouched.
int MapCommandsToImage(AnnotationCommandList& list, int gridWidth, int gridHeight, int imageWidth,
                       int imageHeight) {
    if (gridWidth <= 0 || gridHeight <= 0 || (gridWidth == imageWidth && gridHeight == imageHeight))
        return 96;
    const auto scaleX = [&](std::int32_t x) {
        // Computed in double, as x * imageWidth could overflow int. From a grid of 800 to 1200, x
        // = 101 gives 151.5 and becomes 152.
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
        // command.points is not mapped: BuildCommands fills it only for version 2, which is
        // already in picture pixels.
        command.to = {scaleX(command.to.x), scaleY(command.to.y)};
    }
    const long dpi = std::lround(96.0 * imageWidth / gridWidth);
    // The lower bound matters because ScaleForDpi reads 0 as 96. 800 to 1200 gives 144; the upper
    // bound is a factor of 64.
    return static_cast<int>(std::clamp<long>(dpi, 1, 96 * 64));
}

}  // namespace Glimtak
