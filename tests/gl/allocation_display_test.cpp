// Setting values and drawing work in the kit's fixed storage: counted over every
// operator new of the program, once the driver has built what a first draw needs.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tesmora/gl/batch.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/texture.h"
#include "tesmora/gl/vertex_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/image_layout.h"

namespace {
// Counts every call of the replaced operator new, from any code in the program; the tests read it
// before and after the work they measure.
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    // A zero-byte request still gets a distinct non-null block, as operator new must return one.
    void* memory = std::malloc(size == 0 ? 1 : size);
    // Failure aborts rather than throwing, so the nothrow forms below never return null either.
    if (memory == nullptr) std::abort();
    return memory;
}
// Routed through the plain form so that each array allocation is counted exactly once.
void* operator new[](std::size_t size) { return operator new(size); }
// Every form that frees through the deletes below, or the sanitizer sees a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// Maps the quad's corners from -1..1 to texture coordinates 0..1: x = -1 gives 0, x = 1 gives 1.
const char* const kVertex =
    "attribute vec4 av4_vertex;\n"
    "varying vec2 vv2_uv;\n"
    "void main() { gl_Position = av4_vertex; vv2_uv = av4_vertex.xy * .5 + vec2(.5); }";
// Two white samples sum to 2 per channel, which clamps to 1 on output; with the identity transform
// and tint (1, 0, 0, 0), that gives red 255 and 0 elsewhere.
const char* const kFragment =
    "uniform sampler2D us2_first, us2_second;\n"
    "uniform vec4 uv4_tint;\n"
    "uniform mat4 um4_transform;\n"
    "varying vec2 vv2_uv;\n"
    "void main() { gl_FragColor = um4_transform * uv4_tint\n"
    "  * (texture2D(us2_first, vv2_uv) + texture2D(us2_second, vv2_uv)); }";
// Four corners in triangle-strip order, two floats each, forming two triangles that cover the
// whole target.
const float kQuad[8] = {-1, 1, -1, -1, 1, 1, 1, -1};

// The field renderer's kind of batch: a quad through a material with two samplers.
struct AllocationTest : GlFixture {
    void SetUp() override {
        GlFixture::SetUp();
        // Without a working context, the objects below cannot be built.
        if (HasFatalFailure()) return;
        RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kFragment));
        material = new Material(program.get());
        const uint8_t texel[4] = {255, 255, 255, 255};
        for (RefHolder<Texture>& texture : textures) {
            texture.assign(new Texture(GL_NEAREST, GL_NEAREST));
            // A 1 by 1 white RGBA texel for each texture.
            texture->upload(context, layout(1, 1, kImageRgba), texel);
        }
        material->setSampler("us2_first", textures[0].get());
        material->setSampler("us2_second", textures[1].get());
        buffer.assign(new VertexBuffer(GL_ARRAY_BUFFER));
        buffer->load(context, kQuad, sizeof kQuad, GL_STATIC_DRAW);
        batch.assign(new Batch());
        batch->material.assign(material);
        // Two floats per vertex at offset 0 with an 8-byte stride, matching kQuad's layout.
        batch->setAttribSource(program->attribLocation("av4_vertex"), buffer.get(), 2, 0, 8);
        batch->count = 4;
        batch->primitive = GL_TRIANGLE_STRIP;
        // 8 by 8 pixels, so pixel (4, 4) lies inside the quad.
        target = new RenderTarget(8, 8);
    }
    void TearDown() override {
        delete target;
        batch.reset();
        buffer.reset();
        for (RefHolder<Texture>& texture : textures) texture.reset();
        GlFixture::TearDown();
    }

    Material* material = nullptr;
    RefHolder<Texture> textures[2];
    RefHolder<VertexBuffer> buffer;
    RefHolder<Batch> batch;
    RenderTarget* target = nullptr;
    // The 4 by 4 identity; its first four floats also serve as the tint (1, 0, 0, 0), and its
    // first two as a vec2.
    const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace

TEST_F(AllocationTest, SettersAllocateNothing) {
    const long before = allocations;
    material->setVec4("uv4_tint", values);
    material->setMat4("um4_transform", values);
    // A name absent from the program must also take no allocation.
    material->setFloat("uf_missing", 1.0f);
    material->setSampler("us2_second", textures[0].get());
    // Replacing a sampler that is already set, and then setting it back.
    material->setSampler("us2_second", textures[1].get());
    batch->uniforms.set(7, kUniformVec2, values);
    batch->setAttribSource(5, buffer.get(), 2, 0, 8);
    EXPECT_EQ(allocations - before, 0);
}

TEST_F(AllocationTest, DrawsAllocateNothing) {
    material->setVec4("uv4_tint", values);
    material->setMat4("um4_transform", values);
    // The driver compiles its own state for the first draws.
    for (int i = 0; i < 3; ++i) batch->draw(context);
    // Waits for the warm-up draws to finish, so that any driver allocations they cause land before
    // the count is taken.
    glFinish();
    const long before = allocations;
    for (int i = 0; i < 20; ++i) batch->draw(context);
    glFinish();
    EXPECT_EQ(allocations - before, 0);
    // The identity times the tint (1, 0, 0, 0) times white twice: the draws did draw.
    EXPECT_EQ(target->pixel(4, 4), (Rgba{255, 0, 0, 0}));
}
