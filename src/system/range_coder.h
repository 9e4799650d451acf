// An adaptive binary range coder, the kind LZMA uses: each bit is coded with a probability that
// follows the bits coded with it before, so a bit that is nearly always the same costs a small
// fraction of a bit. The replay journal codes its events with it (docs/replay-format.md describes
// it byte for byte). Integer arithmetic only: every build writes and reads the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The chance that the next bit is 0, in 2048ths; every model starts at one half.
using BitModel = std::uint16_t;
constexpr BitModel bitModelStart = 1024;

struct RangeEncoder {
    std::uint64_t low = 0;
    std::uint32_t range = 0xFFFFFFFFu;
    std::uint8_t cache = 0;
    std::uint64_t cacheSize = 1;
    // The bytes written so far; the encoder never grows it past its capacity, so that coding
    // during a frame allocates nothing. Once full, further bytes are dropped and full is set.
    std::vector<std::uint8_t> bytes;
    bool full = false;
};

// An encoder whose output may grow to capacity bytes, reserved now.
void startRangeEncoder(RangeEncoder& encoder, std::size_t capacity);
void encodeBit(RangeEncoder& encoder, BitModel& model, std::uint32_t bit);
// The lowest `count` bits of value, highest first, each at even odds.
void encodeDirectBits(RangeEncoder& encoder, std::uint32_t value, int count);
// The encoder's bytes as they would stand if it ended now; the encoder itself goes on.
std::vector<std::uint8_t> finishedRangeBytes(const RangeEncoder& encoder);

struct RangeDecoder {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::uint32_t range = 0xFFFFFFFFu;
    std::uint32_t code = 0;
    // Set when a bit needed a byte beyond the end: what was decoded since is not in the data.
    bool overrun = false;
};

void startRangeDecoder(RangeDecoder& decoder, const std::uint8_t* data, std::size_t size);
std::uint32_t decodeBit(RangeDecoder& decoder, BitModel& model);
std::uint32_t decodeDirectBits(RangeDecoder& decoder, int count);
