#include "system/screen_shake.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

float shakeOffset(float amplitude) {
    const int on = std::rand() % 2;
    const int sign = std::rand() % 2 + 1;
    return static_cast<float>(on) * amplitude * static_cast<float>(std::pow(-1.0, sign));
}

} // namespace

void applyScreenShake(float amplitude) {
    const float dy = shakeOffset(amplitude);
    const float dx = shakeOffset(amplitude);
    shakeBy(dx, dy);
}

std::array<float, 3> shakeOffsets(float amplitude) {
    return {-amplitude, 0.0f, amplitude};
}

void shakeBy(float dx, float dy) {
    glTranslatef(dx, dy, 0.0f);
}
