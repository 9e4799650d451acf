// The browser build's check of a picture with image data just past 2^32 / 1032 bytes (4,165,326
// bytes), made here at run time: 1041 x 1000 RGBA of noise in stored deflate blocks. In a 32-bit
// size_t the decoder's check that deflate could fill the scanlines once multiplied the data's
// size by deflate's ratio, which wrapped to less than the scanlines need and refused it. It must
// decode to exactly the pixels written.
//   check_large_picture
#include "media/picture_file.h"
#include "media/png.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t width = 1041;
constexpr std::uint32_t height = 1000;

void appendBigEndian32(Bytes& bytes, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::uint32_t crc32Of(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void appendChunk(Bytes& file, const char* type, const Bytes& data) {
    appendBigEndian32(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    appendBigEndian32(file, crc32Of(file.data() + typeAt, file.size() - typeAt));
}

// The scanlines as a zlib stream of stored blocks (RFC 1950 and 1951), with its Adler-32.
Bytes storedZlib(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    constexpr std::size_t blockMax = 65535;
    for (std::size_t at = 0; at < raw.size(); at += blockMax) {
        const std::size_t length = std::min(blockMax, raw.size() - at);
        out.push_back(at + length == raw.size() ? 1 : 0);
        out.push_back(static_cast<unsigned char>(length));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(~length));
        out.push_back(static_cast<unsigned char>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(at),
                   raw.begin() + static_cast<long>(at + length));
    }
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian32(out, (b << 16) | a);
    return out;
}

} // namespace

int main() {
    std::mt19937 random(33);
    Bytes pixels(std::size_t{width} * height * 4);
    for (unsigned char& sample : pixels) {
        sample = static_cast<unsigned char>(random());
    }
    Bytes scanlines;
    for (std::uint32_t y = 0; y < height; ++y) {
        scanlines.push_back(0);
        const auto row = pixels.begin() + static_cast<long>(std::size_t{y} * width * 4);
        scanlines.insert(scanlines.end(), row, row + width * 4);
    }
    const Bytes imageData = storedZlib(scanlines);
    Bytes header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", imageData);
    appendChunk(file, "IEND", {});

    const DecodedPicture picture = decodePicture(file.data(), file.size());
    if (picture.error != 0) {
        std::printf("large picture: %zu bytes of image data refused: %s\n", imageData.size(),
                    decodeErrorText(picture.error));
        return 1;
    }
    if (picture.width != width || picture.height != height ||
        !std::equal(picture.pixels.begin(), picture.pixels.end(), pixels.begin(), pixels.end()) ||
        !picture.cover.known) {
        std::printf("large picture: decoded, but not to the pixels written\n");
        return 1;
    }
    std::printf("large picture: %zu bytes of image data (size_t of %zu bits) decode exactly\n",
                imageData.size(), sizeof(std::size_t) * 8);
    return 0;
}
