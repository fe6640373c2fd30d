#include "game/app/field_renderer.h"

#include <GL/glew.h>

#include <cstring>

#include "game/app/field_shaders.h"
#include "game/sim/field.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/shader_program.h"
#include "tesmora/gl/vertex_buffer.h"

namespace {

// One colour-image pixel per owner, bytes in memory order: red, green, blue, alpha.
// Owner bits 3 never occur; they would show in the last colour.
constexpr uint8_t kPalette[3][4] = {
    {0x7F, 0x7F, 0x7F, 0xFF},  // nobody: grey
    {0x7F, 0x00, 0x00, 0xFF},  // player 1: red
    {0x00, 0x7F, 0x00, 0xFF},  // player 2: green
};

constexpr int32_t kQuadBytes = 8 * sizeof(float);
float quadVertices[8];
bool quadFilled = false;

void fillQuad() {
    if (quadFilled) {
        return;
    }
    const float corners[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    std::memcpy(quadVertices, corners, sizeof corners);
    quadFilled = true;
}

// The bytes of one pixel as a word in memory order, so that a pixel goes out in one store.
template <typename Word, size_t n>
Word pixelWord(const uint8_t (&bytes)[n]) {
    static_assert(sizeof(Word) == n);
    Word word;
    std::memcpy(&word, bytes, n);
    return word;
}

constexpr uint8_t kAliveBytes[2] = {0xFF, 0x00};    // red channel
constexpr uint8_t kVisibleBytes[2] = {0x00, 0xFF};  // green channel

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
    batch->indexBuffer.reset();
    batch->first = 0;
    batch->count = 4;
    batch->primitive = GL_TRIANGLE_STRIP;
    batch->indexType = GL_UNSIGNED_SHORT;
}

void FieldRenderer::update(GlContext& context, const Field& field, int32_t localPlayer) {
    const int width = field.width;
    const int height = field.height;
    if (!colourImage || colourImage->meta.width != width || colourImage->meta.height != height) {
        // Every pixel is written below, so the new buffers need no clearing.
        replaceImage(colourImage, width, height, kImageRgba);
        replaceImage(metadataImage, width, height, kImageRedGreen);
    }

    const uint32_t nobody = pixelWord<uint32_t>(kPalette[0]);
    const uint32_t player1 = pixelWord<uint32_t>(kPalette[1]);
    const uint32_t player2 = pixelWord<uint32_t>(kPalette[2]);
    const uint16_t alive = pixelWord<uint16_t>(kAliveBytes);
    const uint16_t visible = pixelWord<uint16_t>(kVisibleBytes);
    const int visibleShift = cell::kVisibleShift + localPlayer;
    const uint32_t* cells = field.current();
    uint8_t* colourRow = colourImage->pixels;
    uint8_t* metadataRow = metadataImage->pixels;
    const int colourStride = colourImage->meta.stride;
    const int metadataStride = metadataImage->meta.stride;
    // One pass writes both images, one word per pixel and without branches, so that the
    // compiler can do several cells at once.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t word = cells[x];
            const uint32_t owner = word & cell::kOwnerMask;
            const uint32_t colour = owner == 0 ? nobody : owner == 1 ? player1 : player2;
            std::memcpy(colourRow + 4 * x, &colour, sizeof colour);
            const uint16_t metadata = static_cast<uint16_t>(((word & cell::kAlive) != 0 ? alive : 0) |
                                                            (((word >> visibleShift) & 1) != 0 ? visible : 0));
            std::memcpy(metadataRow + 2 * x, &metadata, sizeof metadata);
        }
        cells += width;
        colourRow += colourStride;
        metadataRow += metadataStride;
    }

    colourTexture->upload(context, colourImage->meta, colourImage->pixels);
    metadataTexture->upload(context, metadataImage->meta, metadataImage->pixels);
}

void FieldRenderer::draw(GlContext& context) {
    if (!colourImage) {
        return;
    }
    batch->draw(context);
}
