// Size arithmetic that cannot wrap. The browser build's size_t has 32 bits, where a picture's
// bytes or a stream's bits can exceed it long before they exceed memory on the desktop: every size
// the decoders work out from a file's fields goes through these, and one that does not fit is
// refused instead of wrapping to a small number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

constexpr std::size_t maxSize = std::numeric_limits<std::size_t>::max();

// A 64-bit size as a size_t; false when it does not fit.
constexpr bool sizeFromWide(std::uint64_t wide, std::size_t& size) {
    if (wide > maxSize) {
        return false;
    }
    size = static_cast<std::size_t>(wide);
    return true;
}

// The product, or the largest size_t where it would not fit.
constexpr std::size_t saturatingMultiply(std::size_t a, std::size_t b) {
    std::size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? maxSize : product;
}

// The sum, or the largest size_t where it would not fit.
constexpr std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    return a > maxSize - b ? maxSize : a + b;
}
