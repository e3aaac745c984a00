/*
 * Fits an image size into the preview grid with one scale for both sides.
 */
#include "engine/preview_size.h"

namespace Glimtak {
namespace {

int ScaledSide(int side, double scale) {
    const int scaled = static_cast<int>(side * scale + 0.5);
    return scaled < 1 ? 1 : scaled;
}

}  // namespace

PreviewSize ComputePreviewSize(int width, int height) {
    double scale = width <= 1400 ? 1.0 : 1400.0 / width;
    // Only ever lowers the scale, so the width limit still holds: 1000 × 1800 gets 0.5, hence 500
    // × 900.
    if (height * scale > 900)
        scale = 900.0 / height;
    return {ScaledSide(width, scale), ScaledSide(height, scale)};
}

}  // namespace Glimtak
