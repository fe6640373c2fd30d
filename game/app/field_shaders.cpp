/*
 * GLSL source for the field's two shaders, kept as plain strings for the caller to compile.
 */
#include "game/app/field_shaders.h"

// Clip corner (-1,-1) becomes field coordinate (0,0) and (1,1) stays (1,1), so each texture spans
// the whole quad.
const char kFieldVertexShader[] =
    "attribute vec4 av4_vertex;\n"
    "varying vec2 vv2_field;\n"
    "void main() {\n"
    "gl_Position = av4_vertex;\n"
    "vv2_field = av4_vertex.xy * .5 + vec2(.5);\n"
    "}";

const char kFieldFragmentShader[] =
    "uniform sampler2D us2_colormap, us2_metadata;\n"
    "varying vec2 vv2_field;\n"
    "void main() {\n"
    "vec4 basecolor = texture2D(us2_colormap, vv2_field);\n"
    "vec2 metadata = texture2D(us2_metadata, vv2_field).rg;\n"
    "float visibility = metadata.g;\n"
    "float aliveness = metadata.r;\n"
    "gl_FragColor = (basecolor + vec4(aliveness*.5)) * visibility\n"
    ";}";
