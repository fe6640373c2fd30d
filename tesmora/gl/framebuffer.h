#pragma once
#include <cstdint>

// A framebuffer object made elsewhere; the kit only binds it by its GL name and never
// creates or deletes one.
class Framebuffer {
public:
    uint32_t name;
};
