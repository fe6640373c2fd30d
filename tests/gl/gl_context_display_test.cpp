// The four binding operations: the GL calls each one makes and what they leave bound.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tesmora/gl/framebuffer.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/shader_program.h"
#include "tesmora/gl/texture.h"
#include "tesmora/gl/vertex_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/support/captured_log.h"

namespace {

// The texture bound to GL_TEXTURE_2D on `unit`; leaves `unit` active.
GLint textureOnUnit(int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    return glInteger(GL_TEXTURE_BINDING_2D);
}

using GlContextTest = GlFixture;

}  // namespace

TEST_F(GlContextTest, BindBufferTakesTheBuffersOwnTargetForMinusOneElseTheGivenOne) {
    RefHolder<VertexBuffer> buffer(new VertexBuffer(GL_ARRAY_BUFFER));
    const GLuint name = buffer->buffer;
    GlRecording recording;
    context.bindBuffer(buffer.get(), -1);
    context.bindBuffer(buffer.get(), GL_ELEMENT_ARRAY_BUFFER);
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glBindBuffer", {GL_ARRAY_BUFFER, name}},
                                        {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, name}}}));
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(name));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(name));
}

TEST_F(GlContextTest, BindBufferWithNullUnbindsTheGivenTargetOnly) {
    RefHolder<VertexBuffer> buffer(new VertexBuffer(GL_ARRAY_BUFFER));
    context.bindBuffer(buffer.get(), GL_ARRAY_BUFFER);
    context.bindBuffer(buffer.get(), GL_ELEMENT_ARRAY_BUFFER);
    GlRecording recording;
    context.bindBuffer(nullptr, GL_ELEMENT_ARRAY_BUFFER);
    context.bindBuffer(nullptr, -1);  // no target to bind: nothing happens
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}}}));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer->buffer));
}

TEST_F(GlContextTest, BindTextureMakesTheUnitActiveFirstUnlessItIsMinusOne) {
    RefHolder<Texture> first(new Texture(GL_NEAREST, GL_NEAREST));
    RefHolder<Texture> second(new Texture(GL_NEAREST, GL_NEAREST));
    GlRecording recording;
    context.bindTexture(first.get(), 1);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    context.bindTexture(second.get(), -1);
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glActiveTexture", {0x84C1}},
                                        {"glBindTexture", {GL_TEXTURE_2D, first->name}},
                                        {"glBindTexture", {GL_TEXTURE_2D, second->name}}}));
    // Unit -1 kept unit 1 active, so the second texture replaced the first there.
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(textureOnUnit(1), static_cast<GLint>(second->name));
    EXPECT_EQ(textureOnUnit(0), 0);
}

TEST_F(GlContextTest, UseProgramSelectsTheProgramAndAFailedOneSelectsNone) {
    RefHolder<ShaderProgram> linked(new ShaderProgram("void main() { gl_Position = vec4(0.0); }",
                                                      "void main() { gl_FragColor = vec4(1.0); }"));
    // Collects what gets logged while the program that cannot compile is built.
    CapturedLog log;
    RefHolder<ShaderProgram> failed(new ShaderProgram("not glsl", "void main() {}"));
    log.text();
    ASSERT_NE(linked->program, 0u);

    GlRecording recording;
    context.useProgram(linked.get());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(linked->program));
    // A program whose build failed is not selected, and no program is selected in its place, so
    // the previously current one does not stay current.
    context.useProgram(failed.get());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0);
    recording.stop();
    EXPECT_EQ(recording.calls(),
              (Calls{{"glUseProgram", {linked->program}}, {"glUseProgram", {0}}}));
}

TEST_F(GlContextTest, BindFramebufferBindsItsNameAndNullTheWindowsOwn) {
    RenderTarget target(4, 4);
    // The RenderTarget leaves its own framebuffer bound. Binding the window's first makes the next
    // bind a real change, and this call comes before the recording starts.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const Framebuffer framebuffer{target.framebuffer};
    GlRecording recording;
    context.bindFramebuffer(&framebuffer);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    // Null stands for the window's own framebuffer, name 0.
    context.bindFramebuffer(nullptr);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, target.framebuffer}},
                                        {"glBindFramebuffer", {GL_FRAMEBUFFER, 0}}}));
}

TEST_F(GlContextTest, TheTwoUnusedVirtualOperationsReturnZeroAndDoNothing) {
    // Called through a GlContext reference, as users of the virtual interface would call it.
    GlContext& plain = context;
    GlRecording recording;
    EXPECT_EQ(plain.capabilities(), 0);
    // Reading unit 0 last leaves unit 0 active; no texture was ever bound there.
    plain.invalidateState();
    EXPECT_TRUE(recording.calls().empty());
}
