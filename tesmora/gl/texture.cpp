/*
 * Creates a GL texture name at construction and deletes it at destruction. Upload maps an
 * ImageFormat to GL's internal format, pixel format and component type through the table below. It
 * remembers the last uploaded layout to choose between allocating new storage and overwriting the
 * old. Filters and wrapping are reapplied after each upload.
 */
#include "tesmora/gl/texture.h"

#include <GL/glew.h>

#include "tesmora/gl/gl_context.h"

namespace {

struct UploadFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// Indexed by ImageFormat; kImageRgb has no entry that GL could take.
constexpr UploadFormat kUploadFormats[] = {
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RG, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {0, 0, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
};

}  // namespace

Texture::Texture(uint32_t magFilter, uint32_t minFilter)
    : name(0), uploadedMeta{}, magFilter(magFilter), minFilter(minFilter) {
    glGenTextures(1, &name);
}

// Delegates first so that the name exists before the upload binds it.
Texture::Texture(GlContext& context, const Image& image, uint32_t magFilter, uint32_t minFilter)
    : Texture(magFilter, minFilter) {
    upload(context, image.meta, image.pixels);
}

Texture::~Texture() {
    glDeleteTextures(1, &name);
}

void Texture::setMagFilter(uint32_t filter) {
    magFilter = filter;
}

void Texture::upload(GlContext& context, const ImageMeta& meta, const void* pixels) {
    // This check comes before the table lookup: codes above 5 would index past the six entries,
    // and code 3 holds only zeros.
    if (meta.format > kImageBgra || meta.format == kImageRgb) {
        return;
    }
    const UploadFormat& gl = kUploadFormats[meta.format];
    // With unit -1, the active unit is left alone, so the texture binds on whichever unit was
    // selected last.
    context.bindTexture(this, -1);
    // uploadedMeta starts all 0, so the first upload of an image with a non-zero width or height
    // always takes this branch.
    if (meta.width != uploadedMeta.width || meta.height != uploadedMeta.height ||
        meta.format != uploadedMeta.format) {
        glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, meta.width, meta.height, 0, gl.format,
                     gl.type, pixels);
    } else if (pixels != nullptr) {
        // Same storage: replace the contents without reallocating.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, meta.width, meta.height, gl.format, gl.type, pixels);
    }
    // Filters are sent here on every upload because setMagFilter only stores the value.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Stride and bytes per pixel are stored too, but only width, height and format are compared at
    // the next upload.
    uploadedMeta = meta;
}
