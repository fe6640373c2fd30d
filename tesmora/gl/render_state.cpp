#include "tesmora/gl/render_state.h"

#include <GL/glew.h>

void BlendState::apply() const {
    if (mode == 0) {
        return;
    }
    if (mode == 1) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendColor(color[0], color[1], color[2], color[3]);
    glBlendEquationSeparate(equationRgb, equationAlpha);
    // GL takes the factors grouped by colour and alpha, not by source and destination.
    glBlendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
}

void DepthState::apply() const {
    if (mode == 0) {
        return;
    }
    if (mode == 1) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(mask);
    glDepthFunc(function);
}
