// How the journal's events are coded with the range coder: one model per kind of choice, each
// event coded by the same function whether it is being written or read (the coder decides which).
// docs/replay-format.md describes the same steps for a reader written from it.
#pragma once

#include "system/platform.h"
#include "system/range_coder.h"

#include <array>
#include <cstdint>

// Where in the frame the next event lies, and what came just before it: most of what a frame
// journals is foreseeable from these, so it costs a small part of a bit.
struct JournalContext {
    bool firstPeekOfFrame = true;
    bool firstClockOfFrame = true;
    bool lastPeekHadMessage = false;
    std::uint32_t lastKind = 0;
    std::array<std::uint32_t, 2> lastKey{}; // the last key down and key up
    std::uint32_t lastTime = 0;
};

struct JournalModels {
    std::array<BitModel, 4> hasMessage;
    std::array<std::array<BitModel, 4>, 4> kind; // a 2-bit tree for each last kind
    std::array<BitModel, 2> sameKey;
    std::array<BitModel, 2> wideCode;
    std::array<std::array<BitModel, 256>, 2> key; // an 8-bit tree for key down and key up
    std::array<BitModel, 2> zeroCode;             // quit and close
    std::array<BitModel, 2> clockSame;
    std::array<std::array<BitModel, 32>, 2> clockLength; // a 5-bit tree
    std::array<std::array<BitModel, 64>, 8> clockLow;    // below the top bit, lengths 2 to 7
    std::array<BitModel, 8> windowResult;                // a 3-bit tree
};

void startJournalModels(JournalModels& models);

// The coder the functions below code with: one writes the bit it is given, the other reads it.
struct JournalWriter {
    RangeEncoder& encoder;
    void bit(BitModel& model, std::uint32_t& bit) { encodeBit(encoder, model, bit); }
    void direct(std::uint32_t& value, int count) { encodeDirectBits(encoder, value, count); }
};

struct JournalReader {
    RangeDecoder& decoder;
    void bit(BitModel& model, std::uint32_t& bit) { bit = decodeBit(decoder, model); }
    void direct(std::uint32_t& value, int count) { value = decodeDirectBits(decoder, count); }
};

// `count` bits of value, highest first, each with the model of the bits above it.
template <typename Coder, std::size_t size>
void codeTree(Coder& coder, std::array<BitModel, size>& models, int count, std::uint32_t& value) {
    std::uint32_t node = 1;
    for (int i = count - 1; i >= 0; --i) {
        std::uint32_t bit = (value >> i) & 1u;
        coder.bit(models[node], bit);
        node = (node << 1) | bit;
    }
    value = node - (1u << count);
}

// One look at the message queue: whether it held a message, and which.
template <typename Coder>
void codePeek(Coder& coder, JournalModels& models, JournalContext& context, bool& hasMessage,
              WindowMessage& message) {
    const std::size_t where =
        (context.firstPeekOfFrame ? 2u : 0u) + (context.lastPeekHadMessage ? 1u : 0u);
    std::uint32_t has = hasMessage ? 1u : 0u;
    coder.bit(models.hasMessage[where], has);
    context.firstPeekOfFrame = false;
    context.lastPeekHadMessage = has != 0;
    hasMessage = has != 0;
    if (!hasMessage) {
        return;
    }
    std::uint32_t kind = static_cast<std::uint32_t>(message.kind);
    codeTree(coder, models.kind[context.lastKind], 2, kind);
    context.lastKind = kind;
    message.kind = static_cast<MessageKind>(kind);
    std::uint32_t code = message.wParam;
    if (message.kind == MessageKind::keyDown || message.kind == MessageKind::keyUp) {
        const std::size_t side = message.kind == MessageKind::keyDown ? 0 : 1;
        std::uint32_t same = code == context.lastKey[side] ? 1u : 0u;
        coder.bit(models.sameKey[side], same);
        if (same != 0) {
            code = context.lastKey[side];
        } else {
            std::uint32_t wide = code > 0xFFu ? 1u : 0u;
            coder.bit(models.wideCode[side], wide);
            if (wide != 0) {
                coder.direct(code, 32);
            } else {
                codeTree(coder, models.key[side], 8, code);
            }
            context.lastKey[side] = code;
        }
    } else {
        const std::size_t which = message.kind == MessageKind::quit ? 0 : 1;
        std::uint32_t zero = code == 0 ? 1u : 0u;
        coder.bit(models.zeroCode[which], zero);
        if (zero != 0) {
            code = 0;
        } else {
            coder.direct(code, 32);
        }
    }
    message.wParam = code;
}

// One reading of the clock, as its difference from the one before (wrapping): 0 within a frame
// nearly always, one frame's length at its first reading.
template <typename Coder>
void codeClock(Coder& coder, JournalModels& models, JournalContext& context, std::uint32_t& time) {
    const std::size_t where = context.firstClockOfFrame ? 1 : 0;
    context.firstClockOfFrame = false;
    std::uint32_t difference = time - context.lastTime;
    std::uint32_t same = difference == 0 ? 1u : 0u;
    coder.bit(models.clockSame[where], same);
    if (same != 0) {
        difference = 0;
    } else {
        // Its length in bits (1 to 32), then the bits below its top bit.
        std::uint32_t length = 0;
        for (std::uint32_t rest = difference; rest != 0; rest >>= 1) {
            ++length;
        }
        std::uint32_t lengthCode = length - 1;
        codeTree(coder, models.clockLength[where], 5, lengthCode);
        length = lengthCode + 1;
        std::uint32_t low = difference & ((1u << (length - 1)) - 1u);
        if (length >= 2 && length <= 7) {
            codeTree(coder, models.clockLow[length], static_cast<int>(length) - 1, low);
        } else if (length > 7) {
            coder.direct(low, static_cast<int>(length) - 1);
        }
        difference = (1u << (length - 1)) | low;
    }
    time = context.lastTime + difference;
    context.lastTime = time;
}

// What Apply's change of the window gave.
template <typename Coder>
void codeWindowResult(Coder& coder, JournalModels& models, std::uint32_t& result) {
    codeTree(coder, models.windowResult, 3, result);
}

// The state's checksum, every framesPerCheck frames.
template <typename Coder> void codeCheck(Coder& coder, std::uint32_t& check) {
    coder.direct(check, 32);
}
