// One picture file read whole and decoded: the work loadTexture does before its upload, done on
// the main thread or, during start-up, on a picture worker (media/picture_prefetch.h).
#pragma once

#include "media/byte_buffer.h"
#include "media/texture_cover.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture {
    bool opened = false; // false: the file could not be opened; nothing else is set
    ByteBuffer pixels;   // RGBA, as the decoder delivered them; empty after a decode error
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned error = 0; // the decoder's code, 0 when the picture decoded
    // Measured with the decode, on the thread that decoded; unknown after a decode error.
    TextureCover cover;
    // What the read and the decode took on the thread that did them; 0 unless timed.
    std::uint64_t readMicros = 0;
    std::uint64_t decodeMicros = 0;
};

// Decodes a file's bytes and measures the cover of a picture that decoded. After a decode error
// the width and height are the header's (0 when it was not read), which may promise far more
// pixels than the data hold: no pixels are kept and no cover is measured then. `opened` is set.
DecodedPicture decodePicture(const unsigned char* data, std::size_t size);

// Opens the file in binary mode, reads it whole and decodes it as decodePicture does. Safe on any
// thread: it touches nothing but the file and its own buffers.
DecodedPicture readPictureFile(const std::string& fileName, bool timed);
