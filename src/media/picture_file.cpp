#include "media/picture_file.h"

#include "media/png.h"
#include "system/steady_clock.h"

#include <cstdio>

namespace {

ByteBuffer readWholeFile(std::FILE* file) {
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    ByteBuffer bytes(end > 0 ? static_cast<std::size_t>(end) : 0);
    // A short read leaves a shorter file; the decoder then reports the damage.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
}

std::uint64_t workClock(bool timed) {
    return timed ? steadyMicros() : 0;
}

} // namespace

DecodedPicture readPictureFile(const std::string& fileName, bool timed) {
    DecodedPicture picture;
    const std::uint64_t readStart = workClock(timed);
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        return picture;
    }
    picture.opened = true;
    const ByteBuffer fileBytes = readWholeFile(file);
    std::fclose(file);
    const std::uint64_t decodeStart = workClock(timed);
    picture.error = pngToRgba(picture.pixels, picture.width, picture.height, fileBytes.data(),
                              fileBytes.size());
    picture.cover = measureTextureCover(picture.pixels.data(), picture.pixels.size(), picture.width,
                                        picture.height);
    picture.readMicros = decodeStart - readStart;
    picture.decodeMicros = workClock(timed) - decodeStart;
    return picture;
}
