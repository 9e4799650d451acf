/*
 * Reads a picture file whole into memory and decodes it to RGBA, measuring its texture cover only
 * when the decode succeeds. readPictureFile opens, reads and closes the file, then passes the
 * bytes to decodePicture, timing both steps only when asked.
 */
#include "media/picture_file.h"

#include "media/png.h"
#include "system/steady_clock.h"

#include <cstdio>

namespace {

// A failing ftell gives -1, which, like an empty file, yields an empty buffer for the decoder to
// reject.
ByteBuffer readWholeFile(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    ByteBuffer bytes(end > 0 ? static_cast<std::size_t>(end) : 0);
    // A short read leaves a shorter file; the decoder then reports the damage.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
}

// Untimed, every reading is 0, so both differences taken in readPictureFile come out 0.
std::uint64_t workClock(bool timed) {
    return timed ? steadyMicros() : 0;
}

} // namespace

DecodedPicture decodePicture(const unsigned char* data, std::size_t size) {
    DecodedPicture picture;
    picture.opened = true;
    picture.error = pngToRgba(picture.pixels, picture.width, picture.height, data, size);
    if (picture.error != 0) {
        // Whatever the decoder sized and half wrote is of no use, and never zeroed.
        picture.pixels = ByteBuffer{};
        return picture;
    }
    picture.cover = measureTextureCover(picture.pixels.data(), picture.pixels.size(), picture.width,
                                        picture.height);
    return picture;
}

DecodedPicture readPictureFile(const std::string& fileName, bool timed) {
    const std::uint64_t readStart = workClock(timed);
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        // Unlike any decode result, this leaves opened false.
        return DecodedPicture{};
    }
    const ByteBuffer fileBytes = readWholeFile(file);
    std::fclose(file);
    // This also ends the read span, so readMicros includes the fclose.
    const std::uint64_t decodeStart = workClock(timed);
    DecodedPicture picture = decodePicture(fileBytes.data(), fileBytes.size());
    picture.readMicros = decodeStart - readStart;
    picture.decodeMicros = workClock(timed) - decodeStart;
    return picture;
}
