#pragma once
// The test's own connection to the X server: finds windows by class, reads what the
// server knows of them and sends real input through XTest. Header only, so that only
// the display tests link X11.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class XClient {
public:
    // A connection now and then is refused while another client goes away; try again
    // for a moment. Without a name, the display that DISPLAY names.
    explicit XClient(const char* name = nullptr) : display(nullptr) {
        for (int attempt = 0; attempt < 100 && display == nullptr; ++attempt) {
            display = XOpenDisplay(name);
            if (display == nullptr) {
                usleep(20000);
            }
        }
    }
    ~XClient() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display != nullptr; }

    struct Geometry {
        int x, y, width, height;
    };

    // The mapped top-level window whose WM_CLASS class is `className`, within `ms`; 0 if none.
    // The server serves only this connection during each walk of the tree: a window that
    // goes away meanwhile, with the program that made it, would make the walk's next
    // request about it an error, and Xlib ends the test on an error.
    ::Window findByClass(const std::string& className, int ms = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            XGrabServer(display);
            ::Window found = search(DefaultRootWindow(display), className);
            XUngrabServer(display);
            XFlush(display);
            if (found != 0) {
                return found;
            }
            usleep(10000);
        }
        return 0;
    }

    bool mapped(::Window w) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, w, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // The window's inside, in screen coordinates.
    Geometry geometry(::Window w) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, w, &attributes);
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return Geometry{x, y, attributes.width, attributes.height};
    }

    std::string className(::Window w) {
        XClassHint hint{};
        if (XGetClassHint(display, w, &hint) == 0) {
            return "";
        }
        std::string name = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return name;
    }

    // WM_NAME as text; "" when empty or not set.
    std::string caption(::Window w) {
        XTextProperty property{};
        if (XGetWMName(display, w, &property) == 0 || property.value == nullptr) {
            return "";
        }
        std::string text(reinterpret_cast<char*>(property.value), property.nitems);
        XFree(property.value);
        return text;
    }

    ::Window focus() {
        ::Window w;
        int revert;
        XGetInputFocus(display, &w, &revert);
        return w;
    }

    // Each key event a few milliseconds after the last: GLFW takes a second press of a key
    // with the same server time as the first for a duplicate of it and drops it.
    void key(KeySym symbol, bool down) {
        usleep(5000);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
        XSync(display, False);
    }

    void tap(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }

    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    // What the server shows of a window, as 0xRRGGBB values row after row from the top.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    };

    // Asked of the server with XGetImage; empty when the window cannot be read.
    Picture picture(::Window w) {
        Picture picture;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, w, &attributes) == 0) {
            return picture;
        }
        XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return picture;
        }
        picture.width = attributes.width;
        picture.height = attributes.height;
        picture.pixels.reserve(static_cast<size_t>(picture.width * picture.height));
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.pixels.push_back(channel(pixel, image->red_mask) << 16 |
                                         channel(pixel, image->green_mask) << 8 |
                                         channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
        return picture;
    }

    // What a window manager sends when the user closes the window.
    void requestClose(::Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &event);
        XSync(display, False);
    }

    void resize(::Window w, unsigned width, unsigned height) {
        XResizeWindow(display, w, width, height);
        XSync(display, False);
    }

    // A plain mapped window of the test's own, to take the keyboard focus away from the
    // window under test; 0 if it is not viewable within `ms`. It goes with the connection.
    ::Window plainWindow(int x, int y, unsigned width, unsigned height, int ms = 5000) {
        ::Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
        XMapWindow(display, w);
        XSync(display, False);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!mapped(w)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return 0;
            }
            usleep(10000);
        }
        return w;
    }

    // Gives a viewable window the keyboard focus; true once the server says it has it.
    bool setFocus(::Window w) {
        XSetInputFocus(display, w, RevertToParent, CurrentTime);
        XSync(display, False);
        return focus() == w;
    }

    // Whether the cursor the server shows now (over whatever window is under it) has no
    // visible pixel.
    bool cursorInvisible() {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (image == nullptr) {
            return false;
        }
        bool invisible = true;
        for (int i = 0; i < image->width * image->height; ++i) {
            if ((image->pixels[i] >> 24) != 0) {
                invisible = false;
            }
        }
        XFree(image);
        return invisible;
    }

    Display* display;

private:
    // One 8-bit channel of a true-colour pixel.
    static uint32_t channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        while ((mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        return static_cast<uint32_t>((pixel & mask) * 255 / mask);
    }

    ::Window search(::Window parent, const std::string& wanted) {
        ::Window root, up;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
            return 0;
        }
        ::Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            if (className(children[i]) == wanted && mapped(children[i])) {
                found = children[i];
            } else {
                found = search(children[i], wanted);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }
};
