#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"

// Pixel layouts of an image. Texture::upload knows every code but kImageRgb.
enum ImageFormat : uint32_t {
    kImageAlpha = 0,     // 1 byte: alpha
    kImageRedGreen = 1,  // 2 bytes: red, green
    kImageRgb565 = 2,    // one native 16-bit word: red bits 15-11, green 10-5, blue 4-0
    kImageRgb = 3,       // 3 bytes, never uploaded
    kImageRgba = 4,      // 4 bytes: red, green, blue, alpha
    kImageBgra = 5,      // 4 bytes: blue, green, red, alpha
};

// Size and layout of an image: set width, height and format, then computeLayout.
// Pixel (x, y) lies at y * stride + x * bytesPerPixel.
struct ImageMeta {
    int32_t width;
    int32_t height;
    uint32_t format;  // an ImageFormat; codes above 5 are unknown
    int32_t bytesPerPixel;
    int32_t stride;

    // Bytes per pixel from the format (an unknown code keeps what is there), then the
    // row size brought up to a multiple of 4, GL's default unpack alignment.
    void computeLayout();
};

// A block of pixels in memory, its own or borrowed.
class Image : public RefCounted {
public:
    // Allocates height * stride bytes, not cleared.
    explicit Image(const ImageMeta& meta);
    // Works on `pixels`, which stay the caller's and must outlive the image.
    Image(const ImageMeta& meta, uint8_t* pixels);
    ~Image() override;

    // Zeroes all height * stride bytes, padding included.
    void clear();
    // Copies the source's bytes with its top-left pixel at column x, row y, without any
    // conversion. What lies outside this image is left out; images of different bytes
    // per pixel copy nothing.
    void blit(int32_t x, int32_t y, const Image& source);

    const ImageMeta meta;
    uint8_t* const pixels;
    const uint8_t ownsPixels;
};
