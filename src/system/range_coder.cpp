/*
 * Codes bits into bytes and back over a shared interval. The encoder narrows range and raises low
 * for each bit, and shifts the settled top byte of low out whenever range falls below 2^24. The
 * decoder narrows range in the same way while tracking code, the input's offset inside the
 * interval. Each call adapts its model, so both sides must make the same calls with the same
 * models in the same order.
 */
#include "system/range_coder.h"

namespace {

// Models count in 2048ths and move a 32nd of the way towards each coded bit; bytes shift out once
// range falls below 2^24.
constexpr int modelBits = 11;
constexpr std::uint32_t modelOne = 1u << modelBits;
constexpr int adaptShift = 5;
constexpr std::uint32_t rangeTop = 1u << 24;

void putByte(RangeEncoder& encoder, std::uint8_t byte) {
    // Capacity was reserved at start, so push_back below it never reallocates.
    if (encoder.bytes.size() == encoder.bytes.capacity()) {
        encoder.full = true;
        return;
    }
    encoder.bytes.push_back(byte);
}

// Moves the top byte of low out, holding back bytes a later carry could still change: a run of
// 0xFF bytes waits in cacheSize until the byte before them is known.
void shiftLow(RangeEncoder& encoder) {
    // Below 0xFF000000 no carry can reach the top byte, and at 2^32 or more the carry has arrived.
    // Cache 0x12 with two pending 0xFF bytes and a carry writes 0x13, 0x00, 0x00.
    if (encoder.low < 0xFF000000u || encoder.low >= (std::uint64_t{1} << 32)) {
        const auto carry = static_cast<std::uint8_t>(encoder.low >> 32);
        std::uint8_t held = encoder.cache;
        do {
            putByte(encoder, static_cast<std::uint8_t>(held + carry));
            held = 0xFF;
        } while (--encoder.cacheSize != 0);
        encoder.cache = static_cast<std::uint8_t>(encoder.low >> 24);
    }
    encoder.cacheSize += 1;
    encoder.low = (encoder.low & 0x00FFFFFFu) << 8;
}

void normalise(RangeEncoder& encoder) {
    while (encoder.range < rangeTop) {
        encoder.range <<= 8;
        shiftLow(encoder);
    }
}

std::uint8_t nextByte(RangeDecoder& decoder) {
    if (decoder.position >= decoder.size) {
        decoder.overrun = true;
        return 0;
    }
    return decoder.data[decoder.position++];
}

void normalise(RangeDecoder& decoder) {
    // One shift is enough here. Models stay between 31 and 2017, so a bit leaves range at about
    // 2^18.9 or more, and one shift lifts that past 2^24.
    if (decoder.range < rangeTop) {
        decoder.range <<= 8;
        decoder.code = (decoder.code << 8) | nextByte(decoder);
    }
}

} // namespace

void startRangeEncoder(RangeEncoder& encoder, std::size_t capacity) {
    encoder = RangeEncoder{};
    encoder.bytes.reserve(capacity);
}

void encodeBit(RangeEncoder& encoder, BitModel& model, std::uint32_t bit) {
    // With a fresh range of 0xFFFFFFFF and model 1024, bound is 2097151 * 1024 = 2147482624.
    const std::uint32_t bound = (encoder.range >> modelBits) * model;
    if (bit == 0) {
        encoder.range = bound;
        // From 1024, a 0 moves the model to 1056 and a 1 moves it to 992.
        model = static_cast<BitModel>(model + ((modelOne - model) >> adaptShift));
    } else {
        encoder.low += bound;
        encoder.range -= bound;
        model = static_cast<BitModel>(model - (model >> adaptShift));
    }
    normalise(encoder);
}

void encodeDirectBits(RangeEncoder& encoder, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        encoder.range >>= 1;
        if (((value >> i) & 1u) != 0) {
            encoder.low += encoder.range;
        }
        normalise(encoder);
    }
}

std::vector<std::uint8_t> finishedRangeBytes(const RangeEncoder& encoder) {
    RangeEncoder ending;
    ending.low = encoder.low;
    ending.range = encoder.range;
    ending.cache = encoder.cache;
    ending.cacheSize = encoder.cacheSize;
    // Leaves room for the held run and low's four bytes, so putByte drops nothing while flushing.
    ending.bytes.reserve(encoder.bytes.size() + encoder.cacheSize + 8);
    ending.bytes.assign(encoder.bytes.begin(), encoder.bytes.end());
    for (int i = 0; i < 5; ++i) {
        shiftLow(ending);
    }
    return ending.bytes;
}

void startRangeDecoder(RangeDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    decoder = RangeDecoder{};
    decoder.data = data;
    decoder.size = size;
    // Five bytes pass through a 32-bit code, so the first byte read is shifted out again.
    for (int i = 0; i < 5; ++i) {
        decoder.code = (decoder.code << 8) | nextByte(decoder);
    }
}

std::uint32_t decodeBit(RangeDecoder& decoder, BitModel& model) {
    const std::uint32_t bound = (decoder.range >> modelBits) * model;
    std::uint32_t bit = 0;
    if (decoder.code < bound) {
        decoder.range = bound;
        model = static_cast<BitModel>(model + ((modelOne - model) >> adaptShift));
    } else {
        decoder.code -= bound;
        decoder.range -= bound;
        model = static_cast<BitModel>(model - (model >> adaptShift));
        bit = 1;
    }
    normalise(decoder);
    return bit;
}

std::uint32_t decodeDirectBits(RangeDecoder& decoder, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        decoder.range >>= 1;
        std::uint32_t bit = 0;
        // Mirrors encodeDirectBits: a code in the upper half of the halved range is a 1.
        if (decoder.code >= decoder.range) {
            decoder.code -= decoder.range;
            bit = 1;
        }
        value = (value << 1) | bit;
        normalise(decoder);
    }
    return value;
}
