// A program that enters through the shell like the game does, with a viewport that
// writes every call it gets as a line to standard output. The display tests run it and
// read the lines. The first argument chooses what it does:
//   none                 no viewport (exit status -1)
//   args ...             prints every argument as hex bytes, then no viewport
//   record               records until the window is closed; after a draw in which the
//                        keys held differ from those last written, writes them as a
//                        "held" line
//   context              writes what the window's GL context is in its first draw
//   quit-in-draw N CODE  calls quit(CODE) from its N-th draw
//   quit-on-escape CODE  calls quit(CODE) when Escape goes down
//   cursor               hides the cursor twice and shows it once in its first draw, and
//                        shows it again when the space bar goes down
#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testing.h"
#include "tesmora/win32/create_viewport.h"

namespace {

void line(const char* format, ...) __attribute__((format(printf, 1, 2)));

void line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

class ProbeViewport : public Viewport {
public:
    ProbeViewport(const char* mode, int argument, int code)
        : mode(mode), argument(argument), code(code) {}

    void init(ViewportController& c, GlContext& context) override {
        (void)context;
        controller = &c;
        line("init");
    }

    void resize(int32_t width, int32_t height) override { line("resize %d %d", width, height); }

    void inPointer(const PointerState& pointer) override {
        const PointerState::Pointer& p = pointer.pointers[0];
        line("pointer %.9g %.9g %u %u %d", p.position.x, p.position.y, p.buttons, p.changed,
             &pointer == &controller->pointerState() ? 1 : 0);
    }

    void inKey(const KeyState& keys) override {
        line("key %d %d %d", keys.lastKey, keys.down[keys.lastKey],
             &keys == &controller->keyState() ? 1 : 0);
        bool pressed = keys.down[keys.lastKey] == 1;
        if (is("quit-on-escape") && pressed && keys.lastKey == kKeyEscape) {
            controller->quit(code);
        }
        if (is("cursor") && pressed && keys.lastKey == kKeySpace) {
            controller->hideCursor(false);
            line("cursor shown");
        }
    }

    void draw(uint32_t time, float frameTime) override {
        ++draws;
        line("draw %u %.9g", time, frameTime);
        if (is("quit-in-draw") && draws == argument) {
            controller->quit(code);
        }
        if (is("record")) {
            writeHeldKeys();
        }
        if (is("context") && draws == 1) {
            GLint alpha = 0, depth = 0;
            GLboolean doubleBuffered = GL_FALSE;
            glGetIntegerv(GL_ALPHA_BITS, &alpha);
            glGetIntegerv(GL_DEPTH_BITS, &depth);
            glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
            line("context alpha %d depth %d double %d swap calls %d interval %d", alpha, depth,
                 doubleBuffered == GL_TRUE ? 1 : 0, platformTestSwapIntervalCalls(),
                 platformTestLastSwapInterval());
        }
        if (is("cursor") && draws == 1) {
            controller->hideCursor(true);
            controller->hideCursor(true);
            controller->hideCursor(false);
            line("cursor hidden");
        }
        controller->requestRedraw();
    }

    void close() override { line("close"); }

private:
    bool is(const char* name) const { return std::strcmp(mode, name) == 0; }

    void writeHeldKeys() {
        std::string now = "held";
        const KeyState& keys = controller->keyState();
        for (int code = 1; code < 256; ++code) {
            if (keys.down[code] != 0) {
                char number[8];
                std::snprintf(number, sizeof number, " %d", code);
                now += number;
            }
        }
        if (now != held) {
            held = now;
            line("%s", held.c_str());
        }
    }

    const char* mode;
    int argument;
    int code;
    ViewportController* controller = nullptr;
    int draws = 0;
    std::string held = "held";
};

}  // namespace

Viewport* createViewport(int32_t count, char** arguments) {
    const char* mode = count > 1 ? arguments[1] : "none";
    if (std::strcmp(mode, "args") == 0) {
        for (int32_t i = 0; i < count; ++i) {
            std::printf("arg %d ", i);
            for (const char* c = arguments[i]; *c != '\0'; ++c) {
                std::printf("%02x", static_cast<unsigned char>(*c));
            }
            line("%s", "");
        }
        return nullptr;
    }
    if (std::strcmp(mode, "none") == 0) {
        return nullptr;
    }
    int argument = count > 2 ? std::atoi(arguments[2]) : 0;
    int code = count > 3 ? std::atoi(arguments[3]) : (count > 2 ? std::atoi(arguments[2]) : 0);
    return new ProbeViewport(mode, argument, code);
}
