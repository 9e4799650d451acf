/*
 * Reads the modelview, projection and viewport from GL once. It then maps points of the quad's
 * plane to window coordinates the way GL's fixed pipeline does, with no drawing.
 */
#include "world/window_transform.h"

WindowTransform currentWindowTransform() {
    WindowTransform transform;
    // GL matrices are column-major: element 4 × column + row.
    glGetFloatv(GL_MODELVIEW_MATRIX, transform.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, transform.projection.data());
    glGetIntegerv(GL_VIEWPORT, transform.viewport.data());
    return transform;
}

WindowPoint toWindow(const WindowTransform& transform, double x, double y) {
    const std::array<GLfloat, 16>& modelview = transform.modelview;
    const std::array<GLfloat, 16>& projection = transform.projection;
    const std::array<GLint, 4>& viewport = transform.viewport;
    std::array<double, 4> eye{};
    for (int row = 0; row < 4; ++row) {
        // The point's z is 0 and its w is 1, so the third column drops out and the fourth adds in
        // as it is.
        eye[row] = modelview[row] * x + modelview[4 + row] * y + modelview[12 + row];
    }
    std::array<double, 4> clip{};
    for (int row = 0; row < 4; ++row) {
        clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] +
                    projection[8 + row] * eye[2] + projection[12 + row] * eye[3];
    }
    // The perspective divide comes first, then the viewport map: an x of -1 lands on viewport[0]
    // and an x of 1 on viewport[0] + viewport[2]. Depth goes from -1..1 to 0..1, the default depth
    // range.
    return WindowPoint{viewport[0] + (clip[0] / clip[3] + 1) * viewport[2] / 2,
                       viewport[1] + (clip[1] / clip[3] + 1) * viewport[3] / 2,
                       (clip[2] / clip[3] + 1) / 2};
}
