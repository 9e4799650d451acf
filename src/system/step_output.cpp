/*
 * Two flags, true at start: setStepOutput sets both, stepsShown and stepsHeard read them.
 */
#include "system/step_output.h"

namespace {

bool shownNow = true;
bool heardNow = true;

} // namespace

void setStepOutput(bool shown, bool heard) {
    shownNow = shown;
    heardNow = heard;
}

bool stepsShown() {
    return shownNow;
}

bool stepsHeard() {
    return heardNow;
}
