// PNG encoding of an RGBA image, through libpng (zlib underneath). The game reads these files
// with its own decoder; the generator needs no decoder of its own to check them.
#pragma once

#include "image.h"

#include <cstdint>
#include <vector>

// The whole file; empty if libpng refuses the image.
std::vector<std::uint8_t> encodePng(const Image& image);
