// One picture file read whole and decoded: the work loadTexture does before its upload, done on
// the main thread or, during start-up, on a picture worker (media/picture_prefetch.h).
#pragma once

#include "media/byte_buffer.h"
#include "media/texture_cover.h"

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture {
    bool opened = false; // false: the file could not be opened; nothing else is set
    ByteBuffer pixels;   // RGBA, as the decoder delivered them
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned error = 0; // the decoder's code, 0 when the picture decoded
    TextureCover cover; // measured with the decode, on the thread that decoded
    // What the read and the decode took on the thread that did them; 0 unless timed.
    std::uint64_t readMicros = 0;
    std::uint64_t decodeMicros = 0;
};

// Opens the file in binary mode, reads it whole, decodes it and measures its cover. Safe on any
// thread: it touches nothing but the file and its own buffers.
DecodedPicture readPictureFile(const std::string& fileName, bool timed);
