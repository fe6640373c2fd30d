/*
 * Keeps numeric uniforms as a short list of typed entries whose values sit back to back in one
 * float pool, next to two sampler slots. Set and setSampler take the first place that fits, and
 * apply walks both lists in order. No offset is stored: an entry's values start at the sum of the
 * float counts of the used entries before it. For that reason, used entries must stay contiguous
 * from entry 0.
 */
#include "tesmora/gl/uniform_storage.h"

#include <GL/glew.h>

#include <cstring>

#include "tesmora/gl/gl_context.h"

void UniformStorage::reset() {
    for (UniformEntry& entry : entries) {
        entry.type = 0;
        entry.location = -1;
    }
    // The holders start empty; there is nothing to release yet.
    for (SamplerSlot& slot : samplers) {
        slot.location = -1;
    }
}

// Locations are kept, and the next set on a freed entry overwrites them.
void UniformStorage::clear() {
    for (UniformEntry& entry : entries) {
        entry.type = 0;
    }
    for (SamplerSlot& slot : samplers) {
        slot.texture.reset();
    }
}

void UniformStorage::set(int32_t location, uint32_t type, const float* values) {
    int32_t offset = 0;
    for (UniformEntry& entry : entries) {
        int32_t floats = uniformFloats(type);
        if (entry.type == 0) {
            // For example, with 60 floats used, a mat4 needs 16, and 76 > 64, so nothing is
            // stored.
            if (offset + floats > kPoolFloats) {
                return;  // would run past the pool: the entry stays free
            }
            entry.type = type;
            entry.location = location;
        } else if (entry.location == location) {
            // Never more than the entry's own floats, so that its neighbours keep theirs.
            if (floats > uniformFloats(entry.type)) {
                // For example, a location first stored as a vec2 and later given a mat4 takes only
                // 2 of the 16 floats.
                floats = uniformFloats(entry.type);
            }
        } else {
            // An entry of another location moves the offset past its floats. For example, a mat4
            // (0x110) adds 16 and a mat2 (0x104) adds 4.
            offset += uniformFloats(entry.type);
            continue;
        }
        std::memcpy(pool + offset, values, sizeof(float) * static_cast<size_t>(floats));
        return;
    }
}

void UniformStorage::setSampler(int32_t location, Texture* texture) {
    SamplerSlot* chosen = nullptr;
    for (SamplerSlot& slot : samplers) {
        // The first slot that is empty or already holds this location wins. Assigning null empties
        // the slot, which makes apply stop there.
        if (!slot.texture || slot.location == location) {
            chosen = &slot;
            break;
        }
    }
    if (chosen == nullptr) {
        return;
    }
    chosen->location = location;
    chosen->texture.assign(texture);
}

void UniformStorage::apply(GlContext& context) {
    const float* values = pool;
    for (const UniformEntry& entry : entries) {
        if (entry.type == 0) {
            // Entries are filled in order, so nothing used lies past the first free one.
            break;
        }
        switch (entry.type) {
            case kUniformFloat: glUniform1fv(entry.location, 1, values); break;
            case kUniformVec2: glUniform2fv(entry.location, 1, values); break;
            case kUniformVec3: glUniform3fv(entry.location, 1, values); break;
            case kUniformVec4: glUniform4fv(entry.location, 1, values); break;
            case kUniformMat2: glUniformMatrix2fv(entry.location, 1, GL_FALSE, values); break;
            case kUniformMat4: glUniformMatrix4fv(entry.location, 1, GL_FALSE, values); break;
            default: break;  // an unknown code only takes up its floats
        }
        values += uniformFloats(entry.type);
    }
    for (int32_t unit = 0; unit < kSamplers; ++unit) {
        const SamplerSlot& slot = samplers[unit];
        if (!slot.texture) {
            // With slot 0 empty, a texture in slot 1 is not bound.
            break;
        }
        // The unit equals the slot index, so the sampler uniform and the bind agree on unit 0 or
        // 1.
        glUniform1i(slot.location, unit);
        context.bindTexture(slot.texture.get(), unit);
    }
}

UniformStorage::~UniformStorage() {
    samplers[1].texture.reset();
    samplers[0].texture.reset();
}
