#pragma once

// The field's shader pair: the quad's corners pass through, and each fragment shows its
// cell's owner colour, brighter when alive, black where the local player cannot see.
// GLSL 1.10 (no version directive), lines joined by single line feeds, none at the end.
extern const char kFieldVertexShader[];
extern const char kFieldFragmentShader[];
