#pragma once
#include <cstdint>

#include "tesmora/gl/image.h"

// The layout of an image of that size and format, as computeLayout completes it;
// `bytesPerPixel` stays only for a format it does not know.
inline ImageMeta layout(int32_t width, int32_t height, uint32_t format, int32_t bytesPerPixel = 0) {
    ImageMeta meta{width, height, format, bytesPerPixel, 0};
    meta.computeLayout();
    return meta;
}
