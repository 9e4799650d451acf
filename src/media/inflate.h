// The game's own zlib decompressor (RFC 1950 wrapper around RFC 1951 deflate data), in three
// forms over one decoder. The PNG decoder streams an image's IDAT data through it, from the
// chunks where they lie in the file, and takes each scanline as soon as it is complete. A caller
// that knows the output's size decodes into a buffer of its own; the whole-buffer form decodes
// into one vector it grows, with no output limit. The error codes are listed, together with the
// PNG decoder's, in the one table of media/png.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Marks a branch of a CodeTree that no code uses.
constexpr std::uint32_t unusedBranch = 32767;

// A canonical Huffman code as a binary tree of N symbols. Entry 2 * node + bit is the branch
// taken from that node on that bit: a value below N is a leaf (the decoded symbol), a value of N
// or more leads to internal node (value - N), unusedBranch marks a branch no code uses. Node 0 is
// the root.
struct CodeTree {
    std::vector<std::uint32_t> branches;
};

// Builds the tree of the canonical code given by one length per symbol (0 = no code), each at
// most maxLength (at most 15). Returns 0, or 55 when the code needs more nodes than the tree
// holds. An incomplete code leaves unused branches, which decoding reports as error 11.
unsigned buildCodeTree(CodeTree& tree, const std::vector<unsigned>& lengths, unsigned maxLength);

// Decompresses the zlib stream `in` (its two header bytes included) into `out`. Whatever size
// `out` comes with serves only as the first guess of the output size; on success its size is
// exactly the number of bytes produced, after an error its size and contents are unspecified.
// The Adler-32 trailer is never read; bytes after the final block are ignored. Returns 0 or an
// error code.
unsigned inflateZlibStream(std::vector<unsigned char>& out, const std::vector<unsigned char>& in);

// Decompresses the zlib stream of `size` bytes at `in` into the `capacity` bytes at `out`, for a
// caller that knows the output's size (capacity may be exactly that), and sets `produced` to the
// number of bytes written. Returns 0 or an error code: 92 when the output does not fit, otherwise
// the code the whole-buffer form gives. After an error the contents of out are unspecified.
unsigned inflateZlibInto(unsigned char* out, std::size_t capacity, const unsigned char* in,
                         std::size_t size, std::size_t& produced);

// One piece of a zlib stream that lies in several.
struct InflatePiece {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Takes the output of a streaming decode: `count` bytes at `bytes`, the oldest not yet taken
// first. Returns how many of them it takes from the front (all of them, or all but at most the
// `heldBack` bytes given to inflateZlibStreaming); those it leaves come again at the front of the
// next call, followed by newer bytes.
using InflateDrain = std::size_t (*)(void* context, const unsigned char* bytes, std::size_t count);

// Decompresses the zlib stream made of `pieceCount` pieces, one after the other (empty ones
// allowed), through a window of its own: the 32 KiB history deflate may refer to, the bytes the
// drain leaves, and room for new bytes (up to 64 KiB, less when `expectedSize`, the output the
// caller expects, is smaller). The drain is called each time the window fills and once at the
// end; it is not called again after an error. Returns 0 or an error code, the same code the
// whole-buffer form gives for the same stream.
unsigned inflateZlibStreaming(const InflatePiece* pieces, std::size_t pieceCount,
                              std::size_t expectedSize, std::size_t heldBack, InflateDrain drain,
                              void* context);
