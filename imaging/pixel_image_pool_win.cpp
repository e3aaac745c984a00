/*
 * Hands out image buffers and takes them back, so that a later request of the same size can skip
 * making a bitmap. Take sets the pool's size, and Give keeps a buffer only if it matches that
 * size. One mutex guards the spares and the size, while new bitmaps are made outside it.
 */
#include "imaging/pixel_image_pool.h"

#include <utility>

namespace Glimtak {

bool PixelImagePool::Take(int width, int height, PixelImage& out) {
    const bool fits = out.IsValid() && out.width == width && out.height == height;
    // Declared outside the locked block, so its destructor frees the bitmaps once other threads
    // can use the pool again.
    std::vector<PixelImage> dropped;  // released after the lock is let go
    {
        const std::lock_guard guard(lock_);
        if (fits) {
            // out already has the size (an overlay preparing again): nothing to hand over.
            width_ = width;
            height_ = height;
            return true;
        }
        if (width != width_ || height != height_) {
            dropped.swap(spares_);
            width_ = width;
            height_ = height;
        } else if (!spares_.empty()) {
            out = std::move(spares_.back());
            spares_.pop_back();
            return true;
        }
    }
    return out.Create(width, height);
}

void PixelImagePool::Give(PixelImage& image) {
    if (!image.IsValid()) {
        // An image can hold stale fields without being valid; this still leaves it empty for the
        // caller.
        image.Release();
        return;
    }
    {
        const std::lock_guard guard(lock_);
        if (image.width == width_ && image.height == height_ &&
            static_cast<int>(spares_.size()) < kMaxSpares) {
            spares_.push_back(std::move(image));
            return;
        }
    }
    image.Release();
}

// With the size at 0 x 0 no valid image matches, so buffers still on loan are freed when they come
// back, until Take sets a size again.
void PixelImagePool::Clear() {
    std::vector<PixelImage> dropped;
    {
        const std::lock_guard guard(lock_);
        dropped.swap(spares_);
        width_ = 0;
        height_ = 0;
    }
}

int PixelImagePool::SpareCount() {
    const std::lock_guard guard(lock_);
    return static_cast<int>(spares_.size());
}

PixelImagePool& FullSizeImages() {
    static PixelImagePool pool;
    return pool;
}

}  // namespace Glimtak
