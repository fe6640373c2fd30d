#pragma once
// Apart from the rest of the layer: GLEW's GLX header brings X11's own BOOL.

// Whether GLEW, initialised in the current context, reports a swap-control extension.
bool nativeSwapControlReported();
