// Every picture start-up loads, in the order its load functions ask for them, so that workers can
// decode them while the window and GL context are being made. A picture loaded twice is listed
// twice. The start-up tests fail when this list and the load functions part ways.
#pragma once

#include <span>

std::span<const char* const> startupPictures();
