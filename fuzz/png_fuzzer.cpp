// libFuzzer target: any bytes as a PNG file, decoded as the game loads a picture: into its own
// pixel buffer (not zeroed first), then the cover of a picture that decoded. A success must give
// exactly width x height x 4 bytes and, unless it is empty, a known cover of its size; a failure
// keeps no pixels and no cover, whatever size its header promised.
#include "media/picture_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly `size` bytes on the heap, so any read past the end is caught.
    const std::vector<unsigned char> file(data, data + size);
    const DecodedPicture picture = decodePicture(file.data(), file.size());
    if (picture.error != 0) {
        if (!picture.pixels.empty() || picture.cover.known) {
            std::abort();
        }
        return 0;
    }
    const std::uint64_t bytes = std::uint64_t{picture.width} * picture.height * 4;
    const bool empty = picture.width == 0 || picture.height == 0;
    if (picture.pixels.size() != bytes || picture.cover.known == empty ||
        (!empty && (static_cast<std::uint32_t>(picture.cover.width) != picture.width ||
                    static_cast<std::uint32_t>(picture.cover.height) != picture.height))) {
        std::abort();
    }
    return 0;
}
