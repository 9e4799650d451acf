#include "media/byte_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

void* allocateLargeBlock(std::size_t bytes) noexcept {
    const std::size_t rounded = (bytes + largeBlockBytes - 1) / largeBlockBytes * largeBlockBytes;
    if (rounded < bytes) {
        return nullptr;
    }
    void* block = std::aligned_alloc(largeBlockBytes, rounded);
    if (block != nullptr) {
        // Only advice: where the kernel has no huge pages to give (or none at all), the block
        // simply gets small ones.
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    return block;
}

void freeLargeBlock(void* block) noexcept {
    std::free(block);
}
