// The screen shake: a small random offset of the camera, applied to every shaken game frame.
#pragma once

#include <array>

// Called after the camera translation: dy then dx, each 0 or plus/minus the amplitude (four draws
// of the game's random generator, whether the frame is shown or not), then shakeBy.
void applyScreenShake(float amplitude);

// The offsets the shake gives along each axis, the same numbers applyScreenShake uses.
std::array<float, 3> shakeOffsets(float amplitude);
// The camera moved by a shake of these offsets (window.cpp, behind the drawing seam).
void shakeBy(float dx, float dy);
