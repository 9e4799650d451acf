#include "system/screen_shake.h"

#include "system/random.h"

namespace {

// 0 with even odds, else plus or minus the amplitude with even odds: two draws. The sign was
// once pow(-1, 1 or 2); these are the same two numbers.
float shakeOffset(float amplitude) {
    const int on = randomNumber() % 2;
    const int sign = randomNumber() % 2 + 1;
    return static_cast<float>(on) * amplitude * (sign == 1 ? -1.0f : 1.0f);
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
