// The screen shake: a small random offset of the camera, applied to every shaken game frame.
#pragma once

#include <array>

// Called after the camera translation: dy then dx, each 0 or plus/minus the amplitude (four rand()
// calls).
void applyScreenShake(float amplitude);

// The offsets the shake gives along each axis, the same numbers applyScreenShake uses.
std::array<float, 3> shakeOffsets(float amplitude);
// The camera moved by a shake of these offsets, as applyScreenShake moves it.
void shakeBy(float dx, float dy);
