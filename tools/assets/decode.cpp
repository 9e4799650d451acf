// hemorune-assets decode FILE.png OUT.rgba: decodes one picture with the game's own decoder and
// writes its raw RGBA8 rows, top row first; prints "WIDTH HEIGHT ERROR".
#include "command.h"

#include "media/byte_buffer.h"
#include "media/png.h"

#include <cstdint>
#include <cstdio>

namespace {

// The whole file, or false when it cannot be read.
bool readFile(const char* name, ByteBuffer& bytes) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        return false;
    }
    bool good = std::fseek(file, 0, SEEK_END) == 0;
    const long end = good ? std::ftell(file) : -1;
    good = end >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (good) {
        bytes.resize(static_cast<std::size_t>(end));
        good = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return good;
}

int runDecode(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hemorune-assets decode FILE.png OUT.rgba\n");
        return 2;
    }
    ByteBuffer bytes;
    if (!readFile(argv[1], bytes)) {
        std::fprintf(stderr, "decode: cannot open %s\n", argv[1]);
        return 1;
    }
    ByteBuffer pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const unsigned code = pngToRgba(pixels, width, height, bytes.data(), bytes.size());
    std::printf("%u %u %u\n", width, height, code);
    if (code != 0) {
        std::fprintf(stderr, "decode: %s: %s\n", argv[1], decodeErrorText(code));
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written =
        out != nullptr && std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "decode: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

const CommandRegistration registration("decode", "decode FILE.png OUT.rgba", runDecode);

} // namespace
