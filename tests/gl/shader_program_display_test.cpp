// Shader programs against real Mesa: the build and release order, the failure paths
// and their log entries, and the location queries.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tesmora/gl/shader_program.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/gl_recorder.h"
#include "tests/support/captured_log.h"

namespace {

using Lines = std::vector<std::string>;

// Both attributes feed gl_Position so the linker keeps them active and their locations can be
// queried.
const char* const kVertex =
    "attribute vec4 av4_vertex;\n"
    "attribute vec2 av2_extra;\n"
    "void main() { gl_Position = av4_vertex + vec4(av2_extra, 0.0, 0.0); }";
const char* const kFragment =
    "uniform vec4 uv4_tint;\n"
    "void main() { gl_FragColor = uv4_tint; }";
// Compiles, but a vertex shader without main cannot link.
const char* const kNoMain = "void helper() {}";
// Both sources fail to compile, and each spans three lines so the listing's numbering can be
// checked.
const char* const kBadVertex = "void main() {\ngl_Position = undefinedThing;\n}";
const char* const kBadFragment = "void main() {\ngl_FragColor = 1;\n}";

// What Mesa says about a source, compiled by hand: its info log and the length it reports.
struct DriverLog {
    std::string text;
    GLint length = 0;
};

// The expected log entries are built from what Mesa reports for the same source, so no driver
// message is written into the test.
DriverLog compileLog(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    DriverLog log;
    log.length = shaderParameter(shader, GL_INFO_LOG_LENGTH);
    // The buffer is zero-filled and one longer than the reported length, so the text is terminated
    // even when the length is 0.
    std::vector<char> text(static_cast<size_t>(log.length) + 1, '\0');
    glGetShaderInfoLog(shader, log.length, nullptr, text.data());
    log.text = text.data();
    // The shader is deleted before any recording starts, so this compile leaves no object behind.
    glDeleteShader(shader);
    return log;
}

// The log entry of an info log, as it reaches standard error.
std::string infoLogEntry(const std::string& text) {
    // Each info log reaches standard error as this header, the text, and a blank line.
    return "there were errors:\n" + text + "\n\n";
}

// The listing of a source, as it reaches standard error.
std::string listing(const Lines& lines) {
    std::string text = "for shader [\n";
    // Lines are numbered from 1.
    for (size_t i = 0; i < lines.size(); ++i) text += std::to_string(i + 1) + ": " + lines[i] + "\n";
    return text + "]\n";
}

// The names of a failed program's three objects.
void expectAllZero(const ShaderProgram& program) {
    EXPECT_EQ(program.program, 0u);
    EXPECT_EQ(program.vertexShader, 0u);
    EXPECT_EQ(program.fragmentShader, 0u);
}

using ShaderProgramTest = GlFixture;

}  // namespace

// The program is deleted first, then its shaders in reverse order of creation.
TEST_F(ShaderProgramTest, BuildsInOrderAndReleasesProgramThenFragmentThenVertex) {
    GlRecording recording;
    RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kFragment));
    recording.stop();
    const GLuint p = program->program;
    const GLuint vs = program->vertexShader;
    const GLuint fs = program->fragmentShader;
    ASSERT_NE(p, 0u);
    ASSERT_NE(vs, 0u);
    ASSERT_NE(fs, 0u);
    EXPECT_EQ(recording.calls(), (Calls{
                                     {"glCreateShader", {GL_VERTEX_SHADER}},
                                     {"glShaderSource", {vs, 1, anyArg, nullptr}},
                                     {"glCompileShader", {vs}},
                                     {"glGetShaderiv", {vs, GL_COMPILE_STATUS, anyArg}},
                                     {"glCreateShader", {GL_FRAGMENT_SHADER}},
                                     {"glShaderSource", {fs, 1, anyArg, nullptr}},
                                     {"glCompileShader", {fs}},
                                     {"glGetShaderiv", {fs, GL_COMPILE_STATUS, anyArg}},
                                     {"glCreateProgram", {}},
                                     {"glAttachShader", {p, vs}},
                                     {"glAttachShader", {p, fs}},
                                     {"glLinkProgram", {p}},
                                     {"glGetProgramiv", {p, GL_LINK_STATUS, anyArg}},
                                 }));
    // After a successful build, both shaders stay attached.
    EXPECT_EQ(programParameter(p, GL_ATTACHED_SHADERS), 2);

    GlRecording release;
    program.reset();
    release.stop();
    EXPECT_EQ(release.calls(), (Calls{{"glDeleteProgram", {p}},
                                      {"glDeleteShader", {fs}},
                                      {"glDeleteShader", {vs}}}));
    EXPECT_FALSE(glIsProgram(p));
    EXPECT_FALSE(glIsShader(vs));
    EXPECT_FALSE(glIsShader(fs));
}

TEST_F(ShaderProgramTest, AVertexShaderThatFailsStopsTheBuildBeforeTheFragmentShader) {
    const DriverLog driver = compileLog(GL_VERTEX_SHADER, kBadVertex);
    // A non-empty driver log makes the entry comparison below meaningful.
    ASSERT_GT(driver.length, 0);
    CapturedLog captured;
    GlRecording recording;
    RefHolder<ShaderProgram> program(new ShaderProgram(kBadVertex, kFragment));
    recording.stop();
    const std::string log = captured.text();

    expectAllZero(*program);
    EXPECT_EQ(log, listing({"void main() {", "gl_Position = undefinedThing;", "}"}) +
                       infoLogEntry(driver.text));
    // The failed program reports name 0, so the shader's name is read from the recorded
    // glShaderSource call.
    const GLuint vs = static_cast<GLuint>(recording.calls().at(1).args.at(0).value);
    // After the failed status come the log length query, the log read with that length, and the
    // deletion. No fragment shader is ever created.
    EXPECT_EQ(recording.calls(), (Calls{
                                     {"glCreateShader", {GL_VERTEX_SHADER}},
                                     {"glShaderSource", {vs, 1, anyArg, nullptr}},
                                     {"glCompileShader", {vs}},
                                     {"glGetShaderiv", {vs, GL_COMPILE_STATUS, anyArg}},
                                     {"glGetShaderiv", {vs, GL_INFO_LOG_LENGTH, anyArg}},
                                     {"glGetShaderInfoLog", {vs, driver.length, nullptr, anyArg}},
                                     {"glDeleteShader", {vs}},
                                 }));
}

TEST_F(ShaderProgramTest, AFragmentShaderThatFailsTakesTheCompiledVertexShaderWithIt) {
    const DriverLog driver = compileLog(GL_FRAGMENT_SHADER, kBadFragment);
    CapturedLog captured;
    GlRecording recording;
    RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kBadFragment));
    recording.stop();
    const std::string log = captured.text();

    expectAllZero(*program);
    EXPECT_EQ(log, listing({"void main() {", "gl_FragColor = 1;", "}"}) + infoLogEntry(driver.text));
    const Calls& calls = recording.calls();
    // At least six calls are needed for call 5, the fragment shader's glShaderSource, to exist.
    ASSERT_GE(calls.size(), 6u);
    const GLuint vs = static_cast<GLuint>(calls.at(1).args.at(0).value);
    const GLuint fs = static_cast<GLuint>(calls.at(5).args.at(0).value);
    // The failed fragment shader goes first, then the vertex shader that compiled.
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
              (Calls{{"glDeleteShader", {fs}}, {"glDeleteShader", {vs}}}));
    EXPECT_TRUE(recording.callsTo("glCreateProgram").empty());
    EXPECT_FALSE(glIsShader(vs));
}

TEST_F(ShaderProgramTest, ALinkFailureLogsTheProgramLogWithoutAListingAndDeletesAllThree) {
    CapturedLog captured;
    GlRecording recording;
    RefHolder<ShaderProgram> program(new ShaderProgram(kNoMain, kFragment));
    recording.stop();
    const std::string log = captured.text();
    expectAllZero(*program);

    const Calls& calls = recording.calls();
    // The thirteen calls of a successful build come first, then the log length query, the log
    // read, and three deletions, making 18. Call 9, the first glAttachShader, carries the program
    // name because glCreateProgram takes no arguments.
    ASSERT_EQ(calls.size(), 18u);
    const GLuint vs = static_cast<GLuint>(calls.at(1).args.at(0).value);
    const GLuint fs = static_cast<GLuint>(calls.at(5).args.at(0).value);
    const GLuint p = static_cast<GLuint>(calls.at(9).args.at(0).value);
    EXPECT_EQ(Calls(calls.begin() + 12, calls.end()),
              (Calls{{"glGetProgramiv", {p, GL_LINK_STATUS, anyArg}},
                     {"glGetProgramiv", {p, GL_INFO_LOG_LENGTH, anyArg}},
                     {"glGetProgramInfoLog", {p, anyArg, nullptr, anyArg}},
                     {"glDeleteProgram", {p}},
                     {"glDeleteShader", {fs}},
                     {"glDeleteShader", {vs}}}));
    // A link failure writes the program's log without a source listing.
    EXPECT_EQ(log.find("for shader ["), std::string::npos);
    EXPECT_EQ(log.rfind("there were errors:\n", 0), 0u) << log;
    EXPECT_NE(log.find("main"), std::string::npos) << log;  // Mesa names what is missing
    EXPECT_EQ(log.substr(log.size() - 2), "\n\n");
    EXPECT_FALSE(glIsProgram(p));

    // A failed program owns no GL object, so releasing it calls nothing.
    GlRecording release;
    // A failed program stores zero for all three names, so releasing it calls nothing.
    program.reset();
    EXPECT_TRUE(release.calls().empty());
}

TEST_F(ShaderProgramTest, TheListingCutsLinesAtNewlinesOnly) {
    struct Case {
        const char* source;
        Lines lines;
    };
    // Only '\n' splits lines, so a '\r' stays in its line, a trailing newline gives one more empty
    // line, and an empty source still lists one empty line.
    const Case cases[] = {
        {"x\ny\nz", {"x", "y", "z"}},
        {"bad;\n", {"bad;", ""}},
        {"", {""}},
        {"a\r\nb\r\n", {"a\r", "b\r", ""}},
        {"\n\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        const DriverLog driver = compileLog(GL_VERTEX_SHADER, c.source);
        CapturedLog log;
        // Every case fails to compile, so compileShader returns 0 after writing its listing and
        // log entry.
        EXPECT_EQ(compileShader(GL_VERTEX_SHADER, c.source), 0u);
        EXPECT_EQ(log.text(), listing(c.lines) + infoLogEntry(driver.text))
            << "source " << testing::PrintToString(c.source);
    }
}

TEST_F(ShaderProgramTest, OnlyAStatusOfExactlyOneCountsAsSuccess) {
    // Mesa compiles this and has nothing to say: a length of 0 gives an empty entry.
    const char* const source = "void main() { gl_Position = vec4(0.0); }";
    // The driver compiles this source, but the status is replaced by 2 and then by -1. Neither is
    // 1, so each run takes the failure path.
    for (GLint status : {2, -1}) {
        CapturedLog log;
        GlRecording recording;
        recording.replaceStatus(GL_COMPILE_STATUS, status);
        EXPECT_EQ(compileShader(GL_VERTEX_SHADER, source), 0u) << "status " << status;
        recording.stop();
        EXPECT_EQ(log.text(), listing({source}) + infoLogEntry(""));
        // The reported log length of 0 is passed on as the buffer size, which gives the empty
        // entry.
        EXPECT_EQ(recording.callsTo("glGetShaderInfoLog").at(0).args.at(1), GlArg(0));
    }

    // The same for the link status: the program's log is empty, so is its entry.
    CapturedLog log;
    GlRecording recording;
    // A link status of 2 also counts as failure. The program is deleted once, and its empty log is
    // written without a listing.
    recording.replaceStatus(GL_LINK_STATUS, 2);
    RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kFragment));
    recording.stop();
    EXPECT_EQ(log.text(), infoLogEntry(""));
    expectAllZero(*program);
    EXPECT_EQ(recording.callsTo("glDeleteProgram").size(), 1u);
}

TEST_F(ShaderProgramTest, AnInfoLogOfANameThatIsNoShaderOrProgramIsEmpty) {
    CapturedLog log;
    // No object has this name, so there is no log to read, but each helper still writes an entry
    // with empty text.
    logShaderInfoLog(54321);
    logProgramInfoLog(54321);
    EXPECT_EQ(log.text(), infoLogEntry("") + infoLogEntry(""));
}

TEST_F(ShaderProgramTest, LocationsComeFromTheDriverAndAFailedProgramHasNone) {
    RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kFragment));
    EXPECT_EQ(program->attribLocation("av4_vertex"), glGetAttribLocation(program->program, "av4_vertex"));
    EXPECT_GE(program->attribLocation("av2_extra"), 0);
    // Names the program lacks give -1.
    EXPECT_EQ(program->attribLocation("av4_missing"), -1);
    EXPECT_EQ(program->uniformLocation("uv4_tint"), glGetUniformLocation(program->program, "uv4_tint"));
    EXPECT_GE(program->uniformLocation("uv4_tint"), 0);
    EXPECT_EQ(program->uniformLocation("uv4_missing"), -1);

    CapturedLog log;
    RefHolder<ShaderProgram> failed(new ShaderProgram(kBadVertex, kFragment));
    log.text();
    // A failed program has name 0, and every location query on it gives -1.
    EXPECT_EQ(failed->attribLocation("av4_vertex"), -1);
    EXPECT_EQ(failed->uniformLocation("uv4_tint"), -1);
}

TEST_F(ShaderProgramTest, BindAttribLocationTakesEffectAtTheNextLinkOnly) {
    RefHolder<ShaderProgram> program(new ShaderProgram(kVertex, kFragment));
    const GLint before = program->attribLocation("av2_extra");
    // This picks a location other than the one the linker chose, so the change can be seen after
    // the relink.
    const GLint wanted = before == 5 ? 6 : 5;
    const char* const name = "av2_extra";
    GlRecording recording;
    program->bindAttribLocation(name, wanted);
    recording.stop();
    // The name is recorded by its address, so the expected call passes the same pointer.
    EXPECT_EQ(recording.calls(), (Calls{{"glBindAttribLocation", {program->program, wanted, name}}}));
    // Until the program is linked again, the old location stays in effect.
    EXPECT_EQ(program->attribLocation("av2_extra"), before);
    glLinkProgram(program->program);  // the class never links again; the test does
    EXPECT_EQ(program->attribLocation("av2_extra"), wanted);
}
