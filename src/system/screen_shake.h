// The screen shake: a small random offset of the camera, applied to every shaken game frame.
#pragma once

// Called after the camera translation: dy then dx, each 0 or plus/minus the amplitude (four rand()
// calls).
void applyScreenShake(float amplitude);
