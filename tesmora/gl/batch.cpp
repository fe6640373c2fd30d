/*
 * Holds one draw call: a material, its uniforms, vertex attribute sources and an optional index
 * buffer. draw uses the material, applies the uniforms, binds and enables each source that has
 * both a location and a buffer, draws indexed when an index buffer is held and as plain arrays
 * otherwise, then disables those same arrays.
 */
#include "tesmora/gl/batch.h"

#include <GL/glew.h>

#include <cstdint>

#include "tesmora/gl/gl_context.h"

Batch::Batch() : first(0), count(0), primitive(GL_TRIANGLES), indexType(GL_UNSIGNED_SHORT) {
    for (AttribSource& source : sources) {
        // Location -1 marks a free slot; setAttribSource and draw both rely on it.
        source.location = -1;
        source.components = 0;
        source.offset = 0;
        source.stride = 0;
    }
    uniforms.reset();
}

void Batch::setAttribSource(int32_t location, VertexBuffer* buffer, int32_t components,
                            int32_t offset, int32_t stride) {
    // Takes the first free slot; when every slot is taken the call changes nothing.
    for (AttribSource& source : sources) {
        if (source.location == -1) {
            source.location = location;
            source.buffer.assign(buffer);
            source.components = components;
            source.offset = offset;
            source.stride = stride;
            return;
        }
    }
}

namespace {

// A slot without a buffer would make GL read client memory at its offset, so it is
// left out like a free one.
bool drawn(const AttribSource& source) {
    return source.location != -1 && source.buffer;
}

}  // namespace

void Batch::draw(GlContext& context) {
    // Without a material nothing is drawn and no GL state is touched.
    if (!material) {
        return;
    }
    material->use(context);
    uniforms.apply(context);
    for (const AttribSource& source : sources) {
        if (!drawn(source)) {
            continue;
        }
        context.bindBuffer(source.buffer.get(), GL_ARRAY_BUFFER);
        // The pointer before the enable, so that the array is never on with a stale one.
        glVertexAttribPointer(static_cast<GLuint>(source.location), source.components, GL_FLOAT,
                              GL_FALSE, source.stride,
                              reinterpret_cast<const void*>(static_cast<intptr_t>(source.offset)));
        glEnableVertexAttribArray(static_cast<GLuint>(source.location));
    }
    if (indexBuffer) {
        context.bindBuffer(indexBuffer.get(), GL_ELEMENT_ARRAY_BUFFER);
        // Here first is a byte offset into the index buffer: with unsigned shorts, starting at
        // index 10 needs first 20.
        glDrawElements(primitive, count, indexType,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(first)));
    } else {
        glDrawArrays(primitive, first, count);
    }
    // Disabling afterwards keeps later draws from reading these arrays through locations they do
    // not set.
    for (const AttribSource& source : sources) {
        if (drawn(source)) {
            glDisableVertexAttribArray(static_cast<GLuint>(source.location));
        }
    }
}
