#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"

class GlContext;

// A GL buffer object with the binding target it was made for.
class VertexBuffer : public RefCounted {
public:
    explicit VertexBuffer(uint32_t target);
    ~VertexBuffer() override;

    // Binds the buffer to its target and writes `size` bytes: in place when the size is
    // the one last loaded (`usage` then goes unused), else into new storage.
    void load(GlContext& context, const void* data, int32_t size, uint32_t usage);

    uint32_t target;
    uint32_t buffer;
    int32_t size;  // bytes of the last whole upload
};
