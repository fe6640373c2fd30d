/*
 * Forwards each setter to the material's UniformStorage under the location the program reports for
 * the name, and use replays everything onto GL. The lookup runs on every call, so a name the
 * program lacks yields -1 and is stored under -1 like any other location.
 */
#include "tesmora/gl/material.h"

#include "tesmora/gl/gl_context.h"

Material::Material(ShaderProgram* program) : program(program) {
    uniforms.reset();
}

int32_t Material::uniformLocation(const char* name) const {
    return program->uniformLocation(name);
}

void Material::setFloat(const char* name, float value) {
    uniforms.set(uniformLocation(name), kUniformFloat, &value);
}

void Material::setVec2(const char* name, const float* values) {
    uniforms.set(uniformLocation(name), kUniformVec2, values);
}

void Material::setVec3(const char* name, const float* values) {
    uniforms.set(uniformLocation(name), kUniformVec3, values);
}

void Material::setVec4(const char* name, const float* values) {
    uniforms.set(uniformLocation(name), kUniformVec4, values);
}

// Callers give rows one after another; GL takes columns, and no transposing upload.
void Material::setMat2(const char* name, const float* values) {
    // A row-major [a b; c d] arrives as a, b, c, d, and its columns are a, c, b, d, hence the
    // indices 0, 2, 1, 3.
    const float columns[4] = {values[0], values[2], values[1], values[3]};
    uniforms.set(uniformLocation(name), kUniformMat2, columns);
}

void Material::setMat4(const char* name, const float* values) {
    float columns[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Entry 4*i+j is column i, row j, taken from row j, column i of the input. For
            // example, columns[1] = values[4].
            columns[4 * i + j] = values[4 * j + i];
        }
    }
    uniforms.set(uniformLocation(name), kUniformMat4, columns);
}

void Material::setSampler(const char* name, Texture* texture) {
    uniforms.setSampler(uniformLocation(name), texture);
}

void Material::use(GlContext& context) {
    // The program goes in first because glUniform writes to the program currently in use.
    context.useProgram(program.get());
    uniforms.apply(context);
    blend.apply();
    depth.apply();
}
