/*
 * Keeps a file-wide record of the bound 2D texture and of three GL capabilities, and makes a GL
 * call only when a request differs from that record. forgetGlState wipes the record, so the next
 * request of each state always reaches GL.
 */
#include "system/gl_state.h"

#include <GL/gl.h>

namespace {

// What the GL state is known to be; unknown until first set after the window set-up.
struct KnownGlState {
    bool textureKnown = false;
    std::uint32_t texture = 0;
    // -1 never equals 0 or 1, so the first request after forgetGlState always goes through to
    // glEnable or glDisable.
    int alphaTest = -1; // -1 unknown, else 0 or 1
    int depthTest = -1;
    int scissorTest = -1;
};

KnownGlState known;

void setCapability(GLenum capability, int& knownState, bool on) {
    if (knownState == static_cast<int>(on)) {
        return;
    }
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    knownState = on ? 1 : 0;
}

} // namespace

void forgetGlState() {
    known = KnownGlState{};
}

void bindTexture2D(std::uint32_t texture) {
    if (known.textureKnown && known.texture == texture) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    known.textureKnown = true;
    known.texture = texture;
}

void setAlphaTest(bool on) {
    setCapability(GL_ALPHA_TEST, known.alphaTest, on);
}

void setDepthTest(bool on) {
    setCapability(GL_DEPTH_TEST, known.depthTest, on);
}

void setScissorTest(bool on) {
    setCapability(GL_SCISSOR_TEST, known.scissorTest, on);
}
