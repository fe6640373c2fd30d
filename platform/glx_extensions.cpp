/*
 * Answers whether GLEW, in the current context, reports any GLX swap-control extension.
 */
#include "platform/glx_extensions.h"

#include <GL/glew.h>
#include <GL/glxew.h>

bool nativeSwapControlReported() {
    return GLXEW_EXT_swap_control || GLXEW_MESA_swap_control || GLXEW_SGI_swap_control;
}
