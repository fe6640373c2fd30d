#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"
#include "tesmora/gl/image.h"

class GlContext;

// A GL 2D texture, level 0 only. Its filters reach GL at each upload.
class Texture : public RefCounted {
public:
    // Takes a texture name; no storage until the first upload.
    Texture(uint32_t magFilter, uint32_t minFilter);
    Texture(GlContext& context, const Image& image, uint32_t magFilter, uint32_t minFilter);
    ~Texture() override;

    // Takes effect at the next upload.
    void setMagFilter(uint32_t filter);

    // Binds the texture on the active unit and hands GL the pixels (or null): the whole
    // image when width, height or format changed since the last upload, else in place.
    // Then sets both filters and GL_REPEAT wrapping. Format 3 and unknown codes are
    // ignored without any GL call.
    void upload(GlContext& context, const ImageMeta& meta, const void* pixels);

    uint32_t name;
    ImageMeta uploadedMeta;  // all 0 before the first upload
    uint32_t magFilter;
    uint32_t minFilter;
};
