#pragma once
#include <cstdint>

class VertexBuffer;
class ShaderProgram;
class Texture;
class Framebuffer;

// Stands for the OpenGL context that is current on the calling thread. It holds no
// state: every binding operation makes its GL calls each time, and nothing is cached.
// The shell owns the one instance and hands it to the viewport; kit operations that
// bind something take it as their first argument.
class GlContext {
public:
    virtual ~GlContext() {}

    // Feature bits of the context beyond what the kit needs; this context reports none.
    virtual int32_t capabilities() { return 0; }
    // Forgets whatever binding state a context might track; this one tracks none.
    virtual void invalidateState() {}

    // Binds `buffer` to `target`, or to its own target when `target` is -1; null binds
    // name 0 to `target`.
    void bindBuffer(const VertexBuffer* buffer, int32_t target);
    void useProgram(const ShaderProgram* program);
    // Makes `unit` active first unless it is -1, then binds the texture to GL_TEXTURE_2D.
    void bindTexture(const Texture* texture, int32_t unit);
    // Null selects the window's own framebuffer.
    void bindFramebuffer(const Framebuffer* framebuffer);
};
