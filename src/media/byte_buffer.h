// A byte vector whose new bytes are left as they come from the allocator instead of being zeroed:
// for buffers the next step writes whole, such as a file's bytes before the read or a picture's
// pixels before the decoder fills them. Zeroing them first would only touch every page twice.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Blocks of this size and more are laid on 2 MiB boundaries and offered huge pages: a fresh
// 1024 x 1024 picture then costs the kernel two page faults instead of a thousand, which took most
// of a cold process's decode. Smaller blocks come from the heap as usual.
constexpr std::size_t largeBlockBytes = std::size_t{2} << 20;

// A block of at least `bytes` (at least largeBlockBytes) for freeLargeBlock; nullptr when the
// memory is not there.
void* allocateLargeBlock(std::size_t bytes) noexcept;
void freeLargeBlock(void* block) noexcept;

template <typename T> struct NoFillAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = NoFillAllocator<U>; };
    NoFillAllocator() = default;
    template <typename U> NoFillAllocator(const NoFillAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (!large(count)) {
            return std::allocator<T>::allocate(count);
        }
        void* block = allocateLargeBlock(count * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if (large(count)) {
            freeLargeBlock(block);
        } else {
            std::allocator<T>::deallocate(block, count);
        }
    }
    // A count too large to be bytes is the standard allocator's to refuse.
    static bool large(std::size_t count) noexcept {
        return count >= largeBlockBytes / sizeof(T) &&
               count <= static_cast<std::size_t>(-1) / sizeof(T);
    }

    // resize() asks for value-initialised elements; a default-initialised byte is left alone.
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

using ByteBuffer = std::vector<unsigned char, NoFillAllocator<unsigned char>>;
