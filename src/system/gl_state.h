// The few GL states the drawing switches between draws, changed only when they change: the
// software rasteriser re-validates its state on every change, and the sprites of a frame mostly
// share theirs. Every switch of these states goes through here.
#pragma once

#include <cstdint>

// Called by the window set-up after it has set the GL state anew: nothing is known any more.
void forgetGlState();
void bindTexture2D(std::uint32_t texture);
void setAlphaTest(bool on);
void setDepthTest(bool on);
void setScissorTest(bool on);
