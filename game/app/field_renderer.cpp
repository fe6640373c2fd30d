/*
 * Turns the field into two textures each frame and draws them over the whole viewport as one quad.
 * The constructor builds both textures, a material that samples them, and a four-vertex strip
 * batch. `update` replaces the CPU images when the field's size changes, fills both in one pixel
 * pass and uploads them. `draw` does nothing until `update` has run once.
 */
#include "game/app/field_renderer.h"

#include <GL/glew.h>

#include <cstring>

#include "game/app/field_pixels.h"
#include "game/app/field_shaders.h"
#include "game/sim/field.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/shader_program.h"
#include "tesmora/gl/vertex_buffer.h"

namespace {

// Four corners of two floats each: 32 bytes.
constexpr int32_t kQuadBytes = 8 * sizeof(float);
float quadVertices[8];
bool quadFilled = false;

void fillQuad() {
    if (quadFilled) {
        return;
    }
    // In strip order (top-left, bottom-left, top-right, bottom-right) in clip space, so the two
    // triangles cover the whole screen.
    const float corners[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    std::memcpy(quadVertices, corners, sizeof corners);
    quadFilled = true;
}

void replaceImage(RefHolder<Image>& holder, int width, int height, uint32_t format) {
    ImageMeta meta{width, height, format, 0, 0};
    meta.computeLayout();
    holder.assign(new Image(meta));
}

}  // namespace

const float* fieldQuadVertices() {
    return quadVertices;
}

FieldRenderer::FieldRenderer(GlContext& context) {
    colourTexture.assign(new Texture(GL_NEAREST, GL_NEAREST));
    metadataTexture.assign(new Texture(GL_NEAREST, GL_NEAREST));
    batch.assign(new Batch());
    fillQuad();

    // Until the batch holds them, the material and the vertex buffer have no holder; the
    // material holds the program from its construction on.
    ShaderProgram* program = new ShaderProgram(kFieldVertexShader, kFieldFragmentShader);
    Material* material = new Material(program);
    // Slot 0 and unit 0 for the colours, slot 1 and unit 1 for the metadata.
    material->setSampler("us2_colormap", colourTexture.get());
    material->setSampler("us2_metadata", metadataTexture.get());
    VertexBuffer* quad = new VertexBuffer(GL_ARRAY_BUFFER);
    quad->load(context, quadVertices, kQuadBytes, GL_STATIC_DRAW);
    batch->material.assign(material);
    batch->setAttribSource(material->program->attribLocation("av4_vertex"), quad, 2, 0,
                           2 * sizeof(float));
    // No index buffer: the four vertices are drawn in their stored order, from `first` for
    // `count`.
    batch->indexBuffer.reset();
    batch->first = 0;
    batch->count = 4;
    batch->primitive = GL_TRIANGLE_STRIP;
    batch->indexType = GL_UNSIGNED_SHORT;
}

void FieldRenderer::update(GlContext& context, const Field& field, int32_t localPlayer) {
    const int width = field.width;
    const int height = field.height;
    // The two images are always replaced together, so checking the colour image alone also covers
    // the metadata image; a field of unchanged size reuses both.
    if (!colourImage || colourImage->meta.width != width || colourImage->meta.height != height) {
        // Every pixel is written below, so the new buffers need no clearing.
        replaceImage(colourImage, width, height, kImageRgba);
        replaceImage(metadataImage, width, height, kImageRedGreen);
    }

    // One pass writes both images.
    const FieldImages images{colourImage->pixels, colourImage->meta.stride, metadataImage->pixels,
                             metadataImage->meta.stride};
    // The pass is chosen at the first call, as the widest form this processor runs.
    fieldPixelPass()(field.current(), width, height, localPlayer, images);

    colourTexture->upload(context, colourImage->meta, colourImage->pixels);
    metadataTexture->upload(context, metadataImage->meta, metadataImage->pixels);
}

void FieldRenderer::draw(GlContext& context) {
    // Before the first update there is nothing uploaded to show.
    if (!colourImage) {
        return;
    }
    batch->draw(context);
}
