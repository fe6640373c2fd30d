/*
 * Gives each test a current GL context of its own: SetUp opens a hidden 32 by 32 GLFW window,
 * makes its context current and loads GLEW's entry points, and TearDown releases the window. The
 * query helpers all go through two templates that fill their output with -1 before asking the
 * driver. RenderTarget builds a framebuffer on an RGBA8 texture, clears it and leaves it bound for
 * the test to draw into, and reads single pixels back from it.
 */
#include "tests/gl/gl_fixture.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

void GlFixture::SetUp() {
    // A captureless lambda converts to the plain function pointer GLFW takes, so any GLFW error
    // fails the current test.
    glfwSetErrorCallback([](int code, const char* text) {
        ADD_FAILURE() << "GLFW error 0x" << std::hex << code << ": " << text;
    });
    // GLFW stays initialised for the whole program; each test gets its own window.
    static const bool initialised = glfwInit() == GLFW_TRUE;
    // On failure the ASSERT returns from SetUp with `window` still null, which TearDown checks
    // for.
    ASSERT_TRUE(initialised) << "no X display reachable";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(32, 32, "", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);
    // Makes GLEW load every entry point the driver exports, not only those it finds advertised.
    // glewInit needs the context that was made current just above.
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
}

void GlFixture::TearDown() {
    if (window != nullptr) {
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
    }
}

namespace {

// What a query of the form query(args..., &value) writes, the value starting as -1.
template <typename Query, typename... Args>
int32_t queried(Query query, Args... args) {
    GLint value = -1;
    query(args..., &value);
    return value;
}

// The first `count` values a query of a list of up to 16 (a mat4) writes.
template <typename Value, typename Query, typename... Args>
std::vector<Value> queriedList(int count, Query query, Args... args) {
    // Sixteen slots cover the largest state read, a mat4, so the driver never writes past the
    // vector even when `count` is smaller.
    std::vector<Value> values(16, Value(-1));
    query(args..., values.data());
    values.resize(static_cast<size_t>(count));
    return values;
}

}  // namespace

int32_t glInteger(uint32_t name) {
    return queried(glGetIntegerv, name);
}

std::vector<int32_t> glIntegers(uint32_t name, int count) {
    return queriedList<GLint>(count, glGetIntegerv, name);
}

std::vector<float> glFloats(uint32_t name, int count) {
    return queriedList<GLfloat>(count, glGetFloatv, name);
}

int32_t textureParameter(uint32_t name) {
    return queried(glGetTexParameteriv, GL_TEXTURE_2D, name);
}

int32_t textureLevelParameter(uint32_t name) {
    return queried(glGetTexLevelParameteriv, GL_TEXTURE_2D, 0, name);
}

int32_t bufferParameter(uint32_t target, uint32_t name) {
    return queried(glGetBufferParameteriv, target, name);
}

int32_t vertexAttribParameter(uint32_t index, uint32_t name) {
    return queried(glGetVertexAttribiv, index, name);
}

int32_t shaderParameter(uint32_t shader, uint32_t name) {
    return queried(glGetShaderiv, shader, name);
}

int32_t programParameter(uint32_t program, uint32_t name) {
    return queried(glGetProgramiv, program, name);
}

int32_t uniformInteger(uint32_t program, int32_t location) {
    return queried(glGetUniformiv, program, location);
}

std::vector<float> uniformFloats(uint32_t program, int32_t location, int count) {
    return queriedList<GLfloat>(count, glGetUniformfv, program, location);
}

std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
    return out << "rgba(" << int{pixel.r} << ", " << int{pixel.g} << ", " << int{pixel.b} << ", "
               << int{pixel.a} << ")";
}

RenderTarget::RenderTarget(int width, int height) {
    // No data is given, so the texture's storage is left for the clear below to fill.
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    // Only the texture is unbound; the framebuffer stays bound for the test's draws.
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

RenderTarget::~RenderTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
}

Rgba RenderTarget::pixel(int x, int y) const {
    Rgba value{};
    // Reads from this framebuffer whatever is bound for drawing. glReadPixels counts rows from the
    // bottom, so y = 0 is the bottom row, and the four bytes land in r, g, b, a order.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
    return value;
}
