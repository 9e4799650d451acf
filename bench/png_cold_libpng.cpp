// png_cold_libpng FILE.png OUT.rgba: the libpng side of the cold-decode comparison
// (bench/measure_cold_decode.sh). It does what `hemorune-assets decode` does, with libpng's
// simplified API: reads the file, decodes it to RGBA8 and writes the raw rows, top row first;
// prints "WIDTH HEIGHT ERROR" (ERROR 0, or 1 when libpng refuses the file). Without arguments it
// only starts and ends: the bare start the script takes off. The pixels go into a buffer made as
// the game's decoder makes its own (ByteBuffer: huge pages for a large picture, nothing zeroed),
// so the two sides differ only in the decode.
#include "media/byte_buffer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_cold_libpng FILE.png OUT.rgba\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "png_cold_libpng: cannot open %s\n", argv[1]);
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    const std::size_t size = end > 0 ? static_cast<std::size_t>(end) : 0;
    auto* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    const std::size_t got = std::fread(bytes, 1, size, file);
    std::fclose(file);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (got != size || png_image_begin_read_from_memory(&image, bytes, size) == 0) {
        std::printf("0 0 1\n");
        std::fprintf(stderr, "png_cold_libpng: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    const std::size_t outSize = PNG_IMAGE_SIZE(image);
    ByteBuffer pixels(outSize);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::printf("%u %u 1\n", image.width, image.height);
        std::fprintf(stderr, "png_cold_libpng: %s: %s\n", argv[1], image.message);
        return 1;
    }
    std::printf("%u %u 0\n", image.width, image.height);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(pixels.data(), 1, outSize, out) != outSize ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "png_cold_libpng: cannot write %s\n", argv[2]);
        return 1;
    }
    std::free(bytes);
    return 0;
}
