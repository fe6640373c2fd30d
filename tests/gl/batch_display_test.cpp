// Batches: the calls of a draw, the references the batch holds, and pictures that a
// draw really puts into a small framebuffer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "tesmora/gl/batch.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/image.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/texture.h"
#include "tesmora/gl/vertex_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/gl/image_layout.h"

namespace {

const char* const kPositionVertex =
    "attribute vec4 av4_vertex;\n"
    "varying vec2 vv2_uv;\n"
    "void main() { gl_Position = av4_vertex; vv2_uv = av4_vertex.xy * .5 + vec2(.5); }";
const char* const kOneSampler =
    "uniform sampler2D us2_first;\n"
    "varying vec2 vv2_uv;\n"
    "void main() { gl_FragColor = texture2D(us2_first, vv2_uv); }";
const char* const kTwoSamplers =
    "uniform sampler2D us2_first, us2_second;\n"
    "varying vec2 vv2_uv;\n"
    "void main() { gl_FragColor = texture2D(us2_first, vv2_uv) + texture2D(us2_second, vv2_uv); }";
const char* const kColourVertex =
    "attribute vec4 av4_vertex;\n"
    "attribute vec3 av3_colour;\n"
    "varying vec3 vv3_colour;\n"
    "void main() { gl_Position = av4_vertex; vv3_colour = av3_colour; }";
const char* const kColourFragment =
    "varying vec3 vv3_colour;\n"
    "void main() { gl_FragColor = vec4(vv3_colour, 1.0); }";

// The quad over the whole target as a triangle strip: top left, bottom left, top right,
// bottom right.
const float kQuad[8] = {-1, 1, -1, -1, 1, 1, 1, -1};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

struct BatchTest : GlFixture {
    void TearDown() override {
        batch.reset();
        GlFixture::TearDown();
    }

    Material* newMaterial(const char* vertex, const char* fragment) {
        RefHolder<ShaderProgram> program(new ShaderProgram(vertex, fragment));
        EXPECT_NE(program->program, 0u);
        return new Material(program.get());
    }
    VertexBuffer* newBuffer(uint32_t target, const void* data, int32_t size) {
        VertexBuffer* buffer = new VertexBuffer(target);
        buffer->load(context, data, size, GL_STATIC_DRAW);
        return buffer;
    }
    // A 1 by 1 texture of one colour.
    Texture* newTexture(Rgba colour) {
        Texture* texture = new Texture(GL_NEAREST, GL_NEAREST);
        texture->upload(context, layout(1, 1, kImageRgba), &colour);
        return texture;
    }
    // A batch that draws the quad, from `first` of `vertices`, through `material`.
    void drawQuadWith(Material* material, const float* vertices, int32_t bytes, int32_t first) {
        batch.assign(new Batch());
        batch->material.assign(material);
        RefHolder<VertexBuffer> buffer(newBuffer(GL_ARRAY_BUFFER, vertices, bytes));
        batch->setAttribSource(material->program->attribLocation("av4_vertex"), buffer.get(), 2, 0, 8);
        batch->first = first;
        batch->count = 4;
        batch->primitive = GL_TRIANGLE_STRIP;
    }

    RefHolder<Batch> batch;
};

}  // namespace

TEST_F(BatchTest, ANewBatchHasEightFreeSlotsAndNothingHeldAndDrawsNothingWithoutAMaterial) {
    GlRecording recording;
    batch.assign(new Batch());
    for (const AttribSource& source : batch->sources) {
        EXPECT_EQ(source.location, -1);
        EXPECT_FALSE(source.buffer);
    }
    EXPECT_FALSE(batch->material);
    EXPECT_FALSE(batch->indexBuffer);
    for (const UniformEntry& entry : batch->uniforms.entries) EXPECT_EQ(entry.type, 0u);
    batch->draw(context);
    EXPECT_TRUE(recording.calls().empty());
}

TEST_F(BatchTest, DrawSetsUpEveryUsedSlotOfTheEightThenDrawsArraysAndDisablesThem) {
    RenderTarget target(8, 8);
    batch.assign(new Batch());
    batch->material.assign(newMaterial(kColourVertex, kColourFragment));
    // Room for every vertex the draw below reads, at any of the strides.
    const std::vector<float> zeros(32, 0.0f);
    RefHolder<VertexBuffer> a(newBuffer(GL_ARRAY_BUFFER, zeros.data(), 128));
    RefHolder<VertexBuffer> b(newBuffer(GL_ELEMENT_ARRAY_BUFFER, zeros.data(), 128));
    // Slots 1, 4 and 7 used; the ones around them free, one of them still holding a buffer.
    const int used[3] = {1, 4, 7};
    const int32_t locations[3] = {3, 5, 9};
    for (int i = 0; i < 3; ++i) {
        AttribSource& source = batch->sources[used[i]];
        source.location = locations[i];
        source.buffer.assign(i == 1 ? b.get() : a.get());
        source.components = i + 1;
        source.offset = 4 * i;
        source.stride = 12 + i;
    }
    batch->sources[2].buffer.assign(a.get());
    batch->first = 2;
    batch->count = 3;
    batch->primitive = GL_POINTS;
    const GLuint p = batch->material->program->program;

    GlRecording recording;
    batch->draw(context);
    recording.stop();
    Calls expected = {{"glUseProgram", {p}}};
    for (int i = 0; i < 3; ++i) {
        const GLuint name = i == 1 ? b->buffer : a->buffer;  // always bound as an array buffer
        expected.push_back({"glBindBuffer", {GL_ARRAY_BUFFER, name}});
        expected.push_back({"glVertexAttribPointer", {locations[i], i + 1, GL_FLOAT, GL_FALSE, 12 + i,
                                                      reinterpret_cast<const void*>(4 * i)}});
        expected.push_back({"glEnableVertexAttribArray", {locations[i]}});
    }
    expected.push_back({"glDrawArrays", {GL_POINTS, 2, 3}});
    for (int32_t location : locations) expected.push_back({"glDisableVertexAttribArray", {location}});
    EXPECT_EQ(recording.calls(), expected);

    // The program and the last slot's buffer stay; the arrays are off again.
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(p));
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(a->buffer));
    for (int32_t location : locations) {
        EXPECT_EQ(vertexAttribParameter(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE)
            << "location " << location;
    }
    // What the last draw left for location 9: its buffer, size, stride and offset.
    EXPECT_EQ(vertexAttribParameter(9, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(a->buffer));
    EXPECT_EQ(vertexAttribParameter(9, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
    EXPECT_EQ(vertexAttribParameter(9, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 14);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(9, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, reinterpret_cast<void*>(8));
}

TEST_F(BatchTest, WithAnIndexBufferDrawElementsTakesFirstAsAByteOffset) {
    RenderTarget target(8, 8);
    batch.assign(new Batch());
    batch->material.assign(newMaterial(kPositionVertex, kOneSampler));
    RefHolder<Texture> red(newTexture(kRed));
    batch->material->setSampler("us2_first", red.get());
    RefHolder<VertexBuffer> vertices(newBuffer(GL_ARRAY_BUFFER, kQuad, sizeof kQuad));
    // Read from byte 6, that is from index 3, the three indices make the top-left half;
    // read from index 6 they would make nothing.
    const uint16_t indices[9] = {0, 0, 0, 0, 1, 2, 0, 0, 0};
    batch->indexBuffer.assign(newBuffer(GL_ARRAY_BUFFER, indices, sizeof indices));
    const GLint location = batch->material->program->attribLocation("av4_vertex");
    batch->setAttribSource(location, vertices.get(), 2, 0, 8);
    batch->first = 6;
    batch->count = 3;
    batch->primitive = GL_TRIANGLES;
    batch->indexType = GL_UNSIGNED_SHORT;

    GlRecording recording;
    batch->draw(context);
    recording.stop();
    const Calls& calls = recording.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()),
              (Calls{{"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, batch->indexBuffer->buffer}},
                     {"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(6)}},
                     {"glDisableVertexAttribArray", {location}}}));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(batch->indexBuffer->buffer));

    // The triangle's long edge runs from the bottom-left to the top-right corner.
    EXPECT_EQ(target.pixel(1, 6), kRed);
    EXPECT_EQ(target.pixel(0, 7), kRed);
    EXPECT_EQ(target.pixel(6, 1), kClear);
    EXPECT_EQ(target.pixel(7, 0), kClear);
}

TEST_F(BatchTest, ArraysDrawFromTheFirstVertexWithOneSampler) {
    RenderTarget target(8, 8);
    // Two vertices to skip, then the quad.
    const float vertices[12] = {0, 0, 0, 0, -1, 1, -1, -1, 1, 1, 1, -1};
    Material* material = newMaterial(kPositionVertex, kOneSampler);
    RefHolder<Texture> red(newTexture(kRed));
    material->setSampler("us2_first", red.get());
    drawQuadWith(material, vertices, sizeof vertices, 2);
    batch->draw(context);
    for (int y : {0, 7})
        for (int x : {0, 7}) EXPECT_EQ(target.pixel(x, y), kRed) << x << ", " << y;
}

TEST_F(BatchTest, TwoSamplersSampleUnitsZeroAndOne) {
    RenderTarget target(8, 8);
    Material* material = newMaterial(kPositionVertex, kTwoSamplers);
    RefHolder<Texture> red(newTexture(kRed));
    RefHolder<Texture> blue(newTexture(kBlue));
    material->setSampler("us2_first", red.get());
    material->setSampler("us2_second", blue.get());
    drawQuadWith(material, kQuad, sizeof kQuad, 0);
    batch->draw(context);
    // Both on one unit would give red + red or blue + blue.
    EXPECT_EQ(target.pixel(3, 3), kMagenta);
    EXPECT_EQ(target.pixel(0, 7), kMagenta);
}

TEST_F(BatchTest, AnAttributeIsReadFromItsOffsetWithItsStride) {
    RenderTarget target(8, 8);
    // Each vertex: a float to skip, x and y, then red, green and blue: 24 bytes.
    std::vector<float> vertices;
    for (int i = 0; i < 4; ++i) {
        for (float value : {-5.0f, kQuad[2 * i], kQuad[2 * i + 1], 0.0f, 1.0f, 0.0f}) vertices.push_back(value);
    }
    batch.assign(new Batch());
    batch->material.assign(newMaterial(kColourVertex, kColourFragment));
    const ShaderProgram& program = *batch->material->program;
    RefHolder<VertexBuffer> buffer(newBuffer(GL_ARRAY_BUFFER, vertices.data(), 4 * 24));
    batch->setAttribSource(program.attribLocation("av4_vertex"), buffer.get(), 2, 4, 24);
    batch->setAttribSource(program.attribLocation("av3_colour"), buffer.get(), 3, 12, 24);
    batch->first = 0;
    batch->count = 4;
    batch->primitive = GL_TRIANGLE_STRIP;
    batch->draw(context);
    EXPECT_EQ(target.pixel(0, 0), kGreen);
    EXPECT_EQ(target.pixel(7, 7), kGreen);
    EXPECT_EQ(target.pixel(4, 3), kGreen);
}

TEST_F(BatchTest, TheBatchsOwnUniformsFollowTheMaterials) {
    RenderTarget target(8, 8);
    Material* material = newMaterial(kPositionVertex, kOneSampler);
    RefHolder<Texture> red(newTexture(kRed));
    RefHolder<Texture> blue(newTexture(kBlue));
    material->setSampler("us2_first", red.get());
    drawQuadWith(material, kQuad, sizeof kQuad, 0);
    // The batch's own sampler on the same uniform binds unit 0 again, after the material.
    batch->uniforms.setSampler(material->uniformLocation("us2_first"), blue.get());
    GlRecording recording;
    batch->draw(context);
    recording.stop();
    const Calls binds = recording.callsTo("glBindTexture");
    EXPECT_EQ(binds, (Calls{{"glBindTexture", {GL_TEXTURE_2D, red->name}},
                            {"glBindTexture", {GL_TEXTURE_2D, blue->name}}}));
    EXPECT_EQ(target.pixel(3, 3), kBlue);
}

TEST_F(BatchTest, ANinthSourceAndASourceWithLocationMinusOne) {
    batch.assign(new Batch());
    RefHolder<VertexBuffer> a(new VertexBuffer(GL_ARRAY_BUFFER));
    RefHolder<VertexBuffer> b(new VertexBuffer(GL_ARRAY_BUFFER));
    // Location -1 keeps the slot free, but the slot holds the buffer until it is reused.
    batch->setAttribSource(-1, a.get(), 2, 0, 8);
    EXPECT_EQ(batch->sources[0].location, -1);
    EXPECT_EQ(a->refCount(), 2);
    batch->setAttribSource(3, b.get(), 3, 4, 12);
    EXPECT_EQ(batch->sources[0].location, 3);
    EXPECT_EQ(batch->sources[0].buffer.get(), b.get());
    EXPECT_EQ(batch->sources[0].components, 3);
    EXPECT_EQ(batch->sources[0].offset, 4);
    EXPECT_EQ(batch->sources[0].stride, 12);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 2);

    for (int32_t location = 4; location < 11; ++location) batch->setAttribSource(location, b.get(), 2, 0, 8);
    EXPECT_EQ(b->refCount(), 9);
    batch->setAttribSource(11, a.get(), 2, 0, 8);
    EXPECT_EQ(a->refCount(), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(batch->sources[i].location, 3 + i);

    batch.reset();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}

TEST_F(BatchTest, ReleasingABatchLetsGoOfEveryHolderOnceInItsOrder) {
    batch.assign(new Batch());
    RefHolder<VertexBuffer> sources[3] = {};
    for (RefHolder<VertexBuffer>& source : sources) source.assign(new VertexBuffer(GL_ARRAY_BUFFER));
    batch->setAttribSource(0, sources[0].get(), 2, 0, 8);
    batch->setAttribSource(1, sources[1].get(), 2, 0, 8);
    batch->setAttribSource(-1, sources[2].get(), 2, 0, 8);  // a free slot with a buffer
    batch->indexBuffer.assign(new VertexBuffer(GL_ELEMENT_ARRAY_BUFFER));
    RefHolder<Texture> textures[2] = {};
    for (RefHolder<Texture>& texture : textures) texture.assign(new Texture(GL_NEAREST, GL_NEAREST));
    batch->uniforms.setSampler(0, textures[0].get());
    batch->uniforms.setSampler(1, textures[1].get());
    batch->material.assign(newMaterial(kPositionVertex, kOneSampler));
    const GLuint program = batch->material->program->program;

    const GLuint* index = &batch->indexBuffer->buffer;
    const GLuint* sourceNames[3] = {&sources[0]->buffer, &sources[1]->buffer, &sources[2]->buffer};
    const GLuint* textureNames[2] = {&textures[0]->name, &textures[1]->name};
    for (RefHolder<VertexBuffer>& source : sources) source.reset();
    for (RefHolder<Texture>& texture : textures) texture.reset();

    // Each object's last reference is the batch's, so its deletion shows when it goes.
    GlRecording recording;
    batch.reset();
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glDeleteBuffers", {1, index}},
                                        {"glDeleteTextures", {1, textureNames[1]}},
                                        {"glDeleteTextures", {1, textureNames[0]}},
                                        {"glDeleteProgram", {program}},
                                        {"glDeleteShader", {anyArg}},
                                        {"glDeleteShader", {anyArg}},
                                        {"glDeleteBuffers", {1, sourceNames[2]}},
                                        {"glDeleteBuffers", {1, sourceNames[1]}},
                                        {"glDeleteBuffers", {1, sourceNames[0]}}}));
}

TEST_F(BatchTest, AUsedSlotWithoutABufferIsLeftOut) {
    RenderTarget target(8, 8);
    Material* material = newMaterial(kPositionVertex, kOneSampler);
    RefHolder<Texture> red(newTexture(kRed));
    material->setSampler("us2_first", red.get());
    drawQuadWith(material, kQuad, sizeof kQuad, 0);
    batch->setAttribSource(6, nullptr, 4, 0, 16);
    GlRecording recording;
    batch->draw(context);
    recording.stop();
    EXPECT_TRUE(recording.callsTo("glEnableVertexAttribArray").size() == 1);
    EXPECT_EQ(target.pixel(3, 3), kRed);
}
