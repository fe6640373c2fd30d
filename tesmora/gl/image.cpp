#include "tesmora/gl/image.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of a height * stride block; nothing for an empty or negative size.
size_t blockBytes(const ImageMeta& meta) {
    if (meta.height <= 0 || meta.stride <= 0) {
        return 0;
    }
    return static_cast<size_t>(meta.height) * static_cast<size_t>(meta.stride);
}

}  // namespace

void ImageMeta::computeLayout() {
    switch (format) {
        case kImageAlpha: bytesPerPixel = 1; break;
        case kImageRedGreen:
        case kImageRgb565: bytesPerPixel = 2; break;
        case kImageRgb: bytesPerPixel = 3; break;
        case kImageRgba:
        case kImageBgra: bytesPerPixel = 4; break;
        default: break;  // an unknown code keeps the bytes per pixel it was given
    }
    // Unsigned, so that an absurd width wraps instead of overflowing.
    const uint32_t rowBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(bytesPerPixel);
    stride = static_cast<int32_t>((rowBytes + 3u) & ~3u);
}

Image::Image(const ImageMeta& meta)
    : meta(meta), pixels(new uint8_t[blockBytes(meta)]), ownsPixels(1) {}

Image::Image(const ImageMeta& meta, uint8_t* pixels) : meta(meta), pixels(pixels), ownsPixels(0) {}

Image::~Image() {
    if (ownsPixels && pixels != nullptr) {
        delete[] pixels;
    }
}

void Image::clear() {
    if (pixels != nullptr) {
        std::memset(pixels, 0, blockBytes(meta));
    }
}

void Image::blit(int32_t x, int32_t y, const Image& source) {
    const int64_t bpp = meta.bytesPerPixel;
    if (source.meta.bytesPerPixel != bpp || bpp <= 0) {
        return;
    }
    // The part of the source that lands inside this image.
    const int64_t left = std::max<int64_t>(0, -int64_t{x});
    const int64_t top = std::max<int64_t>(0, -int64_t{y});
    const int64_t right = std::min<int64_t>(source.meta.width, int64_t{meta.width} - x);
    const int64_t bottom = std::min<int64_t>(source.meta.height, int64_t{meta.height} - y);
    if (left >= right || top >= bottom) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>((right - left) * bpp);
    auto from = [&](int64_t r) { return source.pixels + r * source.meta.stride + left * bpp; };
    auto to = [&](int64_t r) { return pixels + (y + r) * meta.stride + (x + left) * bpp; };
    // Rows go bottom up when the destination lies after the source in shared memory,
    // so that a shifted copy within one image reads every row before it is overwritten.
    if (reinterpret_cast<uintptr_t>(to(top)) > reinterpret_cast<uintptr_t>(from(top))) {
        for (int64_t r = bottom - 1; r >= top; --r) std::memmove(to(r), from(r), rowBytes);
    } else {
        for (int64_t r = top; r < bottom; ++r) std::memmove(to(r), from(r), rowBytes);
    }
}
