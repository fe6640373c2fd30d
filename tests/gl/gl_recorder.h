#pragma once
// Records the GL calls that code makes while forwarding each one to the driver, so a
// test sees both the calls and their effect on the real GL state. GLEW's entry points
// are recorded by swapping its function pointers for recording ones; the OpenGL 1.1
// functions through the linker's --wrap, which the test program's link must ask for
// (velto_record_gl in tests/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

// One argument: a number, or a pointer as its address. In an expected call, `anyArg`
// stands for a value the test cannot know (the address of a local, a fresh name).
struct GlArg {
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, int> = 0>
    GlArg(T number) : value(static_cast<double>(number)) {}
    GlArg(const void* pointer) : value(static_cast<double>(reinterpret_cast<uintptr_t>(pointer))) {}
    GlArg(std::nullptr_t) : value(0) {}

    double value;  // exact for every GL integer, float and user-space address
    bool any = false;
};

extern const GlArg anyArg;

bool operator==(const GlArg& a, const GlArg& b);
std::ostream& operator<<(std::ostream& out, const GlArg& arg);

struct GlCall {
    std::string name;  // as in C: "glBindTexture"
    std::vector<GlArg> args;
};

bool operator==(const GlCall& a, const GlCall& b);
std::ostream& operator<<(std::ostream& out, const GlCall& call);

using Calls = std::vector<GlCall>;

// Records from construction until stop() or destruction; one at a time. Needs glewInit
// to have run for the current context.
class GlRecording {
public:
    GlRecording();
    ~GlRecording();
    GlRecording(const GlRecording&) = delete;
    GlRecording& operator=(const GlRecording&) = delete;

    // Stops recording and gives GLEW back its own pointers; the calls stay.
    void stop();
    const Calls& calls() const;
    std::vector<std::string> names() const;
    Calls callsTo(const std::string& name) const;

    // After the driver answers a query of `parameter` (GL_COMPILE_STATUS or
    // GL_LINK_STATUS), the code under test reads `status` instead: a way to see how it
    // takes a value that Mesa never gives.
    void replaceStatus(uint32_t parameter, int32_t status);
};
