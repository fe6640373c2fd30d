/*
 * Turns each binding request straight into GL calls. A null object becomes name 0, so passing
 * nothing unbinds.
 */
#include "tesmora/gl/gl_context.h"

#include <GL/glew.h>

#include "tesmora/gl/framebuffer.h"
#include "tesmora/gl/shader_program.h"
#include "tesmora/gl/texture.h"
#include "tesmora/gl/vertex_buffer.h"

void GlContext::bindBuffer(const VertexBuffer* buffer, int32_t target) {
    if (buffer != nullptr) {
        // The value -1 means the buffer's own target, so an index buffer made for
        // GL_ELEMENT_ARRAY_BUFFER binds there. Any other value overrides that target.
        glBindBuffer(target == -1 ? buffer->target : static_cast<GLenum>(target), buffer->buffer);
    } else if (target != -1) {
        glBindBuffer(static_cast<GLenum>(target), 0);
    }
    // No buffer and no target: there is nothing to bind.
}

void GlContext::useProgram(const ShaderProgram* program) {
    glUseProgram(program != nullptr ? program->program : 0);
}

void GlContext::bindTexture(const Texture* texture, int32_t unit) {
    if (unit != -1) {
        // Units count up from GL_TEXTURE0, so unit 1 selects GL_TEXTURE0 + 1. With -1, the bind
        // lands on whichever unit was made active last.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    }
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->name : 0);
}

void GlContext::bindFramebuffer(const Framebuffer* framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer != nullptr ? framebuffer->name : 0);
}
