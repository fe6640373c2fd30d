#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/uniform_storage.h"
#include "tesmora/gl/vertex_buffer.h"

class GlContext;

// One attribute slot of a batch: `components` floats per vertex, read from `buffer`
// starting `offset` bytes in, `stride` bytes apart.
struct AttribSource {
    int32_t location;  // -1: free
    RefHolder<VertexBuffer> buffer;
    int32_t components;
    int32_t offset;
    int32_t stride;
};

// One draw call: attribute sources, a material, uniforms of its own and optionally an
// index buffer. The owner assigns `material` and `indexBuffer` and sets the draw values.
class Batch : public RefCounted {
public:
    static constexpr int kSources = 8;

    Batch();
    // Members go in reverse order: the index buffer, the storage's samplers, the
    // material, then the sources from the eighth to the first.
    ~Batch() override {}

    // Fills the first free slot; with all eight used nothing changes.
    void setAttribSource(int32_t location, VertexBuffer* buffer, int32_t components,
                         int32_t offset, int32_t stride);
    // Uses the material and the batch's own uniforms, sets up the used slots, draws
    // elements (from byte `first` of the index buffer) or arrays, and disables the
    // arrays again. A batch without a material draws nothing.
    void draw(GlContext& context);

    AttribSource sources[kSources];
    RefHolder<Material> material;
    UniformStorage uniforms;
    RefHolder<VertexBuffer> indexBuffer;
    int32_t first;      // arrays: the first vertex; elements: a byte offset
    int32_t count;
    uint32_t primitive;
    uint32_t indexType;
};
