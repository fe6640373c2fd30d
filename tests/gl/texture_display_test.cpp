// Texture uploads: which GL calls an upload makes, and the texture GL then holds.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/image.h"
#include "tesmora/gl/texture.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/gl/image_layout.h"

namespace {

// The four sampling parameters that end every upload.
Calls samplingCalls(GLenum magFilter, GLenum minFilter) {
    return {{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter}},
            {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter}},
            {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}},
            {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}}};
}

using TextureTest = GlFixture;

}  // namespace

// Construction must make exactly one GL call, glGenTextures with a count of 1 that writes straight
// into the name field, and must leave uploadedMeta zeroed, so a width and format of 0 mark a
// texture with nothing uploaded yet.
TEST_F(TextureTest, ConstructionTakesANameAndNothingElse) {
    GlRecording recording;
    RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_LINEAR));
    recording.stop();
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"glGenTextures"}));
    EXPECT_EQ(recording.calls()[0], (GlCall{"glGenTextures", {1, &texture->name}}));
    EXPECT_NE(texture->name, 0u);
    EXPECT_EQ(texture->uploadedMeta.width, 0);
    EXPECT_EQ(texture->uploadedMeta.format, 0u);

    // The name is copied and the field's address taken before reset, because reset releases the
    // texture and the recorded glDeleteTextures argument is that same pointer.
    const GLuint name = texture->name;
    GlRecording deletion;
    const GLuint* field = &texture->name;
    texture.reset();
    EXPECT_EQ(deletion.calls(), (Calls{{"glDeleteTextures", {1, field}}}));
    deletion.stop();
    // Deletion must hand the name back to GL, so GL no longer knows it as a texture.
    EXPECT_FALSE(glIsTexture(name));
}

// An upload uses glTexSubImage2D only when width, height and format all match uploadedMeta; any
// change uses glTexImage2D. Null pixels at an unchanged size make no transfer at all, while null
// pixels at a new size still allocate storage, as in step six going from 4x3 to 2x2.
TEST_F(TextureTest, AnUploadReplacesInPlaceOnlyWhenWidthHeightAndFormatAreUnchanged) {
    struct Step {
        const char* what;
        int32_t width;
        int32_t height;
        uint32_t format;
        bool pixels;
        const char* transfer;  // the call between the bind and the parameters, or none
    };
    const Step steps[] = {
        {"first upload", 4, 2, kImageRgba, true, "glTexImage2D"},
        {"same image again", 4, 2, kImageRgba, true, "glTexSubImage2D"},
        {"new height", 4, 3, kImageRgba, true, "glTexImage2D"},
        {"new format at the same size", 4, 3, kImageRedGreen, true, "glTexImage2D"},
        {"null pixels at the same size", 4, 3, kImageRedGreen, false, nullptr},
        {"null pixels at a new size", 2, 2, kImageRedGreen, false, "glTexImage2D"},
        {"same again with pixels", 2, 2, kImageRedGreen, true, "glTexSubImage2D"},
    };
    RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_LINEAR));
    // Sixty-four bytes cover the largest step, four by three RGBA at 48 bytes.
    std::vector<uint8_t> bytes(64, 0x5A);
    for (const Step& step : steps) {
        const ImageMeta meta = layout(step.width, step.height, step.format);
        const void* pixels = step.pixels ? bytes.data() : nullptr;
        // Only the RGBA and red-green codes appear in the steps, so any other code here maps to
        // GL_RG.
        const GLenum format = step.format == kImageRgba ? GL_RGBA : GL_RG;
        Calls expected = {{"glBindTexture", {GL_TEXTURE_2D, texture->name}}};
        if (step.transfer != nullptr && std::strcmp(step.transfer, "glTexImage2D") == 0) {
            expected.push_back({"glTexImage2D", {GL_TEXTURE_2D, 0, format, step.width, step.height, 0,
                                                 format, GL_UNSIGNED_BYTE, pixels}});
        } else if (step.transfer != nullptr) {
            expected.push_back({"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, step.width, step.height,
                                                    format, GL_UNSIGNED_BYTE, pixels}});
        }
        // The four sampling parameters follow on every step, including the null-pixels step that
        // transfers nothing.
        for (const GlCall& call : samplingCalls(GL_NEAREST, GL_LINEAR)) expected.push_back(call);

        GlRecording recording;
        texture->upload(context, meta, pixels);
        recording.stop();
        EXPECT_EQ(recording.calls(), expected) << step.what;
        // uploadedMeta follows every step, the one with no transfer included, and the next step is
        // judged against it.
        EXPECT_EQ(texture->uploadedMeta.width, step.width) << step.what;
        EXPECT_EQ(texture->uploadedMeta.height, step.height) << step.what;
        EXPECT_EQ(texture->uploadedMeta.format, step.format) << step.what;
        EXPECT_EQ(texture->uploadedMeta.stride, meta.stride) << step.what;
        // GL's own level-0 size must agree, which shows that null pixels at a new size still
        // resized the storage.
        EXPECT_EQ(textureLevelParameter(GL_TEXTURE_WIDTH), step.width) << step.what;
        EXPECT_EQ(textureLevelParameter(GL_TEXTURE_HEIGHT), step.height) << step.what;
    }
}

// Codes outside the handled set, 3 included, must not even bind, and they leave the 2x2 RGBA meta
// from the first upload in place.
TEST_F(TextureTest, FormatThreeAndUnknownCodesMakeNoCallAndKeepTheUploadedMeta) {
    RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_NEAREST));
    uint8_t bytes[64] = {};
    texture->upload(context, layout(2, 2, kImageRgba), bytes);
    for (uint32_t format : {3u, 6u, 0xFFFFFFFFu}) {
        ImageMeta meta = layout(4, 4, format);
        GlRecording recording;
        texture->upload(context, meta, bytes);
        EXPECT_TRUE(recording.calls().empty()) << "format " << format;
        EXPECT_EQ(texture->uploadedMeta.width, 2);
        EXPECT_EQ(texture->uploadedMeta.format, kImageRgba);
    }
}

// Each image format maps to an internal format, a data format and a type; BGRA data goes into an
// RGBA internal format, and the 565 format uses a packed short type.
TEST_F(TextureTest, EachFormatUploadsWithItsGlFormatAndType) {
    struct Case {
        uint32_t format;
        GLenum internalFormat;
        GLenum dataFormat;
        GLenum type;
    };
    const Case cases[] = {
        {kImageAlpha, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {kImageRedGreen, GL_RG, GL_RG, GL_UNSIGNED_BYTE},
        {kImageRgb565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {kImageRgba, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
        {kImageBgra, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    };
    uint8_t bytes[16] = {};
    for (const Case& c : cases) {
        // A fresh texture for each case makes every upload a first upload, so each one takes
        // glTexImage2D.
        RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_NEAREST));
        GlRecording recording;
        texture->upload(context, layout(2, 1, c.format), bytes);
        recording.stop();
        // callsTo keeps only the glTexImage2D calls and leaves out the bind and the sampling
        // parameters.
        EXPECT_EQ(recording.callsTo("glTexImage2D"),
                  (Calls{{"glTexImage2D", {GL_TEXTURE_2D, 0, c.internalFormat, 2, 1, 0, c.dataFormat,
                                           c.type, bytes}}}))
            << "format " << c.format;
        // Reading the internal format back from GL shows that GL took the mapping, not only that
        // the call was made.
        EXPECT_EQ(textureLevelParameter(GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internalFormat))
            << "format " << c.format;
    }
}

TEST_F(TextureTest, GlReadsTheRowsAtTheImagesStrideAndTheBgraBytesSwapped) {
    // Three two-byte pixels make 6 bytes a row, padded to 8.
    ImageMeta meta = layout(3, 2, kImageRedGreen);
    ASSERT_EQ(meta.stride, 8);
    RefHolder<Image> image(new Image(meta));
    image->clear();
    // Each data byte is 16 * y + x + 1, so row 1, column 0 holds 17; no data byte is 0, while the
    // two padding bytes of each row stay as clear left them.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) image->pixels[y * 8 + x] = static_cast<uint8_t>(16 * y + x + 1);
    // This constructor uploads the image straight away, so the texture is bound and filled before
    // the readback.
    RefHolder<Texture> texture(new Texture(context, *image, GL_NEAREST, GL_NEAREST));
    uint8_t back[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, back);  // also packs rows at 8
    // Only the six data bytes of each row are compared, never the padding.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(back[y * 8 + x], image->pixels[y * 8 + x]) << x << ", " << y;

    // Replacing the contents in place: the texture now holds the new pixels.
    image->pixels[0] = 0xEE;
    // Same meta as the first upload, so this takes the in-place path, and the readback shows GL
    // holds the new first byte.
    texture->upload(context, image->meta, image->pixels);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(back[0], 0xEE);

    // Format 5 holds blue, green, red, alpha.
    const uint8_t bgra[4] = {0x10, 0x20, 0x30, 0x40};
    RefHolder<Texture> swapped(new Texture(GL_NEAREST, GL_NEAREST));
    // Uploading binds swapped, so the readback below reads it and not texture.
    swapped->upload(context, layout(1, 1, kImageBgra), bgra);
    uint8_t rgba[4] = {};
    // Asking for RGBA puts red first: the 0x30 stored third comes back at index 0, and blue 0x10
    // at index 2.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 0x30);
    EXPECT_EQ(rgba[1], 0x20);
    EXPECT_EQ(rgba[2], 0x10);
    EXPECT_EQ(rgba[3], 0x40);
}

// The filters given to the constructor and to setMagFilter reach GL only through an upload's
// parameter calls; setMagFilter by itself makes no GL call.
TEST_F(TextureTest, FiltersReachGlAtAnUploadAndAMagFilterChangeWaitsForTheNext) {
    RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_LINEAR));
    uint8_t bytes[16] = {};
    texture->upload(context, layout(2, 2, kImageRgba), bytes);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

    GlRecording recording;
    texture->setMagFilter(GL_LINEAR);
    EXPECT_TRUE(recording.calls().empty());
    recording.stop();
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Null pixels at the unchanged 2x2 RGBA size make no transfer, but the parameter calls still
    // go out and carry the new filter.
    texture->upload(context, layout(2, 2, kImageRgba), nullptr);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

// An upload binds on whichever unit is active and does not switch units, so unit 1 stays active
// and holds the binding.
TEST_F(TextureTest, AnUploadBindsOnTheActiveUnitAndLeavesItActive) {
    RefHolder<Texture> texture(new Texture(GL_NEAREST, GL_NEAREST));
    glActiveTexture(GL_TEXTURE1);
    uint8_t bytes[16] = {};
    texture->upload(context, layout(2, 2, kImageRgba), bytes);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->name));
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 was never bound, which shows the upload bound on unit 1 alone.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
}
