#pragma once
#include <cstdint>

#include "tesmora/core/ref_counted.h"
#include "tesmora/gl/texture.h"

class GlContext;

// Type codes of numeric uniforms; the low five bits are the number of floats.
enum UniformType : uint32_t {
    kUniformFloat = 1,
    kUniformVec2 = 2,
    kUniformVec3 = 3,
    kUniformVec4 = 4,
    kUniformMat2 = 0x104,
    kUniformMat4 = 0x110,
};

constexpr int32_t uniformFloats(uint32_t type) { return static_cast<int32_t>(type & 0x1F); }

// One numeric uniform. Its values follow those of the entries before it in the pool.
struct UniformEntry {
    uint32_t type;  // 0: free
    int32_t location;
};

// One sampler uniform; slot i feeds texture unit i.
struct SamplerSlot {
    RefHolder<Texture> texture;  // empty: free
    int32_t location;
};

// Fixed storage of uniform values and sampler textures, held by value in a Material or
// a Batch; nothing here allocates. Used entries are contiguous from entry 0. Whatever
// does not fit (a ninth location, values past the pool's end, a third sampler) is
// dropped without a message.
class UniformStorage {
public:
    static constexpr int kEntries = 8;
    static constexpr int kPoolFloats = 64;
    static constexpr int kSamplers = 2;

    // The owner runs this once, before anything is stored; it releases nothing.
    void reset();
    // Frees every entry and releases the textures of slot 0, then slot 1.
    void clear();
    // Stores (type & 0x1F) floats for a location. An entry keeps the type it was first
    // stored with; a later value for it fills at most that entry's own floats.
    void set(int32_t location, uint32_t type, const float* values);
    // Puts a texture, or none, into the slot of a location.
    void setSampler(int32_t location, Texture* texture);
    // Uploads every value to the program in use, then binds the samplers in slot order
    // up to the first free slot.
    void apply(GlContext& context);

    // Releases slot 1's texture, then slot 0's.
    ~UniformStorage();

    UniformEntry entries[kEntries];
    float pool[kPoolFloats];
    SamplerSlot samplers[kSamplers];
};
