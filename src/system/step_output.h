// Whether the steps running now are shown and heard. A replay being watched runs unseen through
// what came before the kept game and through the steps a faster speed skips: drawing and sound
// then do nothing, while every rule runs as ever. Loading is never skipped.
#pragma once

void setStepOutput(bool shown, bool heard);
bool stepsShown();
bool stepsHeard();
