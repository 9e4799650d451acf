// The transform GL applies to the quad being drawn, read once from the GL state, and where it
// maps a point of the quad's plane in the window: what the drawing needs to know which pixels a
// quad covers, and at what depth, without drawing it.
#pragma once

#include <GL/gl.h>

#include <array>

struct WindowTransform {
    std::array<GLfloat, 16> modelview{};
    std::array<GLfloat, 16> projection{};
    std::array<GLint, 4> viewport{};
};

// Window coordinates: x and y in pixels from the bottom left, depth as the depth buffer takes it.
struct WindowPoint {
    double x = 0;
    double y = 0;
    double depth = 0;
};

WindowTransform currentWindowTransform();

// Where the point (x, y, 0) of the current modelview's plane lands in the window, as GL maps it.
WindowPoint toWindow(const WindowTransform& transform, double x, double y);
