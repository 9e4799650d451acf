// ByteBuffer hands a block of 2 MiB or more to its own allocation and smaller ones to the heap: a
// buffer growing or shrinking across that size must keep its bytes and give each block back the
// way it came (the sanitizer build reports a block freed the other way).
#include "media/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

unsigned char patternAt(std::size_t index) {
    return static_cast<unsigned char>(index * 131 + index / 4096);
}

void fill(ByteBuffer& bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        bytes[i] = patternAt(i);
    }
}

bool holdsPattern(const ByteBuffer& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != patternAt(i)) {
            return false;
        }
    }
    return true;
}

TEST(ByteBuffer, KeepsItsBytesAcrossTheLargeBlockSize) {
    ByteBuffer bytes(1000);
    fill(bytes, 0);
    // Up into a large block: on its 2 MiB boundary, the small block's bytes moved over.
    for (const std::size_t size : {largeBlockBytes - 1, largeBlockBytes, 3 * largeBlockBytes + 7}) {
        const std::size_t had = bytes.size();
        bytes.resize(size);
        fill(bytes, had);
        ASSERT_TRUE(holdsPattern(bytes)) << size;
        if (bytes.capacity() >= largeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % largeBlockBytes, 0u) << size;
        }
    }
    // Down again into a small block.
    bytes.resize(4096);
    bytes.shrink_to_fit();
    EXPECT_LT(bytes.capacity(), largeBlockBytes);
    EXPECT_TRUE(holdsPattern(bytes));
    // A copy and a move of a large buffer.
    ByteBuffer large(largeBlockBytes + 1);
    fill(large, 0);
    const ByteBuffer copy = large;
    EXPECT_TRUE(holdsPattern(copy));
    ByteBuffer moved = std::move(large);
    EXPECT_TRUE(holdsPattern(moved));
}

} // namespace
