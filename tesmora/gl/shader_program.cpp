#include "tesmora/gl/shader_program.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "tesmora/core/log.h"

namespace {

// Lists the source one numbered line at a time. Only a newline ends a line, so a
// carriage return before it stays in the text, and the text after the last newline
// is a line of its own, empty or not.
void logSourceListing(const char* source) {
    logMessage("for shader [");
    const size_t length = std::strlen(source);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, source, length + 1);
    char* line = copy;
    int number = 1;
    for (char* at = copy; at < copy + length; ++at) {
        if (*at == '\n') {
            *at = '\0';
            logMessage("%d: %s", number++, line);
            line = at + 1;
        }
    }
    logMessage("%d: %s", number, line);
    std::free(copy);
    logMessage("]");
}

// The one info-log entry, for a shader or a program. A name that GL does not know
// reports no length, which leaves it 0 and logs an empty text.
void logInfoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 0) {
        length = 0;
    }
    char* text = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
    getLog(object, length, nullptr, text);
    text[length] = '\0';
    logMessage("there were errors:\n%s\n", text);
    std::free(text);
}

}  // namespace

uint32_t compileShader(uint32_t type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        return shader;
    }
    logSourceListing(source);
    logShaderInfoLog(shader);
    glDeleteShader(shader);
    return 0;
}

void logShaderInfoLog(uint32_t shader) {
    logInfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

void logProgramInfoLog(uint32_t program) {
    logInfoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource)
    : program(0), vertexShader(0), fragmentShader(0) {
    vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
    if (vertexShader == 0) {
        return;
    }
    fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragmentShader == 0) {
        glDeleteShader(vertexShader);
        vertexShader = 0;
        return;
    }
    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        return;
    }
    logProgramInfoLog(program);
    glDeleteProgram(program);
    glDeleteShader(fragmentShader);
    glDeleteShader(vertexShader);
    program = 0;
    vertexShader = 0;
    fragmentShader = 0;
}

ShaderProgram::~ShaderProgram() {
    // Nothing is detached first: GL lets the shaders go when it deletes the program.
    if (program != 0) glDeleteProgram(program);
    if (fragmentShader != 0) glDeleteShader(fragmentShader);
    if (vertexShader != 0) glDeleteShader(vertexShader);
}

int32_t ShaderProgram::attribLocation(const char* name) const {
    return glGetAttribLocation(program, name);
}

int32_t ShaderProgram::uniformLocation(const char* name) const {
    return glGetUniformLocation(program, name);
}

void ShaderProgram::bindAttribLocation(const char* name, int32_t location) {
    glBindAttribLocation(program, static_cast<GLuint>(location), name);
}
