// Vertex buffer loads: which path a load takes and the storage GL then has.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/vertex_buffer.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"

namespace {

using VertexBufferTest = GlFixture;

}  // namespace

// Construction makes only the glGenBuffers call, which writes into the buffer field, and starts
// size at 0 with the target it was given.
TEST_F(VertexBufferTest, ConstructionGeneratesANameAndReleaseDeletesIt) {
    GlRecording recording;
    RefHolder<VertexBuffer> buffer(new VertexBuffer(GL_ARRAY_BUFFER));
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glGenBuffers", {1, &buffer->buffer}}}));
    EXPECT_NE(buffer->buffer, 0u);
    EXPECT_EQ(buffer->size, 0);
    EXPECT_EQ(buffer->target, static_cast<uint32_t>(GL_ARRAY_BUFFER));

    // The field's address is taken before reset releases the buffer, since the recorded
    // glDeleteBuffers argument is that same pointer.
    const GLuint* field = &buffer->buffer;
    GlRecording release;
    buffer.reset();
    EXPECT_EQ(release.calls(), (Calls{{"glDeleteBuffers", {1, field}}}));
}

// A load uses glBufferSubData only when its size equals the stored size, and glBufferData
// otherwise. Usage reaches GL only through glBufferData, so the same-size load that asks for
// dynamic draw leaves GL reporting static draw.
TEST_F(VertexBufferTest, OnlyAnUnchangedSizeOverwritesInPlace) {
    struct Step {
        const char* what;
        int32_t size;
        GLenum usage;
        const char* path;
        GLenum usageAfter;  // what GL reports afterwards
    };
    const Step steps[] = {
        // A new buffer's size is 0, so loading 0 bytes takes the in-place path.
        {"0 bytes into a new buffer", 0, GL_STATIC_DRAW, "glBufferSubData", GL_STATIC_DRAW},
        {"first real load", 32, GL_STATIC_DRAW, "glBufferData", GL_STATIC_DRAW},
        {"same size, other usage", 32, GL_DYNAMIC_DRAW, "glBufferSubData", GL_STATIC_DRAW},
        {"smaller", 16, GL_STREAM_DRAW, "glBufferData", GL_STREAM_DRAW},
        {"larger", 48, GL_DYNAMIC_DRAW, "glBufferData", GL_DYNAMIC_DRAW},
    };
    RefHolder<VertexBuffer> buffer(new VertexBuffer(GL_ARRAY_BUFFER));
    uint8_t data[48];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i);
    for (const Step& step : steps) {
        data[0] = static_cast<uint8_t>(step.size + 1);  // tells one load's contents from the last
        GlRecording recording;
        buffer->load(context, data, step.size, step.usage);
        recording.stop();
        // The expected write call: offset 0 on the in-place path, and the requested usage on the
        // reallocating path.
        const GlCall write = std::strcmp(step.path, "glBufferData") == 0
                                 ? GlCall{"glBufferData", {GL_ARRAY_BUFFER, step.size, data, step.usage}}
                                 : GlCall{"glBufferSubData", {GL_ARRAY_BUFFER, 0, step.size, data}};
        EXPECT_EQ(recording.calls(), (Calls{{"glBindBuffer", {GL_ARRAY_BUFFER, buffer->buffer}}, write}))
            << step.what;
        // size follows the last load even when it shrank, so 16 after 32 and 48 after 16 both
        // reallocate.
        EXPECT_EQ(buffer->size, step.size) << step.what;
        // The buffer stays bound, so its storage can be read through the target.
        EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), step.size) << step.what;
        EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), static_cast<GLint>(step.usageAfter))
            << step.what;
        // A zero-byte load leaves nothing to read back.
        if (step.size > 0) {
            std::vector<uint8_t> stored(static_cast<size_t>(step.size));
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, step.size, stored.data());
            // The stored bytes must be this load's, including byte 0 as it was set just above.
            EXPECT_EQ(std::memcmp(stored.data(), data, stored.size()), 0) << step.what;
        }
    }
}

// A buffer made for the element array target binds there on load and stays bound; three uint16
// indices make 6 bytes.
TEST_F(VertexBufferTest, ALoadBindsTheBufferToTheTargetItWasMadeFor) {
    RefHolder<VertexBuffer> indices(new VertexBuffer(GL_ELEMENT_ARRAY_BUFFER));
    const uint16_t data[3] = {0, 1, 2};
    GlRecording recording;
    indices->load(context, data, sizeof data, GL_STATIC_DRAW);
    recording.stop();
    EXPECT_EQ(recording.calls()[0], (GlCall{"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, indices->buffer}}));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(indices->buffer));
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE), 6);
}
