#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"
#include "tesmora/gl/render_state.h"
#include "tesmora/gl/shader_program.h"
#include "tesmora/gl/uniform_storage.h"

class GlContext;
class Texture;

// A program with its uniform values, samplers and render state: everything a draw
// needs besides the vertex data. Setters look the name up on every call and store
// matrices given row after row as GL's columns.
class Material : public RefCounted {
public:
    explicit Material(ShaderProgram* program);
    // Members go in reverse order: the storage's samplers, then the program.
    ~Material() override {}

    int32_t uniformLocation(const char* name) const;
    void setFloat(const char* name, float value);
    void setVec2(const char* name, const float* values);
    void setVec3(const char* name, const float* values);
    void setVec4(const char* name, const float* values);
    void setMat2(const char* name, const float* values);
    void setMat4(const char* name, const float* values);
    void setSampler(const char* name, Texture* texture);

    // Program, uniforms and samplers, blend state, depth state, in that order.
    void use(GlContext& context);

    RefHolder<ShaderProgram> program;
    UniformStorage uniforms;
    BlendState blend;
    DepthState depth;
};
