// A byte vector whose new bytes are left as they come from the allocator instead of being zeroed:
// for buffers the next step writes whole, such as a file's bytes before the read or a picture's
// pixels before the decoder fills them. Zeroing them first would only touch every page twice.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

template <typename T> struct NoFillAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = NoFillAllocator<U>; };
    NoFillAllocator() = default;
    template <typename U> NoFillAllocator(const NoFillAllocator<U>&) noexcept {}

    // resize() asks for value-initialised elements; a default-initialised byte is left alone.
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

using ByteBuffer = std::vector<unsigned char, NoFillAllocator<unsigned char>>;
