// The field renderer in a real Mesa context: the images it writes, the uploads it makes,
// the GL objects it builds, and the picture the field shader really draws.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/field_renderer.h"
#include "game/app/field_shaders.h"
#include "game/sim/field.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/shader_program.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/support/captured_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Cell words by their parts.
constexpr uint32_t kAlive = 0x80;
// Visibility for player p sits at bit 24 + p, so player 1 is bit 25 and player 2 is bit 26; alive
// is bit 7 and the owner is bits 0 and 1.
constexpr uint32_t kSeenBy1 = 1u << 25;
constexpr uint32_t kSeenBy2 = 1u << 26;

// A field of the given size whose current cells are `cells`, row 0 first.
void fill(Field& field, int width, int height, const std::vector<uint32_t>& cells) {
    // The resize comes first so that current() points at a buffer of width by height words before
    // the copy.
    field.resize(width, height);
    // ASSERT_EQ only returns from fill, not from the test, but it stops the memcpy from writing
    // past a buffer of the wrong size.
    ASSERT_EQ(cells.size(), static_cast<size_t>(width * height));
    std::memcpy(field.current(), cells.data(), cells.size() * sizeof(uint32_t));
}

// Takes height times stride bytes, so any padding at the end of each row is part of the result.
Bytes imageBytes(const Image& image) {
    return Bytes(image.pixels, image.pixels + image.meta.height * image.meta.stride);
}

struct FieldRendererTest : GlFixture {
    // The renderer is deleted before the fixture's own teardown, so its GL objects go while the
    // context still exists; tests that delete it themselves reset the pointer so this delete does
    // nothing.
    void TearDown() override {
        delete renderer;
        renderer = nullptr;
        GlFixture::TearDown();
    }

    FieldRenderer* renderer = nullptr;
    Field field;
};

}  // namespace

TEST(FieldShaders, AreTheTextsByteForByte) {
    // The lengths are checked as well as the text, so a difference in trailing characters fails
    // here too.
    EXPECT_EQ(std::strlen(kFieldVertexShader), 135u);
    EXPECT_EQ(std::strlen(kFieldFragmentShader), 316u);
    EXPECT_STREQ(kFieldVertexShader,
                 "attribute vec4 av4_vertex;\nvarying vec2 vv2_field;\nvoid main() {\n"
                 "gl_Position = av4_vertex;\nvv2_field = av4_vertex.xy * .5 + vec2(.5);\n}");
    EXPECT_STREQ(kFieldFragmentShader,
                 "uniform sampler2D us2_colormap, us2_metadata;\nvarying vec2 vv2_field;\n"
                 "void main() {\nvec4 basecolor = texture2D(us2_colormap, vv2_field);\n"
                 "vec2 metadata = texture2D(us2_metadata, vv2_field).rg;\n"
                 "float visibility = metadata.g;\nfloat aliveness = metadata.r;\n"
                 "gl_FragColor = (basecolor + vec4(aliveness*.5)) * visibility\n;}");
}

TEST_F(FieldRendererTest, BuildsItsObjectsInOrderAndTheShadersWithoutALogLine) {
    // The log is captured around construction only; an empty text means compiling and linking the
    // two shaders logged nothing.
    CapturedLog log;
    GlRecording recording;
    renderer = new FieldRenderer(context);
    recording.stop();
    EXPECT_EQ(log.text(), "");

    const Batch& batch = *renderer->batch;
    ASSERT_TRUE(batch.material);
    const ShaderProgram& program = *batch.material->program;
    ASSERT_NE(program.program, 0u);
    // The quad's buffer name is read from the batch so the recorded glBindBuffer can be matched
    // against it.
    const GLuint quad = batch.sources[0].buffer->buffer;
    // The two textures first, then the program, the samplers, the quad's buffer and the
    // attribute's location.
    std::vector<GlCall> expected = {
        {"glGenTextures", {1, &renderer->colourTexture->name}},
        {"glGenTextures", {1, &renderer->metadataTexture->name}},
        {"glCreateShader", {GL_VERTEX_SHADER}},
    };
    const std::vector<GlCall>& calls = recording.calls();
    // Only the first three and the last six calls are fixed; what the program build does between
    // them is not checked.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<GlCall>(calls.begin(), calls.begin() + 3), expected);
    std::vector<GlCall> tail = {
        {"glGetUniformLocation", {program.program, anyArg}},
        {"glGetUniformLocation", {program.program, anyArg}},
        {"glGenBuffers", {1, anyArg}},
        {"glBindBuffer", {GL_ARRAY_BUFFER, quad}},
        {"glBufferData", {GL_ARRAY_BUFFER, 32, fieldQuadVertices(), GL_STATIC_DRAW}},
        {"glGetAttribLocation", {program.program, anyArg}},
    };
    ASSERT_GE(calls.size(), tail.size());
    // The cast gives the iterator arithmetic a signed count.
    EXPECT_EQ(std::vector<GlCall>(calls.end() - static_cast<long>(tail.size()), calls.end()), tail);

    // The samplers in their slots, the quad as one source of two floats per vertex.
    EXPECT_EQ(batch.material->uniforms.samplers[0].texture.get(), renderer->colourTexture.get());
    EXPECT_EQ(batch.material->uniforms.samplers[0].location,
              glGetUniformLocation(program.program, "us2_colormap"));
    EXPECT_EQ(batch.material->uniforms.samplers[1].texture.get(), renderer->metadataTexture.get());
    EXPECT_EQ(batch.material->uniforms.samplers[1].location,
              glGetUniformLocation(program.program, "us2_metadata"));
    EXPECT_EQ(batch.sources[0].location, glGetAttribLocation(program.program, "av4_vertex"));
    EXPECT_EQ(batch.sources[0].components, 2);
    EXPECT_EQ(batch.sources[0].offset, 0);
    EXPECT_EQ(batch.sources[0].stride, 8);
    // A location of -1 marks the second source as unused: the quad is the only vertex input.
    EXPECT_EQ(batch.sources[1].location, -1);
    EXPECT_FALSE(batch.indexBuffer);
    EXPECT_EQ(batch.first, 0);
    EXPECT_EQ(batch.count, 4);
    EXPECT_EQ(batch.primitive, static_cast<uint32_t>(GL_TRIANGLE_STRIP));
    // The index type is checked as GL_UNSIGNED_SHORT even though the batch has no index buffer.
    EXPECT_EQ(batch.indexType, static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(renderer->colourTexture->magFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(renderer->colourTexture->minFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(renderer->metadataTexture->magFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(renderer->metadataTexture->minFilter, static_cast<uint32_t>(GL_NEAREST));
    // Construction makes no images; they first appear on update.
    EXPECT_FALSE(renderer->colourImage);
    EXPECT_FALSE(renderer->metadataImage);

    // What the buffer holds: top left, bottom left, top right, bottom right.
    float stored[8] = {};
    glBindBuffer(GL_ARRAY_BUFFER, quad);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof stored, stored);
    // Four vertices of two floats each are the 32 bytes that glBufferData loads, in triangle-strip
    // order so that the strip covers the whole viewport.
    const float corners[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    EXPECT_EQ(std::memcmp(stored, corners, sizeof corners), 0);
}

// The first renderer is built before recording starts, so the only glBufferData seen is the second
// renderer's, loading the same vertex table into a buffer of its own.
TEST_F(FieldRendererTest, ASecondRendererLoadsItsOwnBufferFromTheSameTable) {
    renderer = new FieldRenderer(context);
    GlRecording recording;
    FieldRenderer second(context);
    recording.stop();
    const std::vector<GlCall> loads = recording.callsTo("glBufferData");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (GlCall{"glBufferData", {GL_ARRAY_BUFFER, 32, fieldQuadVertices(), GL_STATIC_DRAW}}));
    EXPECT_NE(second.batch->sources[0].buffer->buffer, renderer->batch->sources[0].buffer->buffer);
}

TEST_F(FieldRendererTest, DrawsNothingBeforeTheFirstUpdate) {
    renderer = new FieldRenderer(context);
    RenderTarget target(8, 8);
    GlRecording recording;
    // With no images yet, draw makes no GL call at all and the target's middle pixel keeps all
    // four channels at zero.
    renderer->draw(context);
    recording.stop();
    EXPECT_TRUE(recording.calls().empty());
    EXPECT_EQ(target.pixel(4, 4), (Rgba{0, 0, 0, 0}));
}

// A 5 by 3 field: a metadata row is 10 bytes, so rows begin 12 bytes apart. Player 2
// looks at it.
TEST_F(FieldRendererTest, WritesThePaletteAndTheMetadataOfEveryCell) {
    // Cell 4, 2 | alive | seen by 2, gives green and then FF FF. The last two words set every bit
    // the pass must ignore: 0x00FFFF7C has owner bits 0, bit 7 clear and bits 24 to 26 clear, so
    // it shows grey with 00 00.
    fill(field, 5, 3,
         {0, 1, 2, 1 | kAlive, 2 | kAlive | kSeenBy2,
          kSeenBy2, 1 | kSeenBy2, 2 | kSeenBy1, kAlive | kSeenBy1, 1 | kAlive | kSeenBy1 | kSeenBy2,
          kAlive, 2 | kSeenBy1 | kSeenBy2, 1 | kAlive | kSeenBy2, 0x00FFFF7C, 2 | 0x00FFFF7C});
    renderer = new FieldRenderer(context);
    renderer->update(context, field, 2);

    const ImageMeta& colour = renderer->colourImage->meta;
    EXPECT_EQ(colour.width, 5);
    EXPECT_EQ(colour.height, 3);
    EXPECT_EQ(colour.format, static_cast<uint32_t>(kImageRgba));
    // Four bytes a cell leave no padding at width 5, so the comparison below covers the whole
    // colour buffer.
    EXPECT_EQ(colour.stride, 20);
    const uint8_t grey[4] = {0x7F, 0x7F, 0x7F, 0xFF};
    const uint8_t red[4] = {0x7F, 0x00, 0x00, 0xFF};
    const uint8_t green[4] = {0x00, 0x7F, 0x00, 0xFF};
    const uint8_t* owners[15] = {grey, red, green, red, green,  grey, red, green, grey, red,
                                 grey, green, red, grey, green};
    Bytes expectedColour;
    for (const uint8_t* pixel : owners) expectedColour.insert(expectedColour.end(), pixel, pixel + 4);
    EXPECT_EQ(imageBytes(*renderer->colourImage), expectedColour);

    const ImageMeta& metadata = renderer->metadataImage->meta;
    EXPECT_EQ(metadata.format, static_cast<uint32_t>(kImageRedGreen));
    // 5 cells of 2 bytes are 10 bytes, rounded up to the next multiple of 4.
    EXPECT_EQ(metadata.stride, 12);
    // Alive, then visible to player 2; the two padding bytes of each row are not looked at.
    const Bytes rows[3] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF},
        {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF},
        {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    };
    // The pointer is taken once; the update for player 1 below reuses it, which relies on an
    // update at the same size keeping the same image.
    const uint8_t* pixels = renderer->metadataImage->pixels;
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Bytes(pixels + 12 * y, pixels + 12 * y + 10), rows[y]) << "row " << y;
    }

    // The same field seen by player 1.
    renderer->update(context, field, 1);
    EXPECT_EQ(Bytes(pixels + 12, pixels + 22),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(FieldRendererTest, ASizeChangeReplacesBothImagesAndUploadsThemWhole) {
    renderer = new FieldRenderer(context);
    fill(field, 128, 128, std::vector<uint32_t>(128 * 128, 1 | kSeenBy1));
    GlRecording first;
    renderer->update(context, field, 1);
    first.stop();
    // At width 128 both rows already fall on a multiple of 4: 512 and 256 bytes.
    EXPECT_EQ(renderer->colourImage->meta.stride, 512);
    EXPECT_EQ(renderer->metadataImage->meta.stride, 256);
    const std::vector<GlCall> whole = first.callsTo("glTexImage2D");
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0], (GlCall{"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, renderer->colourImage->pixels}}));
    EXPECT_EQ(whole[1], (GlCall{"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RG, 128, 128, 0, GL_RG,
                                                 GL_UNSIGNED_BYTE, renderer->metadataImage->pixels}}));
    EXPECT_TRUE(first.callsTo("glTexSubImage2D").empty());

    // The same size again: the same images, contents replaced in place.
    const Image* colour = renderer->colourImage.get();
    const Image* metadata = renderer->metadataImage.get();
    GlRecording same;
    // An update at an unchanged size keeps both Image objects and uploads with glTexSubImage2D
    // over the full 128 by 128 instead of redefining the textures.
    renderer->update(context, field, 1);
    same.stop();
    EXPECT_EQ(renderer->colourImage.get(), colour);
    EXPECT_EQ(renderer->metadataImage.get(), metadata);
    EXPECT_TRUE(same.callsTo("glTexImage2D").empty());
    const std::vector<GlCall> inPlace = same.callsTo("glTexSubImage2D");
    ASSERT_EQ(inPlace.size(), 2u);
    EXPECT_EQ(inPlace[0], (GlCall{"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RGBA,
                                                      GL_UNSIGNED_BYTE, colour->pixels}}));
    EXPECT_EQ(inPlace[1], (GlCall{"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RG,
                                                      GL_UNSIGNED_BYTE, metadata->pixels}}));

    // Another height alone: both images are new, and both go up whole.
    fill(field, 128, 64, std::vector<uint32_t>(128 * 64, 2 | kSeenBy1));
    // Holding the old images keeps their memory allocated, so a new image cannot land at the same
    // address and make the inequality checks pass or fail by chance.
    RefHolder<Image> keepColour(renderer->colourImage.get());
    RefHolder<Image> keepMetadata(renderer->metadataImage.get());
    GlRecording resized;
    renderer->update(context, field, 1);
    resized.stop();
    EXPECT_NE(renderer->colourImage.get(), keepColour.get());
    EXPECT_NE(renderer->metadataImage.get(), keepMetadata.get());
    // A count of 1 means only the holder still refers to each old image: the renderer has let go
    // of both.
    EXPECT_EQ(keepColour->refCount(), 1);
    EXPECT_EQ(keepMetadata->refCount(), 1);
    EXPECT_EQ(renderer->metadataImage->meta.height, 64);
    EXPECT_EQ(resized.callsTo("glTexImage2D").size(), 2u);
    EXPECT_TRUE(resized.callsTo("glTexSubImage2D").empty());
    // The texture's own height confirms that the driver really holds the 64-row image.
    glBindTexture(GL_TEXTURE_2D, renderer->metadataTexture->name);
    EXPECT_EQ(textureLevelParameter(GL_TEXTURE_HEIGHT), 64);
}

namespace {

// A colour of the picture as the table gives it, in 0 to 1.
struct Shade {
    const char* what;
    float r, g, b;
};

void expectShade(const Rgba& got, const Shade& want, int column, int row) {
    // One step of an 8-bit channel, plus a little for rounding in the shader.
    const float tolerance = 1.0f / 255 + 1e-4f;
    EXPECT_NEAR(got.r / 255.0f, want.r, tolerance) << want.what << " at cell " << column << ", " << row;
    EXPECT_NEAR(got.g / 255.0f, want.g, tolerance) << want.what << " at cell " << column << ", " << row;
    EXPECT_NEAR(got.b / 255.0f, want.b, tolerance) << want.what << " at cell " << column << ", " << row;
}

}  // namespace

// Every case of the colour table on a 4 by 3 field drawn over 80 by 30 pixels, so a cell
// is 20 pixels wide and 10 high. Player 1 looks.
TEST_F(FieldRendererTest, DrawsEveryCaseOfTheColourTableStretchedOverTheViewport) {
    const Shade black{"hidden", 0, 0, 0};
    const Shade grey{"grey", 0.498f, 0.498f, 0.498f};
    // The shader adds half for aliveness to the base colour, so grey at 0x7F, which is 0.498,
    // becomes 0.998; a visibility of 0 turns any cell black.
    const Shade white{"near white", 0.998f, 0.998f, 0.998f};
    const Shade darkRed{"dark red", 0.498f, 0, 0};
    const Shade lightRed{"light red", 0.998f, 0.5f, 0.5f};
    const Shade darkGreen{"dark green", 0, 0.498f, 0};
    const Shade lightGreen{"light green", 0.5f, 0.998f, 0.5f};
    struct Case {
        uint32_t cell;
        Shade shade;
    };
    // Row 0 first, which is the bottom row of the picture.
    const std::vector<Case> cases = {
        {kSeenBy1, grey}, {kAlive | kSeenBy1, white}, {1 | kSeenBy1, darkRed}, {1 | kAlive | kSeenBy1, lightRed},
        {2 | kSeenBy1, darkGreen}, {2 | kAlive | kSeenBy1, lightGreen}, {0, black}, {kAlive | kSeenBy2, black},
        {1 | kAlive, black}, {1 | kSeenBy2, black}, {2 | kAlive | kSeenBy2, black}, {2, black},
    };
    std::vector<uint32_t> cells;
    for (const Case& c : cases) cells.push_back(c.cell);
    fill(field, 4, 3, cells);

    renderer = new FieldRenderer(context);
    renderer->update(context, field, 1);
    // 80 by 30 pixels over 4 by 3 cells gives each cell 20 by 10 pixels.
    RenderTarget target(80, 30);
    renderer->draw(context);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Shade& want = cases[static_cast<size_t>(row * 4 + column)].shade;
            // The middle of the cell and its four corners: each cell is a solid block.
            const int left = column * 20;
            const int bottom = row * 10;
            // With nearest filtering on both textures, the corner pixels must match the middle, so
            // no colour leaks across cell edges.
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                     {left + 10, bottom + 5}, {left, bottom}, {left + 19, bottom}, {left, bottom + 9},
                     {left + 19, bottom + 9}}) {
                expectShade(target.pixel(x, y), want, column, row);
            }
        }
    }
}

TEST_F(FieldRendererTest, DestroyingItDeletesEveryGlObject) {
    renderer = new FieldRenderer(context);
    fill(field, 4, 4, std::vector<uint32_t>(16, kSeenBy1));
    renderer->update(context, field, 1);
    const GLuint colour = renderer->colourTexture->name;
    const GLuint metadata = renderer->metadataTexture->name;
    const GLuint quad = renderer->batch->sources[0].buffer->buffer;
    const GLuint program = renderer->batch->material->program->program;
    // The renderer is deleted here and the pointer reset so that TearDown does not delete it a
    // second time.
    delete renderer;
    renderer = nullptr;
    // Each of the four names must no longer be a GL object once the renderer is gone.
    EXPECT_EQ(glIsTexture(colour), GL_FALSE);
    EXPECT_EQ(glIsTexture(metadata), GL_FALSE);
    EXPECT_EQ(glIsBuffer(quad), GL_FALSE);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
}
