/*
 * Encodes an Image as an in-memory PNG file through libpng's simplified write API. One call
 * measures the size of the buffer and a second call fills it. Any libpng failure frees the header
 * and returns an empty vector.
 */
#include "png_writer.h"

#include <png.h>

std::vector<std::uint8_t> encodePng(const Image& image) {
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    header.width = static_cast<png_uint_32>(image.width);
    header.height = static_cast<png_uint_32>(image.height);
    header.format = PNG_FORMAT_RGBA;
    // The first call only measures the file, the second writes it.
    png_alloc_size_t size = 0;
    if (png_image_write_get_memory_size(header, size, 0, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&header);
        return {};
    }
    std::vector<std::uint8_t> file(size);
    if (png_image_write_to_memory(&header, file.data(), &size, 0, image.rgba.data(), 0, nullptr) ==
        0) {
        png_image_free(&header);
        return {};
    }
    file.resize(size);
    return file;
}
