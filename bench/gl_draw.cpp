// One Batch::draw of a small textured quad through a material with two samplers (the
// field renderer's shaders), against the same GL calls written out by hand on the same GL
// objects (the floor). glFinish ends every iteration, so the driver's work is in both. Without DISPLAY the program runs its
// own Xvfb for the length of the run. The run ends with the ratio of the two best times.
#include <cstdio>
#include <vector>

#include "bench/gl_bench.h"
#include "game/app/field_shaders.h"
#include "tesmora/gl/batch.h"
#include "tesmora/gl/gl_context.h"
#include "tesmora/gl/image.h"
#include "tesmora/gl/material.h"
#include "tesmora/gl/texture.h"
#include "tesmora/gl/vertex_buffer.h"

namespace {

constexpr int kTarget = 64;   // pixels a side of the framebuffer drawn into
constexpr int kField = 128;   // texels a side of both textures

struct Scene {
    GlContext context;
    RefHolder<Batch> batch;
    RefHolder<Texture> colour;
    RefHolder<Texture> metadata;
};
Scene* scene = nullptr;

Texture* newTexture(GlContext& context, uint32_t format) {
    ImageMeta meta{kField, kField, format, 0, 0};
    meta.computeLayout();
    std::vector<uint8_t> pixels(static_cast<size_t>(meta.height * meta.stride), 0x7F);
    Texture* texture = new Texture(GL_NEAREST, GL_NEAREST);
    texture->upload(context, meta, pixels.data());
    return texture;
}

void buildScene() {
    scene = new Scene;
    GlContext& context = scene->context;
    scene->colour.assign(newTexture(context, kImageRgba));
    scene->metadata.assign(newTexture(context, kImageRedGreen));
    RefHolder<ShaderProgram> program(new ShaderProgram(kFieldVertexShader, kFieldFragmentShader));
    Material* material = new Material(program.get());
    material->setSampler("us2_colormap", scene->colour.get());
    material->setSampler("us2_metadata", scene->metadata.get());
    RefHolder<VertexBuffer> quad(new VertexBuffer(GL_ARRAY_BUFFER));
    quad->load(context, kQuadCorners, sizeof kQuadCorners, GL_STATIC_DRAW);
    scene->batch.assign(new Batch());
    scene->batch->material.assign(material);
    scene->batch->setAttribSource(program->attribLocation("av4_vertex"), quad.get(), 2, 0, 8);
    scene->batch->first = 0;
    scene->batch->count = 4;
    scene->batch->primitive = GL_TRIANGLE_STRIP;

    // The draws go into a framebuffer of their own, bound from here on.
    offscreenFramebuffer(kTarget, kTarget);
    glViewport(0, 0, kTarget, kTarget);
}

void kitDraw(benchmark::State& state) {
    Batch& batch = *scene->batch;
    for (auto _ : state) {
        batch.draw(scene->context);
        glFinish();
    }
}

// What the batch does, by hand: every name and location looked up before the loop.
void handDraw(benchmark::State& state) {
    const Batch& batch = *scene->batch;
    const GLuint program = batch.material->program->program;
    const GLint colourMap = glGetUniformLocation(program, "us2_colormap");
    const GLint metadataMap = glGetUniformLocation(program, "us2_metadata");
    const GLuint vertex = static_cast<GLuint>(glGetAttribLocation(program, "av4_vertex"));
    const GLuint quad = batch.sources[0].buffer->buffer;
    const GLuint colour = scene->colour->name;
    const GLuint metadata = scene->metadata->name;
    for (auto _ : state) {
        glUseProgram(program);
        glUniform1i(colourMap, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colour);
        glUniform1i(metadataMap, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, metadata);
        glBindBuffer(GL_ARRAY_BUFFER, quad);
        glVertexAttribPointer(vertex, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(vertex);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(vertex);
        glFinish();
    }
}

BENCHMARK(kitDraw)->Name("kit_draw")->UseRealTime()->Repetitions(15);
BENCHMARK(handDraw)->Name("hand_draw")->UseRealTime()->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
    // The scene is left to go with the context.
    RatioReporter reporter(RatioReporter::kLeast);
    if (!runGlBenchmarks(argc, argv, kTarget, kTarget, buildScene, reporter)) return 1;
    const double kit = reporter.figure("kit_draw");
    const double hand = reporter.figure("hand_draw");
    if (kit > 0 && hand > 0) {
        std::printf("textured quad, two samplers, glFinish each: kit_draw %.0f ns, hand_draw %.0f ns, "
                    "ratio %.3f (goal at most 1.1)\n",
                    kit, hand, kit / hand);
    }
    return 0;
}
