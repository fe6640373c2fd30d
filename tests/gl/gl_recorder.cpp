/*
 * Records the GL calls a test makes, by name and arguments, in one file-wide state. Functions
 * reached through GLEW's pointers are swapped for hooks only while a GlRecording lives. The OpenGL
 * 1.1 functions are linked to wrappers that always forward but record only while one is installed.
 * Each call is recorded before the driver runs it. The hooks for glGetShaderiv and glGetProgramiv
 * can overwrite the status the driver wrote with one set by replaceStatus. GlArg equality honours
 * the anyArg wildcard, and the printers format failed comparisons.
 */
#include "tests/gl/gl_recorder.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>

namespace {

struct RecorderState {
    bool installed = false;  // GLEW's pointers swapped, and calls recorded
    GLenum replacedParameter = 0;  // 0: none
    GLint status = 0;
    std::vector<GlCall> calls;
} state;

template <typename... A>
void record(const char* name, A... args) {
    if (state.installed) {
        state.calls.push_back(GlCall{name, {GlArg(args)...}});
    }
}

// Runs after every forwarded call; only the status queries of glGetShaderiv and
// glGetProgramiv have anything to do.
template <typename... A>
void afterCall(A...) {}

// Matches glGetShaderiv and glGetProgramiv, whose parameters are exactly these, and wins over the
// template as a non-template exact match. It runs after the driver has written *value, so the
// replacement is what the caller sees.
void afterCall(GLuint, GLenum parameter, GLint* value) {
    if (state.replacedParameter != 0 && parameter == state.replacedParameter) {
        *value = state.status;
    }
}

// Stands in for one GLEW function pointer: records, then calls the driver's function.
template <auto* Slot, const char* Name, typename Fn = std::remove_pointer_t<decltype(Slot)>>
struct GlewHook;

template <auto* Slot, const char* Name, typename R, typename... A>
struct GlewHook<Slot, Name, R(GLAPIENTRY*)(A...)> {
    // One per hooked function: the driver's pointer saved by install.
    static inline R(GLAPIENTRY* original)(A...) = nullptr;

    static R GLAPIENTRY call(A... args) {
        record(Name, args...);
        // Only void functions run afterCall, and both status queries are void.
        if constexpr (std::is_void_v<R>) {
            original(args...);
            afterCall(args...);
        } else {
            return original(args...);
        }
    }
    static void install() {
        // Reads GLEW's current pointer before overwriting it, so restore puts back whatever was
        // there.
        original = *Slot;
        *Slot = &call;
    }
    static void restore() { *Slot = original; }
};

#define VELTO_GLEW_RECORDED(X)                                                                    \
    X(ActiveTexture) X(BindBuffer) X(BufferData) X(BufferSubData) X(GenBuffers) X(DeleteBuffers) \
    X(UseProgram) X(BindFramebuffer) X(CreateShader) X(ShaderSource) X(CompileShader)            \
    X(GetShaderiv) X(GetShaderInfoLog) X(DeleteShader) X(CreateProgram) X(AttachShader)          \
    X(LinkProgram) X(GetProgramiv) X(GetProgramInfoLog) X(DeleteProgram) X(GetAttribLocation)    \
    X(GetUniformLocation) X(BindAttribLocation) X(Uniform1fv) X(Uniform2fv) X(Uniform3fv)        \
    X(Uniform4fv) X(UniformMatrix2fv) X(UniformMatrix4fv) X(Uniform1i) X(BlendColor)             \
    X(BlendEquationSeparate) X(BlendFuncSeparate) X(VertexAttribPointer)                         \
    X(EnableVertexAttribArray) X(DisableVertexAttribArray)

// A string literal cannot be a template argument, so each name becomes a constexpr array whose
// address can be passed.
#define VELTO_DECLARE_HOOK(fn)            \
    constexpr char fn##Name[] = "gl" #fn; \
    using fn##Hook = GlewHook<&__glew##fn, fn##Name>;
VELTO_GLEW_RECORDED(VELTO_DECLARE_HOOK)

#define VELTO_INSTALL_HOOK(fn) fn##Hook::install();
#define VELTO_RESTORE_HOOK(fn) fn##Hook::restore();

// Calls `(arguments)` on it to record them under a name.
struct RecordAs {
    const char* name;
    template <typename... A>
    void operator()(A... args) const {
        record(name, args...);
    }
};

}  // namespace

// The OpenGL 1.1 functions, reached through --wrap=NAME: every reference to NAME in the
// program's objects lands in __wrap_NAME, and __real_NAME is the library's own.
// tests/CMakeLists.txt takes the names to wrap from these lines, so each starts with
// VELTO_WRAP(glName, at the beginning of its line.
#define VELTO_WRAP(fn, params, args)             \
    extern "C" decltype(fn) __real_##fn;         \
    extern "C" void GLAPIENTRY __wrap_##fn params { \
        RecordAs{#fn} args;                      \
        __real_##fn args;                        \
    }

VELTO_WRAP(glBindTexture, (GLenum a, GLuint b), (a, b))
VELTO_WRAP(glGenTextures, (GLsizei a, GLuint* b), (a, b))
VELTO_WRAP(glDeleteTextures, (GLsizei a, const GLuint* b), (a, b))
VELTO_WRAP(glTexImage2D,
           (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h,
            const void* i),
           (a, b, c, d, e, f, g, h, i))
VELTO_WRAP(glTexSubImage2D,
           (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h,
            const void* i),
           (a, b, c, d, e, f, g, h, i))
VELTO_WRAP(glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))
VELTO_WRAP(glEnable, (GLenum a), (a))
VELTO_WRAP(glDisable, (GLenum a), (a))
VELTO_WRAP(glDepthMask, (GLboolean a), (a))
VELTO_WRAP(glDepthFunc, (GLenum a), (a))
VELTO_WRAP(glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))
VELTO_WRAP(glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))
VELTO_WRAP(glClear, (GLbitfield a), (a))
VELTO_WRAP(glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
VELTO_WRAP(glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

const GlArg anyArg = [] {
    // Its value never matters, because operator== returns true as soon as either side is marked
    // any.
    GlArg arg(0);
    arg.any = true;
    return arg;
}();

bool operator==(const GlArg& a, const GlArg& b) {
    return a.any || b.any || a.value == b.value;
}

std::ostream& operator<<(std::ostream& out, const GlArg& arg) {
    if (arg.any) {
        return out << "_";
    }
    // Enums and addresses read best in hexadecimal, small numbers and floats as they are.
    if (arg.value == std::floor(arg.value) && std::fabs(arg.value) >= 256) {
        return out << "0x" << std::hex << static_cast<uint64_t>(arg.value) << std::dec;
    }
    return out << arg.value;
}

bool operator==(const GlCall& a, const GlCall& b) {
    return a.name == b.name && a.args == b.args;
}

std::ostream& operator<<(std::ostream& out, const GlCall& call) {
    out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        out << (i > 0 ? ", " : "") << call.args[i];
    }
    return out << ")";
}

GlRecording::GlRecording() {
    if (state.installed) {
        // Installing twice would save the hooks' own pointers as the originals, and each hook
        // would then call itself.
        std::abort();  // one recording at a time
    }
    VELTO_GLEW_RECORDED(VELTO_INSTALL_HOOK)
    state.installed = true;
    // Each recording starts with an empty list and no replaced status.
    state.replacedParameter = 0;
    state.calls.clear();
}

GlRecording::~GlRecording() {
    stop();
}

// Does nothing when already stopped, so an explicit stop and the destructor's can both run. The
// recorded calls stay readable until the next recording clears them.
void GlRecording::stop() {
    if (!state.installed) {
        return;
    }
    VELTO_GLEW_RECORDED(VELTO_RESTORE_HOOK)
    state.installed = false;
    state.replacedParameter = 0;
}

const std::vector<GlCall>& GlRecording::calls() const {
    return state.calls;
}

std::vector<std::string> GlRecording::names() const {
    std::vector<std::string> names;
    for (const GlCall& call : state.calls) {
        names.push_back(call.name);
    }
    return names;
}

std::vector<GlCall> GlRecording::callsTo(const std::string& name) const {
    std::vector<GlCall> matching;
    for (const GlCall& call : state.calls) {
        if (call.name == name) {
            matching.push_back(call);
        }
    }
    return matching;
}

// Takes effect for the rest of this recording only; stop and the next recording reset it to 0,
// meaning none.
void GlRecording::replaceStatus(uint32_t parameter, int32_t status) {
    state.replacedParameter = parameter;
    state.status = status;
}
