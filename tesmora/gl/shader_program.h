#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"

// A vertex and a fragment shader linked into one program when constructed. Either all
// three names are non-zero (linked) or all are 0 (the build failed and was logged).
// Needs the GL context current; takes no GlContext.
class ShaderProgram : public RefCounted {
public:
    ShaderProgram(const char* vertexSource, const char* fragmentSource);
    ~ShaderProgram() override;

    // -1 when the program has no active attribute or uniform of that name.
    int32_t attribLocation(const char* name) const;
    int32_t uniformLocation(const char* name) const;
    // Applies only at a link, and the program links only in its constructor.
    void bindAttribLocation(const char* name, int32_t location);

    uint32_t program;
    uint32_t vertexShader;
    uint32_t fragmentShader;
};

// Compiles one shader; on failure logs the numbered source and the driver's log and
// returns 0.
uint32_t compileShader(uint32_t type, const char* source);

// Write the driver's info log of a shader or program as one log entry.
void logShaderInfoLog(uint32_t shader);
void logProgramInfoLog(uint32_t program);
