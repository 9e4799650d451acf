// libFuzzer target: any bytes as a zlib stream into both the table-driven decoder and the
// bit-at-a-time reference kept in the tests. They must agree on the error code and leave the same
// bytes in `out`, its size included, after an error too. The first byte picks the first size guess
// both start from, so empty, small and roomy guesses are all tried. The decoder's other two forms
// must agree as well: the streaming one, fed the stream in pieces whose sizes the second byte
// picks, on the code and on the bytes it hands out; the one into a buffer of the caller's, given
// exactly the room the output takes, on the bytes, and with a byte less on running out of room.
#include "media/inflate.h"
#include "reference_inflate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::size_t gatherAll(void* context, const unsigned char* bytes, std::size_t count) {
    auto& gathered = *static_cast<std::vector<unsigned char>*>(context);
    gathered.insert(gathered.end(), bytes, bytes + count);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> in(data, data + size);
    const std::size_t guess = size > 0 ? data[0] * (data[0] % 4 == 0 ? 16 : 1) : 0;
    std::vector<unsigned char> fast(guess, 0xA5);
    std::vector<unsigned char> reference(guess, 0xA5);
    const unsigned fastError = inflateZlibStream(fast, in);
    const unsigned referenceError = inflateReference(reference, in);
    if (fastError != referenceError || fast != reference) {
        std::abort();
    }

    // Pieces of 1 to 16 bytes, each an exact heap block, or the whole stream as one.
    const std::size_t pieceSize = size > 1 && data[1] % 17 != 0 ? data[1] % 17 : size + 1;
    std::vector<std::vector<unsigned char>> blocks;
    std::vector<InflatePiece> pieces;
    for (std::size_t at = 0; at < size; at += pieceSize) {
        blocks.emplace_back(data + at, data + std::min(size, at + pieceSize));
    }
    for (const std::vector<unsigned char>& block : blocks) {
        pieces.push_back(InflatePiece{block.data(), block.size()});
    }
    std::vector<unsigned char> streamed;
    const unsigned streamError =
        inflateZlibStreaming(pieces.data(), pieces.size(), guess, 0, gatherAll, &streamed);
    if (streamError != referenceError) {
        std::abort();
    }
    if (referenceError == 0) {
        if (streamed != reference) {
            std::abort();
        }
        std::vector<unsigned char> exact(reference.size());
        std::size_t produced = 0;
        if (inflateZlibInto(exact.data(), exact.size(), in.data(), in.size(), produced) != 0 ||
            produced != exact.size() || exact != reference) {
            std::abort();
        }
        if (!exact.empty()) {
            exact.pop_back();
            exact.shrink_to_fit();
            if (inflateZlibInto(exact.data(), exact.size(), in.data(), in.size(), produced) != 92) {
                std::abort();
            }
        }
    }
    return 0;
}
