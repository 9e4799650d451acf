// CRC-32 (ISO-HDLC, the one of zlib and PNG): the replay file's check and the game state's
// checksum.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC over more bytes: start with 0, feed the parts in order.
std::uint32_t updateCrc32(std::uint32_t crc, const void* data, std::size_t size);
