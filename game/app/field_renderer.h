#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"
#include "tesmora/gl/batch.h"
#include "tesmora/gl/image.h"
#include "tesmora/gl/texture.h"

class Field;
class GlContext;

// Draws the field over the whole viewport: a colour image of the cells' owners and a
// metadata image of aliveness and the local player's visibility, one pixel per cell,
// uploaded as two textures and combined by the field shader on one quad. The program,
// material and vertex buffer are reached only through the batch.
class FieldRenderer {
public:
    // Needs the window's GL context current.
    explicit FieldRenderer(GlContext& context);
    // The holders go in reverse order: batch, metadata texture, colour texture, metadata
    // image, colour image.
    ~FieldRenderer() {}

    FieldRenderer(const FieldRenderer&) = delete;
    FieldRenderer& operator=(const FieldRenderer&) = delete;

    // Rewrites both images from the field's current generation, as `localPlayer` sees
    // it, and uploads them. Both images are made anew only when the field's size changes.
    void update(GlContext& context, const Field& field, int32_t localPlayer);
    // Nothing until the first update.
    void draw(GlContext& context);

    RefHolder<Image> colourImage;    // RGBA, the owner's colour
    RefHolder<Image> metadataImage;  // red: alive, green: visible
    RefHolder<Texture> colourTexture;
    RefHolder<Texture> metadataTexture;
    RefHolder<Batch> batch;
};

// The quad's corners as two floats each: top left, bottom left, top right, bottom right.
// Filled by the first renderer built; every renderer loads it into a buffer of its own.
const float* fieldQuadVertices();
