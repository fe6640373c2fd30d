/*
 * Owns one GL buffer name for its lifetime and writes data through load. The remembered size
 * decides between new storage and an in-place write.
 */
#include "tesmora/gl/vertex_buffer.h"

#include <GL/glew.h>

#include "tesmora/gl/gl_context.h"

VertexBuffer::VertexBuffer(uint32_t target) : target(target), buffer(0), size(0) {
    glGenBuffers(1, &buffer);
}

VertexBuffer::~VertexBuffer() {
    glDeleteBuffers(1, &buffer);
}

void VertexBuffer::load(GlContext& context, const void* data, int32_t size, uint32_t usage) {
    context.bindBuffer(this, -1);
    if (size != this->size) {
        // Any other size, smaller too, re-creates the storage.
        glBufferData(target, size, data, usage);
        this->size = size;
    } else {
        glBufferSubData(target, 0, size, data);
    }
}
