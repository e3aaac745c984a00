#pragma once
// Spare full-size pixel buffers kept between captures. A fresh screen-sized DIB section costs
// tens of milliseconds at 1080p and over a hundred at 4K (every page is faulted in on first
// touch), and captures, their annotated copies and the overlay's frames all want the same size
// again and again. The pool keeps at most three buffers, all of the size last asked for: asking
// for another size releases them (the screen changed), and so does clearing the capture.

#include <mutex>
#include <vector>

#include "imaging/pixel_image.h"

namespace Glimtak {

class PixelImagePool {
public:
    static constexpr int kMaxSpares = 3;

    // Makes out a width x height image: a spare of that size when one is kept (its pixels are
    // whatever they were: the caller overwrites every byte), else a new, zeroed one. Another size
    // than the pool's releases every spare and becomes the pool's size. False, with out empty,
    // when no image can be made.
    bool Take(int width, int height, PixelImage& out);
    // Takes image back as a spare when it has the pool's size and there is room; otherwise it is
    // released. Either way image is empty afterwards.
    void Give(PixelImage& image);
    // Releases every spare.
    void Clear();
    int SpareCount();

private:
    std::mutex lock_;  // a leaf lock: nothing else is taken while it is held
    std::vector<PixelImage> spares_;
    int width_ = 0;
    int height_ = 0;
};

// The engine's pool of screen-sized buffers, shared by capture, overlay and annotated copies.
PixelImagePool& FullSizeImages();

// An image borrowed from FullSizeImages and given back when the borrower goes out of scope.
struct PooledImage {
    PixelImage image;

    PooledImage() = default;
    ~PooledImage() { FullSizeImages().Give(image); }
    PooledImage(const PooledImage&) = delete;
    PooledImage& operator=(const PooledImage&) = delete;
};

}  // namespace Glimtak
