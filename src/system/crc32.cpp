/*
 * Builds a 256-entry lookup table at compile time and runs the CRC one byte per step with it. The
 * running value is inverted on entry and again on exit, so one call's result can be passed back in
 * as crc to continue over the next part.
 */
#include "system/crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeTable();

} // namespace

std::uint32_t updateCrc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        c = crcTable[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    }
    return ~c;
}
