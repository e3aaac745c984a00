#pragma once
// The grid of at most 1400 × 900 that the page drew in while its preview was that small: shapes
// payloads of that first version carry coordinates in this grid, mapped onto the picture from it.

namespace Glimtak {

struct PreviewSize {
    int width = 1;
    int height = 1;
};

// Scale 1 up to 1400 wide, else 1400 / width; then 900 / height if the height still exceeds
// 900. Each side is rounded half up and is at least 1.
PreviewSize ComputePreviewSize(int width, int height);

}  // namespace Glimtak
