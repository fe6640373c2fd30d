// Materials: uniform values and samplers reaching the program, the render state, and
// the references the sampler slots hold.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/texture.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"

namespace {

// Only the fragment stage reads uniforms; this vertex shader is there so the program can link.
const char* const kVertex = "void main() { gl_Position = vec4(0.0); }";
// Every uniform takes part in the result, so that the linker keeps them all.
const char* const kFragment =
    "uniform float uf_value;\n"
    "uniform vec2 uv2_value;\n"
    "uniform vec3 uv3_value;\n"
    "uniform vec4 uv4_value;\n"
    "uniform mat2 um2_value;\n"
    "uniform mat4 um4_value;\n"
    "uniform sampler2D us2_first, us2_second;\n"
    "void main() {\n"
    "gl_FragColor = vec4(uf_value) + vec4(uv2_value, uv3_value) + uv4_value\n"
    "  + vec4(um2_value[0], um2_value[1]) + um4_value * vec4(1.0)\n"
    "  + texture2D(us2_first, vec2(0.5)) + texture2D(us2_second, vec2(0.5));\n"
    "}";

// Each test gets a linked program, a Material built over it, and two nearest-filtered textures.
// The fixture's holders keep one reference each, and the material adds its own.
struct MaterialTest : GlFixture {
    void SetUp() override {
        GlFixture::SetUp();
        // If the base fixture's setup already failed fatally, return before any GL object is made.
        if (HasFatalFailure()) return;
        program.assign(new ShaderProgram(kVertex, kFragment));
        // A program name of 0 means the build failed, and every test here needs a working program.
        ASSERT_NE(program->program, 0u);
        material.assign(new Material(program.get()));
        first.assign(new Texture(GL_NEAREST, GL_NEAREST));
        second.assign(new Texture(GL_NEAREST, GL_NEAREST));
    }
    // The material is released first because it holds references to the program and to any texture
    // in its sampler slots. After that, the fixture's holders are the last owners, so each reset
    // deletes its GL object before the base fixture tears down.
    void TearDown() override {
        material.reset();
        first.reset();
        second.reset();
        program.reset();
        GlFixture::TearDown();
    }
    // This returns the driver's location, or -1 for a name the linked program lacks; it is used to
    // check the locations the setters stored.
    GLint location(const char* name) const { return program->uniformLocation(name); }

    RefHolder<ShaderProgram> program;
    RefHolder<Material> material;
    RefHolder<Texture> first;
    RefHolder<Texture> second;
    // Setters read these as rows. For example, setMat2 takes {1, 2, 3, 4} as rows (1 2) and (3 4).
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

}  // namespace

TEST_F(MaterialTest, ANewMaterialHoldsItsProgramAndStartsAtGlsOwnState) {
    // There is one reference from the fixture's holder and one from the material.
    EXPECT_EQ(program->refCount(), 2);
    EXPECT_EQ(material->program.get(), program.get());
    const BlendState& blend = material->blend;
    // Each default equals GL's initial blend state. Mode 0 makes apply issue no calls, so a new
    // material leaves blending as it finds it.
    EXPECT_EQ(blend.mode, 0u);
    EXPECT_EQ(blend.sourceRgb, static_cast<uint32_t>(GL_ONE));
    EXPECT_EQ(blend.sourceAlpha, static_cast<uint32_t>(GL_ONE));
    EXPECT_EQ(blend.destinationRgb, static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(blend.destinationAlpha, static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(blend.equationRgb, static_cast<uint32_t>(GL_FUNC_ADD));
    EXPECT_EQ(blend.equationAlpha, static_cast<uint32_t>(GL_FUNC_ADD));
    for (float channel : blend.color) EXPECT_EQ(channel, 0.0f);
    EXPECT_EQ(material->depth.mode, 0u);
    EXPECT_EQ(material->depth.mask, 1);
    EXPECT_EQ(material->depth.function, static_cast<uint32_t>(GL_LESS));
    // Type 0 marks a free entry.
    for (const UniformEntry& entry : material->uniforms.entries) EXPECT_EQ(entry.type, 0u);

    // With nothing stored and both states left alone, using it only selects the program.
    GlRecording recording;
    // Neither state issues a call in mode 0, and the storage has no values or textures, so
    // glUseProgram is the only call.
    material->use(context);
    EXPECT_EQ(recording.calls(), (Calls{{"glUseProgram", {program->program}}}));
}

TEST_F(MaterialTest, SettersLookTheNameUpEachTimeAndStoreMatricesAsColumns) {
    GlRecording recording;
    // No setter caches a location: seven sets, including the repeat of uf_value, cost seven
    // lookups.
    material->setFloat("uf_value", 0.5f);
    material->setVec2("uv2_value", values);
    material->setVec3("uv3_value", values);
    material->setVec4("uv4_value", values);
    material->setMat2("um2_value", values);
    material->setMat4("um4_value", values);
    material->setFloat("uf_value", 0.25f);
    recording.stop();
    EXPECT_EQ(recording.names(), std::vector<std::string>(7, "glGetUniformLocation"));
    EXPECT_EQ(recording.calls()[0].args.at(0), GlArg(program->program));

    const UniformStorage& storage = material->uniforms;
    // Entries are taken in the order of the first set of each name, and the two entries after them
    // stay free.
    const uint32_t types[] = {1, 2, 3, 4, 0x104, 0x110, 0, 0};
    const char* names[] = {"uf_value", "uv2_value", "uv3_value", "uv4_value", "um2_value", "um4_value"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(storage.entries[i].type, types[i]) << "entry " << i;
        if (i < 6) {
            EXPECT_EQ(storage.entries[i].location, location(names[i])) << names[i];
        }
    }
    // The second setFloat on uf_value reused entry 0 and its pool float instead of taking a new
    // entry.
    EXPECT_EQ(storage.pool[0], 0.25f);  // overwritten in place
    // The mat2 at float 10 of the pool, the mat4 at float 14; rows in, columns out.
    EXPECT_EQ(std::vector<float>(storage.pool + 10, storage.pool + 14), (std::vector<float>{1, 3, 2, 4}));
    // Row r, column c of the given matrix is 4r + c + 1, so column 0 reads 1, 5, 9, 13.
    const std::vector<float> columns = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_EQ(std::vector<float>(storage.pool + 14, storage.pool + 30), columns);
}

// Pool offsets follow the entry order, each value right after the previous one: the float at 0,
// vec2 at 1, vec3 at 3, vec4 at 6, mat2 at 10, and mat4 at 14. The matrices go up with transpose
// GL_FALSE because they are already stored as columns.
TEST_F(MaterialTest, UseUploadsEveryValueThenBindsEachSamplerOnItsSlotsUnit) {
    material->setFloat("uf_value", 0.5f);
    material->setVec2("uv2_value", values);
    material->setVec3("uv3_value", values + 2);
    material->setVec4("uv4_value", values + 5);
    material->setMat2("um2_value", values);
    material->setMat4("um4_value", values);
    material->setSampler("us2_second", first.get());  // the first sampler set takes slot 0
    material->setSampler("us2_first", second.get());
    // The expected calls compare pointer arguments as addresses, so they are built from the pool's
    // own address.
    const float* pool = material->uniforms.pool;

    GlRecording recording;
    material->use(context);
    recording.stop();
    // All values are sent in entry order before any sampler. Each sampler then sets its uniform to
    // its slot's unit, selects that unit, and binds the texture.
    EXPECT_EQ(recording.calls(),
              (Calls{
                  {"glUseProgram", {program->program}},
                  {"glUniform1fv", {location("uf_value"), 1, pool}},
                  {"glUniform2fv", {location("uv2_value"), 1, pool + 1}},
                  {"glUniform3fv", {location("uv3_value"), 1, pool + 3}},
                  {"glUniform4fv", {location("uv4_value"), 1, pool + 6}},
                  {"glUniformMatrix2fv", {location("um2_value"), 1, GL_FALSE, pool + 10}},
                  {"glUniformMatrix4fv", {location("um4_value"), 1, GL_FALSE, pool + 14}},
                  {"glUniform1i", {location("us2_second"), 0}},
                  {"glActiveTexture", {GL_TEXTURE0}},
                  {"glBindTexture", {GL_TEXTURE_2D, first->name}},
                  {"glUniform1i", {location("us2_first"), 1}},
                  {"glActiveTexture", {GL_TEXTURE1}},
                  {"glBindTexture", {GL_TEXTURE_2D, second->name}},
              }));

    const GLuint p = program->program;
    // Reading the state back shows that the recorded calls also reached the driver.
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(p));
    EXPECT_EQ(uniformFloats(p, location("uf_value"), 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(uniformFloats(p, location("uv2_value"), 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(uniformFloats(p, location("uv3_value"), 3), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(uniformFloats(p, location("uv4_value"), 4), (std::vector<float>{6, 7, 8, 9}));
    // GL answers matrices column after column: the rows given come back transposed.
    EXPECT_EQ(uniformFloats(p, location("um2_value"), 4), (std::vector<float>{1, 3, 2, 4}));
    EXPECT_EQ(uniformFloats(p, location("um4_value"), 16),
              (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    EXPECT_EQ(uniformInteger(p, location("us2_second")), 0);
    EXPECT_EQ(uniformInteger(p, location("us2_first")), 1);
    // use leaves the last sampler's unit active and does not switch back to unit 0.
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(second->name));
    // Select unit 0 to see the texture that slot 0 bound there.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(first->name));
}

// Slot 0 is set at location 4 and slot 1 at location 5. Setting location 4 to null empties slot 0
// while slot 1 keeps the second texture.
TEST_F(MaterialTest, AnEmptySlotZeroStopsTheSamplersAndIsTheNextOneFilled) {
    UniformStorage& storage = material->uniforms;
    storage.setSampler(4, first.get());
    storage.setSampler(5, second.get());
    storage.setSampler(4, nullptr);
    // Emptying the slot released its reference, so the fixture's holder is the only one left.
    EXPECT_EQ(first->refCount(), 1);
    {
        GlRecording recording;
        storage.apply(context);
        // No values are stored, and the empty slot 0 ends the sampler pass, so slot 1's texture is
        // never bound.
        EXPECT_TRUE(recording.calls().empty());
    }
    // Slot 0 has no texture, so it takes slot 1's location before slot 1 is looked at.
    storage.setSampler(5, first.get());
    EXPECT_EQ(storage.samplers[0].texture.get(), first.get());
    EXPECT_EQ(storage.samplers[0].location, 5);
    EXPECT_EQ(storage.samplers[1].texture.get(), second.get());
}

TEST_F(MaterialTest, SamplerSlotsHoldOneReferenceEachAndDropAThirdLocation) {
    UniformStorage& storage = material->uniforms;
    storage.setSampler(1, first.get());
    EXPECT_EQ(first->refCount(), 2);
    // Storing the texture a slot already holds adds no reference.
    storage.setSampler(1, first.get());  // the texture the slot holds already
    EXPECT_EQ(first->refCount(), 2);
    storage.setSampler(1, second.get());  // same location: replaces, releasing the first
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    // A new location takes the free slot 1.
    storage.setSampler(2, first.get());
    EXPECT_EQ(first->refCount(), 2);

    RefHolder<Texture> third(new Texture(GL_NEAREST, GL_NEAREST));
    // Both slots are in use, so location 3 is dropped. Nothing takes a reference to the third
    // texture, and neither slot's location changes.
    storage.setSampler(3, third.get());
    EXPECT_EQ(third->refCount(), 1);
    EXPECT_EQ(storage.samplers[0].location, 1);
    EXPECT_EQ(storage.samplers[1].location, 2);

    // clear releases each slot's texture reference.
    storage.clear();
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_FALSE(storage.samplers[0].texture);
    EXPECT_FALSE(storage.samplers[1].texture);
}

TEST_F(MaterialTest, ReleasingAMaterialLetsGoOfSlotOneThenSlotZeroThenTheProgram) {
    material->setSampler("us2_first", first.get());
    material->setSampler("us2_second", second.get());
    // glDeleteTextures receives the address of the texture's name field, so the addresses are
    // taken while the textures are still reachable.
    const GLuint* firstName = &first->name;
    const GLuint* secondName = &second->name;
    const GLuint p = program->program;
    // After these resets, the material holds the last references, so releasing it deletes all
    // three objects.
    first.reset();
    second.reset();
    program.reset();
    GlRecording recording;
    material.reset();
    recording.stop();
    // The program's own release deletes its two shaders after it; their names are not kept here,
    // so anyArg matches them.
    EXPECT_EQ(recording.calls(), (Calls{{"glDeleteTextures", {1, secondName}},
                                        {"glDeleteTextures", {1, firstName}},
                                        {"glDeleteProgram", {p}},
                                        {"glDeleteShader", {anyArg}},
                                        {"glDeleteShader", {anyArg}}}));
}

TEST_F(MaterialTest, BlendStateLeavesSwitchesOffOrSetsBlendingInGlsArgumentOrder) {
    BlendState blend;
    glEnable(GL_BLEND);
    GlRecording recording;
    // Mode 0 makes no call, so the GL_BLEND that was switched on above stays on.
    blend.apply();  // mode 0
    EXPECT_TRUE(recording.calls().empty());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    blend.mode = 1;
    blend.apply();
    EXPECT_EQ(recording.calls(), (Calls{{"glDisable", {GL_BLEND}}}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Only one recording may run at a time, so this one stops before the next starts.
    recording.stop();

    blend.mode = 2;
    blend.sourceRgb = GL_SRC_ALPHA;
    blend.sourceAlpha = GL_DST_ALPHA;
    blend.destinationRgb = GL_ONE_MINUS_SRC_ALPHA;
    blend.destinationAlpha = GL_ONE_MINUS_DST_COLOR;
    blend.equationRgb = GL_FUNC_SUBTRACT;
    blend.equationAlpha = GL_MAX;
    blend.color[0] = 0.25f;
    blend.color[1] = 0.5f;
    blend.color[2] = 0.75f;
    blend.color[3] = 1.0f;
    GlRecording on;
    // A mode other than 0 or 1 enables blending and then sets the color, equations and functions.
    blend.apply();
    on.stop();
    // glBlendFuncSeparate takes source RGB, destination RGB, source alpha, destination alpha,
    // which is not the order of the fields.
    EXPECT_EQ(on.calls(), (Calls{{"glEnable", {GL_BLEND}},
                                 {"glBlendColor", {0.25f, 0.5f, 0.75f, 1.0f}},
                                 {"glBlendEquationSeparate", {GL_FUNC_SUBTRACT, GL_MAX}},
                                 {"glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                          GL_DST_ALPHA, GL_ONE_MINUS_DST_COLOR}}}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_ALPHA), GL_DST_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(glInteger(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    EXPECT_EQ(glFloats(GL_BLEND_COLOR, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(MaterialTest, DepthStateLeavesSwitchesOffOrSetsTheTestMaskAndFunction) {
    DepthState depth;
    glEnable(GL_DEPTH_TEST);
    GlRecording recording;
    // In mode 0, the enabled depth test is left alone.
    depth.apply();
    EXPECT_TRUE(recording.calls().empty());
    depth.mode = 1;
    depth.apply();
    EXPECT_EQ(recording.calls(), (Calls{{"glDisable", {GL_DEPTH_TEST}}}));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    recording.stop();

    // This mode, like mode 2 in the next test, enables the test and then sets the mask and the
    // function.
    depth.mode = 7;
    depth.mask = 0;
    depth.function = GL_GEQUAL;
    GlRecording on;
    depth.apply();
    on.stop();
    EXPECT_EQ(on.calls(), (Calls{{"glEnable", {GL_DEPTH_TEST}},
                                 {"glDepthMask", {0}},
                                 {"glDepthFunc", {GL_GEQUAL}}}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The mask field is passed to glDepthMask unchanged, so a mask of 0 switches depth writes off.
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_GEQUAL);
}

// The program is selected first, then uniform values, then samplers, then blend, then depth. Here
// blend mode 1 disables blending and depth mode 2 enables the depth test.
TEST_F(MaterialTest, UseGoesProgramUniformsBlendDepth) {
    material->setFloat("uf_value", 1.0f);
    material->setSampler("us2_first", first.get());
    material->blend.mode = 1;
    material->depth.mode = 2;
    GlRecording recording;
    material->use(context);
    recording.stop();
    EXPECT_EQ(recording.names(),
              (std::vector<std::string>{"glUseProgram", "glUniform1fv", "glUniform1i", "glActiveTexture",
                                        "glBindTexture", "glDisable", "glEnable", "glDepthMask",
                                        "glDepthFunc"}));
    EXPECT_EQ(recording.calls()[5], (GlCall{"glDisable", {GL_BLEND}}));
    EXPECT_EQ(recording.calls()[6], (GlCall{"glEnable", {GL_DEPTH_TEST}}));
}

TEST_F(MaterialTest, ApplyPassesOverAnUnknownCodesFloatsAndStopsAtTheFirstFreeEntry) {
    UniformStorage& storage = material->uniforms;
    // Code 5 is not a known type. It still claims entry 0 and 5 pool floats, so the vec2 in entry
    // 1 starts at pool + 5 and holds values[5] and values[6], that is 6 and 7.
    storage.set(location("uv4_value"), 5, values);  // no such code: 5 floats, no call
    storage.set(location("uv2_value"), kUniformVec2, values + 5);
    storage.entries[3].type = kUniformFloat;  // past the free entry 2: never reached
    // apply sends uniforms to whichever program is current and does not select one itself; use
    // does that.
    glUseProgram(program->program);
    GlRecording recording;
    storage.apply(context);
    recording.stop();
    EXPECT_EQ(recording.calls(), (Calls{{"glUniform2fv", {location("uv2_value"), 1, storage.pool + 5}}}));
    EXPECT_EQ(uniformFloats(program->program, location("uv2_value"), 2), (std::vector<float>{6, 7}));
}
