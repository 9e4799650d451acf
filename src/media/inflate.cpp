#include "media/inflate.h"

#include "media/checked_size.h"
#include "media/deflate_format.h"
#include "media/inflate_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// --- Bit input -------------------------------------------------------------------------------

// The deflate data after the two zlib header bytes, in one or more pieces (a PNG's IDAT chunks,
// read where they lie). `data` and `size` are the piece being read, `pos` the next byte in it;
// `later` counts the bytes of the pieces still to come after it. `buffer` holds the next `count`
// bits, first bit lowest; bytes before `pos` are in it or used. Bits above `count` are either
// zero or the input's own next bits, so loading a byte again over them changes nothing. The fast
// paths read whole words inside one piece; the byte-wise refill steps from piece to piece.
struct BitInput {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    const InflatePiece* nextPiece = nullptr;
    const InflatePiece* endPiece = nullptr;
    std::size_t later = 0;
    std::size_t total = 0; // the deflate data's bytes in all pieces
    std::uint64_t buffer = 0;
    unsigned count = 0;
};

// Moves on from a piece read to its end to the next one that holds a byte, if there is one.
void stepPiece(BitInput& bits) {
    while (bits.pos == bits.size && bits.nextPiece != bits.endPiece) {
        bits.data = bits.nextPiece->data;
        bits.size = bits.nextPiece->size;
        bits.pos = 0;
        bits.later -= bits.size;
        ++bits.nextPiece;
    }
}

// Starts reading `skip` bytes (at most all there are) into the stream of the given pieces.
BitInput startBitInput(const InflatePiece* pieces, std::size_t pieceCount, std::size_t skip) {
    BitInput bits;
    bits.nextPiece = pieces;
    bits.endPiece = pieces + pieceCount;
    for (std::size_t i = 0; i < pieceCount; ++i) {
        bits.later += pieces[i].size;
    }
    bits.total = bits.later - skip;
    stepPiece(bits);
    while (skip > 0) {
        const std::size_t step = std::min(skip, bits.size - bits.pos);
        bits.pos += step;
        skip -= step;
        stepPiece(bits);
    }
    return bits;
}

std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// In 64 bits: the bits of 512 MiB of input would wrap a 32-bit size_t.
std::uint64_t remainingBits(const BitInput& bits) {
    return std::uint64_t{bits.size - bits.pos + bits.later} * 8 + bits.count;
}

// Tops the buffer up byte by byte: afterwards it holds 56 to 63 bits, or all that is left.
void refillSlowly(BitInput& bits) {
    while (bits.count < 56) {
        if (bits.pos == bits.size) {
            stepPiece(bits);
            if (bits.pos == bits.size) {
                return;
            }
        }
        bits.buffer |= std::uint64_t{bits.data[bits.pos]} << bits.count;
        ++bits.pos;
        bits.count += 8;
    }
}

void dropBits(BitInput& bits, unsigned count) {
    bits.buffer >>= count;
    bits.count -= count;
}

// Takes count (at most 32) bits that the caller knows to lie inside the input.
std::uint32_t takeBits(BitInput& bits, unsigned count) {
    refillSlowly(bits);
    const auto value = static_cast<std::uint32_t>(bits.buffer & ((std::uint64_t{1} << count) - 1));
    dropBits(bits, count);
    return value;
}

// --- Inflater state and output ---------------------------------------------------------------

// The tree a code's table is made from, with room for the largest alphabet.
struct CodeTreeSpace {
    std::array<std::uint32_t, 2 * 288> branches;
};

// The output is `outSize` bytes of room at `out`. A whole-buffer decode writes into the caller's
// vector `grown`, which it resizes (and takes out and outSize from again) as the output grows. A
// streaming decode writes into a window of its own instead (grown is null), whose completed bytes
// go to `drain` whenever it fills; see slideWindow. A decode into the caller's buffer (neither)
// stops with error 92 at a symbol that does not fit.
//
// `promisedSize` is the size the output would have now had it grown exactly by the growth rule
// below; only after an error is that size seen, and the output is then brought to it. Until
// then the vector's own size is just the room there is to write in. A streaming decode never
// reaches it.
struct Inflater {
    BitInput bits;
    std::vector<unsigned char>* grown = nullptr;
    unsigned char* out = nullptr;
    std::size_t outSize = 0;
    std::size_t outPos = 0;
    std::size_t promisedSize = 0;
    std::size_t firstGuess = 0;
    // Bytes from outPos up to here may hold what an overrunning copy wrote past a match. They
    // all lie past the first guess, where the output would otherwise hold zeros.
    std::size_t overrunEnd = 0;
    unsigned error = 0;
    Tables* tables = nullptr;
    const std::uint32_t* literalTable = nullptr;
    const std::uint32_t* distanceTable = nullptr;
    // A match the hot loop decoded but had no room to copy: the careful path's first work.
    unsigned pendingLength = 0;
    unsigned pendingDistance = 0;
    // Streaming only: where the completed bytes go, and how many at the window's start it took.
    InflateDrain drain = nullptr;
    void* drainContext = nullptr;
    std::size_t taken = 0;
};

// Codes of our own; the whole table of codes is in media/png.h.
constexpr unsigned errorDistanceBeforeStart = 80;
constexpr unsigned errorRepeatWithoutPrevious = 81;
constexpr unsigned errorLengthAboveMaximum = 82;
constexpr unsigned errorOutputTooLarge = 92;

// The most an overrunning copy writes past the end of its match.
constexpr std::size_t copyOverrun = 31;

// The room the fast loop needs after the output position: the longest match and the bytes an
// overrunning copy may write past it.
constexpr std::size_t fastOutputRoom = 258 + copyOverrun;

// The history a deflate stream may reach back into.
constexpr std::size_t windowHistory = 32768;

// A streaming decode's window is full: the drain gets the bytes it has not taken yet, and all but
// the last 32 KiB of the window, less whatever the drain left, make room at its end. A distance
// check against outPos stays exact: once bytes have gone, outPos is at least 32 KiB.
void slideWindow(Inflater& state) {
    state.taken +=
        state.drain(state.drainContext, state.out + state.taken, state.outPos - state.taken);
    const std::size_t history = std::min(state.outPos, windowHistory);
    const std::size_t shift = std::min(state.taken, state.outPos - history);
    std::memmove(state.out, state.out + shift, state.outPos - shift);
    state.outPos -= shift;
    state.taken -= shift;
}

// The output grows to twice the needed end whenever that end reaches its size, so the caller
// sees the same sizes whichever path decoded the data. The vector itself grows when the bytes do
// not fit, or, once it is past the caller's first guess, when the fast loop runs short of room;
// a first guess of the exact size is thus never doubled at its last byte, and a small one takes
// few steps. A window slides at the same point.
void growTo(Inflater& state, std::size_t end) {
    const std::size_t room = state.outSize;
    if (state.drain != nullptr) {
        if (end + fastOutputRoom >= room) {
            slideWindow(state);
        }
        return;
    }
    if (state.grown == nullptr) {
        if (end > room) {
            state.error = errorOutputTooLarge;
        }
        return;
    }
    const bool early =
        end + fastOutputRoom >= room && (state.promisedSize > room || room > state.firstGuess);
    if (end > room || early) {
        // Saturated, never wrapped: a size past what the vector can hold is refused by the vector.
        state.grown->resize(
            std::max({state.promisedSize, saturatingMultiply(4, state.bits.total),
                      saturatingMultiply(2, room), saturatingAdd(end, 2 * fastOutputRoom)}));
        state.out = state.grown->data();
        state.outSize = state.grown->size();
    }
}

void growFor(Inflater& state, std::size_t end) {
    if (end >= state.promisedSize) {
        state.promisedSize = saturatingMultiply(end, 2);
    }
    growTo(state, end);
}

template <std::size_t count> void copyBytes(unsigned char* to, const unsigned char* from) {
    std::array<unsigned char, count> bytes;
    std::memcpy(bytes.data(), from, count);
    std::memcpy(to, bytes.data(), count);
}

// Writes exactly `length` bytes at `to`, each the byte `distance` before it, a few bytes per
// store; pieces may overlap, writing a byte twice with the same value. With a distance of eight
// or more each piece read lies before the piece written, already final. A shorter distance
// repeats a pattern: eight bytes of it fit every position a whole number of patterns further on.
void copyMatchFast(unsigned char* to, unsigned length, unsigned distance) {
    const unsigned char* from = to - distance;
    if (distance >= 8) {
        if (length > 8) {
            unsigned i = 0;
            do {
                copyBytes<8>(to + i, from + i);
                i += 8;
            } while (i + 8 < length);
            copyBytes<8>(to + length - 8, from + length - 8);
        } else {
            // Lengths 3 to 8 without a branch: four two-byte pieces, the later ones moved back
            // to end inside the match.
            const unsigned last = length - 2;
            copyBytes<2>(to, from);
            copyBytes<2>(to + std::min(2u, last), from + std::min(2u, last));
            copyBytes<2>(to + std::min(4u, last), from + std::min(4u, last));
            copyBytes<2>(to + last, from + last);
        }
        return;
    }
    std::array<unsigned char, 8> pattern{}; // set in order below; braces for the compiler's sake
    for (unsigned k = 0; k < 8; ++k) {
        pattern[k] = k < distance ? from[k] : pattern[k - distance];
    }
    static constexpr std::array<unsigned char, 8> wholePatterns = {0, 8, 8, 6, 8, 5, 6, 7};
    const unsigned step = wholePatterns[distance];
    unsigned i = 0;
    for (; i + 8 <= length; i += step) {
        std::memcpy(to + i, pattern.data(), 8);
    }
    // The last 0 to 7 bytes, in pieces of 4, 2 and 1.
    unsigned k = 0;
    const unsigned rest = length - i;
    if ((rest & 4) != 0) {
        std::memcpy(to + i, pattern.data(), 4);
        k = 4;
    }
    if ((rest & 2) != 0) {
        std::memcpy(to + i + k, pattern.data() + k, 2);
        k += 2;
    }
    if ((rest & 1) != 0) {
        to[i + k] = pattern[k];
    }
}

// Like copyMatchFast, but in whole pieces only, writing up to copyOverrun bytes past the end of
// the match; for output whose bytes after the match are of no account yet. The first 32 bytes go
// without a test (most matches are no longer), the rest in a loop; sixteen bytes a piece when
// the distance allows it. A distance below 8 repeats a pattern of 8 bytes, made with one
// multiplication when the distance divides 8 (the same in-register value stored as it was loaded,
// so on any byte order); the others, rarer, are made byte by byte.
void copyMatchOverrunning(unsigned char* to, unsigned length, unsigned distance) {
    const unsigned char* from = to - distance;
    unsigned char* const end = to + length;
    if (distance >= 16) {
        copyBytes<16>(to, from);
        copyBytes<16>(to + 16, from + 16);
        to += 32;
        from += 32;
        while (to < end) {
            copyBytes<16>(to, from);
            to += 16;
            from += 16;
        }
        return;
    }
    if (distance >= 8) {
        // Each piece read lies before the piece written, already final.
        copyBytes<8>(to, from);
        copyBytes<8>(to + 8, from + 8);
        copyBytes<8>(to + 16, from + 16);
        copyBytes<8>(to + 24, from + 24);
        to += 32;
        from += 32;
        while (to < end) {
            copyBytes<8>(to, from);
            to += 8;
            from += 8;
        }
        return;
    }
    std::uint64_t word = 0;
    if (distance == 1) {
        word = from[0] * std::uint64_t{0x0101010101010101};
    } else if (distance == 2) {
        std::uint16_t pair;
        std::memcpy(&pair, from, 2);
        word = pair * std::uint64_t{0x0001000100010001};
    } else if (distance == 4) {
        std::uint32_t quad;
        std::memcpy(&quad, from, 4);
        word = quad * std::uint64_t{0x0000000100000001};
    } else {
        std::array<unsigned char, 8> pattern;
        for (unsigned k = 0; k < 8; ++k) {
            pattern[k] = k < distance ? from[k] : pattern[k - distance];
        }
        static constexpr std::array<unsigned char, 8> wholePatterns = {0, 8, 8, 6, 8, 5, 6, 7};
        const unsigned step = wholePatterns[distance];
        do {
            std::memcpy(to, pattern.data(), 8);
            to += step;
        } while (to < end);
        return;
    }
    std::array<unsigned char, 16> pattern;
    std::memcpy(pattern.data(), &word, 8);
    std::memcpy(pattern.data() + 8, &word, 8);
    std::memcpy(to, pattern.data(), 16);
    std::memcpy(to + 16, pattern.data(), 16);
    to += 32;
    while (to < end) {
        std::memcpy(to, pattern.data(), 16);
        to += 16;
    }
}

// Byte by byte, so a distance shorter than the length repeats its pattern; needs no room after.
void copyMatchCarefully(unsigned char* to, unsigned length, unsigned distance) {
    const unsigned char* from = to - distance;
    for (unsigned i = 0; i < length; ++i) {
        to[i] = from[i];
    }
}

// --- Decoding --------------------------------------------------------------------------------

// Decodes one code with every end-of-input check: error 10 when the input ends inside the code
// or right after a branch no code uses, 11 when such a branch is followed by more input.
bool decodeCarefully(Inflater& state, const std::uint32_t* table, unsigned tableBits,
                     std::uint32_t& entry) {
    BitInput& bits = state.bits;
    refillSlowly(bits);
    const std::uint64_t remaining = remainingBits(bits);
    entry = table[bits.buffer & ((1u << tableBits) - 1)];
    unsigned depth = entryCodeBits(entry);
    if (entryKind(entry) == kindLink) {
        const std::uint64_t rest = bits.buffer >> tableBits;
        entry = table[entryValue(entry) + (rest & ((1u << entryCodeBits(entry)) - 1))];
        depth = tableBits + entryCodeBits(entry);
    }
    const bool unused = entryKind(entry) == kindUnused;
    if (depth > remaining || (unused && depth == remaining)) {
        state.error = 10;
        return false;
    }
    if (unused) {
        state.error = 11;
        return false;
    }
    dropBits(bits, depth);
    return true;
}

// The check before a field of extra bits: none may be read once the input has ended, not even
// an empty field, and the field must not reach past the end.
bool requireBits(Inflater& state, unsigned count, unsigned error) {
    const std::uint64_t remaining = remainingBits(state.bits);
    if (remaining == 0 || remaining < count) {
        state.error = error;
        return false;
    }
    return true;
}

// Makes room for a match and copies it. Returns false when an error stops it.
bool copyMatchWithRoom(Inflater& state, unsigned length, unsigned distance) {
    growFor(state, state.outPos + length);
    if (state.error != 0) {
        return false;
    }
    if (distance > state.outPos) {
        state.error = errorDistanceBeforeStart;
        return false;
    }
    copyMatchCarefully(state.out + state.outPos, length, distance);
    state.outPos += length;
    return true;
}

// Decodes one literal, match, end of block or passed-over symbol near the ends of the input or
// the output, or copies the match the hot loop left pending. Returns false when the block ends or
// an error stops it.
bool decodeSymbolCarefully(Inflater& state) {
    if (state.pendingLength != 0) {
        const unsigned length = state.pendingLength;
        state.pendingLength = 0;
        return copyMatchWithRoom(state, length, state.pendingDistance);
    }
    std::uint32_t entry = 0;
    if (!decodeCarefully(state, state.literalTable, literalTableBits, entry)) {
        return false;
    }
    const std::uint32_t kind = entryKind(entry);
    if (kind == kindLiteral) {
        growFor(state, state.outPos + 1);
        if (state.error != 0) {
            return false;
        }
        state.out[state.outPos] = static_cast<unsigned char>(entryValue(entry));
        ++state.outPos;
        return true;
    }
    if (kind != kindMatch) {
        return kind == kindPassOver;
    }
    if (!requireBits(state, entryExtra(entry), 51)) {
        return false;
    }
    const unsigned length = entryValue(entry) + takeBits(state.bits, entryExtra(entry));
    if (!decodeCarefully(state, state.distanceTable, distanceTableBits, entry)) {
        return false;
    }
    if (entryKind(entry) == kindBadDistance) {
        state.error = 18;
        return false;
    }
    if (!requireBits(state, entryExtra(entry), 51)) {
        return false;
    }
    const unsigned distance = entryValue(entry) + takeBits(state.bits, entryExtra(entry));
    return copyMatchWithRoom(state, length, distance);
}

// The hot loop: while at least eight unread input bytes remain and the output position is below
// `limit`, a refill gives 56 bits or more, enough for a whole symbol with its distance (48 bits
// at most), so no end-of-input check is needed. Literals go on up to `limit`, which leaves room
// for three. Below `matchLimit`, which leaves room for the longest match and what a copy writes
// past it, a match needs no room check; above it, one that fits is copied exactly. Past the first
// guess (always, in a window or a buffer of the caller's) the bytes after a match may be written
// over before their turn: Overrun. Returns false when the block ends or an error stops it, true
// when the input, the room or the limit is reached; `atLimit` tells the last.
template <bool Overrun>
bool decodeSymbolsUpTo(Inflater& state, std::size_t limit, std::size_t matchLimit, bool& atLimit) {
    const unsigned char* in = state.bits.data + state.bits.pos;
    const unsigned char* const inEnd = state.bits.data + state.bits.size;
    std::uint64_t buffer = state.bits.buffer;
    unsigned count = state.bits.count;
    unsigned char* const out = state.out;
    unsigned char* next = out + state.outPos;
    unsigned char* const nextLimit = out + limit;
    unsigned char* const matchEnd = out + matchLimit;
    unsigned char* const outEnd = out + state.outSize;
    const std::uint32_t* const literalTable = state.literalTable;
    const std::uint32_t* const distanceTable = state.distanceTable;
    constexpr std::uint64_t literalMask = (1u << literalTableBits) - 1;
    constexpr std::uint64_t distanceMask = (1u << distanceTableBits) - 1;
    bool goOn = true;
    atLimit = next >= nextLimit;
    if (inEnd - in < 8 || atLimit) {
        return true;
    }
    // After a refill from a whole word, all 64 bits of the buffer are input bits, even above
    // `count`; a symbol with its distance takes at most 48, so the next symbol's first 11 bits
    // are there before the next refill and its entry can be looked up early.
    buffer |= loadWord(in) << count;
    std::uint32_t entry = literalTable[buffer & literalMask];

    do {
        // Whole bytes only, so that in and count keep the exact bit position. The bits an
        // early lookup used stay as they are.
        buffer |= loadWord(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        if (entryKind(entry) == kindLiteral) {
            // Up to three literals from one refill (each takes at most 11 of its 56 bits) while
            // the output is below the limit.
            buffer >>= entryTotalBits(entry);
            count -= entryTotalBits(entry);
            *next++ = static_cast<unsigned char>(entryValue(entry));
            entry = literalTable[buffer & literalMask];
            if (entryKind(entry) == kindLiteral && next < nextLimit) {
                buffer >>= entryTotalBits(entry);
                count -= entryTotalBits(entry);
                *next++ = static_cast<unsigned char>(entryValue(entry));
                entry = literalTable[buffer & literalMask];
                if (entryKind(entry) == kindLiteral && next < nextLimit) {
                    buffer >>= entryTotalBits(entry);
                    count -= entryTotalBits(entry);
                    *next++ = static_cast<unsigned char>(entryValue(entry));
                    entry = literalTable[buffer & literalMask];
                }
            }
            continue;
        }
        if (entryKind(entry) != kindMatch) {
            if (entryKind(entry) == kindLink) {
                buffer >>= literalTableBits;
                count -= literalTableBits;
                entry =
                    literalTable[entryValue(entry) + (buffer & ((1u << entryCodeBits(entry)) - 1))];
            }
            const std::uint32_t kind = entryKind(entry);
            if (kind != kindMatch) {
                buffer >>= entryTotalBits(entry);
                count -= entryTotalBits(entry);
                if (kind == kindLiteral) {
                    *next++ = static_cast<unsigned char>(entryValue(entry));
                    entry = literalTable[buffer & literalMask];
                    continue;
                }
                if (kind == kindPassOver) {
                    entry = literalTable[buffer & literalMask];
                    continue;
                }
                if (kind == kindUnused) {
                    state.error = 11;
                }
                goOn = false;
                break;
            }
        }
        // The code and its extra bits go in one shift.
        const unsigned length =
            entryValue(entry) +
            static_cast<unsigned>((buffer & ((std::uint64_t{1} << entryTotalBits(entry)) - 1)) >>
                                  entryCodeBits(entry));
        buffer >>= entryTotalBits(entry);
        count -= entryTotalBits(entry);

        entry = distanceTable[buffer & distanceMask];
        if (entryKind(entry) != kindMatch) {
            if (entryKind(entry) == kindLink) {
                buffer >>= distanceTableBits;
                count -= distanceTableBits;
                entry = distanceTable[entryValue(entry) +
                                      (buffer & ((1u << entryCodeBits(entry)) - 1))];
            }
            if (entryKind(entry) != kindMatch) {
                state.error = entryKind(entry) == kindUnused ? 11 : 18;
                goOn = false;
                break;
            }
        }
        const unsigned distance =
            entryValue(entry) +
            static_cast<unsigned>((buffer & ((std::uint64_t{1} << entryTotalBits(entry)) - 1)) >>
                                  entryCodeBits(entry));
        buffer >>= entryTotalBits(entry);
        count -= entryTotalBits(entry);
        if (distance > static_cast<std::size_t>(next - out)) {
            // The output grows for the match before its distance is checked.
            const std::size_t end = static_cast<std::size_t>(next - out) + length;
            if (end >= state.promisedSize) {
                state.promisedSize = saturatingMultiply(end, 2);
            }
            state.error = errorDistanceBeforeStart;
            goOn = false;
            break;
        }
        // Near the end of the room a match is copied exactly, if it fits; if not, the careful
        // path copies it, once it has made room.
        if (next >= matchEnd) {
            if (static_cast<std::size_t>(outEnd - next) < length) {
                state.pendingLength = length;
                state.pendingDistance = distance;
                break;
            }
            entry = literalTable[buffer & literalMask];
            copyMatchFast(next, length, distance);
            next += length;
            continue;
        }
        entry = literalTable[buffer & literalMask];
        if constexpr (Overrun) {
            copyMatchOverrunning(next, length, distance);
        } else {
            copyMatchFast(next, length, distance);
        }
        next += length;
    } while (inEnd - in >= 8 && next < nextLimit);
    atLimit = goOn && next >= nextLimit;

    state.bits.pos = static_cast<std::size_t>(in - state.bits.data);
    state.bits.buffer = buffer;
    state.bits.count = count;
    state.outPos = static_cast<std::size_t>(next - out);
    if constexpr (Overrun) {
        state.overrunEnd = std::max(state.overrunEnd, state.outPos + copyOverrun);
    }
    return goOn;
}

// The room the hot loop's three literals need.
constexpr std::size_t literalRoom = 3;

// Runs the hot loop up to the room the output has, and, for a whole-buffer decode, stops it each
// time the output reaches the size it has promised, which then doubles (for the symbol that
// reached it, so the caller sees the same sizes whichever path decoded the data). Returns false
// when the block ends or an error stops it, true when it is the careful path's turn.
bool decodeSymbolsFast(Inflater& state) {
    const std::size_t roomLimit = state.outSize > literalRoom ? state.outSize - literalRoom : 0;
    const std::size_t matchLimit =
        state.outSize > fastOutputRoom ? state.outSize - fastOutputRoom : 0;
    for (;;) {
        const std::size_t startPos = state.outPos;
        // A stored block may have left the output at its promised size: one symbol is then
        // decoded before the size doubles, as the careful path would.
        const std::size_t limit = std::min(roomLimit, std::max(state.promisedSize, startPos + 1));
        bool atLimit = false;
        const bool goOn = startPos >= state.firstGuess
                              ? decodeSymbolsUpTo<true>(state, limit, matchLimit, atLimit)
                              : decodeSymbolsUpTo<false>(state, limit, matchLimit, atLimit);
        if (state.outPos >= state.promisedSize && state.outPos > startPos) {
            state.promisedSize = saturatingMultiply(state.outPos, 2);
        }
        if (!atLimit || state.outPos >= roomLimit) {
            return goOn;
        }
    }
}

void inflateBlockBody(Inflater& state) {
    while (decodeSymbolsFast(state) && decodeSymbolCarefully(state)) {
    }
}

// Copies `length` bytes of a stored block to `to`: first the whole bytes left in the bit buffer,
// then straight from the input's pieces. The caller knows them to be there.
void copyStoredBytes(BitInput& bits, unsigned char* to, std::size_t length) {
    std::size_t done = 0;
    for (; done < length && bits.count >= 8; ++done) {
        to[done] = static_cast<unsigned char>(bits.buffer);
        dropBits(bits, 8);
    }
    while (done < length) {
        stepPiece(bits);
        const std::size_t piece = std::min(length - done, bits.size - bits.pos);
        std::memcpy(to + done, bits.data + bits.pos, piece);
        bits.pos += piece;
        done += piece;
    }
}

void inflateStoredBlock(Inflater& state) {
    BitInput& bits = state.bits;
    // On to the next whole byte; LEN and NLEN follow there, then the bytes.
    dropBits(bits, bits.count % 8);
    if (remainingBits(bits) <= 32) {
        state.error = 52;
        return;
    }
    const unsigned length = takeBits(bits, 16);
    const unsigned lengthComplement = takeBits(bits, 16);
    if (length + lengthComplement != 65535) {
        state.error = 21;
        return;
    }
    if (state.grown == nullptr) {
        if (remainingBits(bits) < std::size_t{length} * 8) {
            state.error = 23;
            return;
        }
        if (state.drain == nullptr) {
            growTo(state, state.outPos + length);
            if (state.error == 0) {
                copyStoredBytes(bits, state.out + state.outPos, length);
                state.outPos += length;
            }
            return;
        }
        // Into the window, in as many pieces as its room asks for.
        std::size_t done = 0;
        while (done < length) {
            if (state.outPos + fastOutputRoom >= state.outSize) {
                slideWindow(state);
            }
            const std::size_t piece =
                std::min<std::size_t>(length - done, state.outSize - fastOutputRoom - state.outPos);
            copyStoredBytes(bits, state.out + state.outPos, piece);
            state.outPos += piece;
            done += piece;
        }
        return;
    }
    if (state.outPos + length >= state.promisedSize) {
        state.promisedSize = state.outPos + length;
    }
    growTo(state, state.outPos + length);
    if (remainingBits(bits) < std::size_t{length} * 8) {
        state.error = 23;
        return;
    }
    copyStoredBytes(bits, state.out + state.outPos, length);
    state.outPos += length;
}

unsigned buildBranches(std::uint32_t* branches, const unsigned* lengths, std::size_t symbolCount,
                       unsigned maxLength);

// Builds the tree of the given lengths and the table made from it.
bool loadCode(Inflater& state, const unsigned* lengths, std::size_t symbolCount, unsigned maxLength,
              std::uint32_t* table, unsigned tableBits, Alphabet alphabet) {
    if (buildCompleteTable(table, tableBits, lengths, static_cast<std::uint32_t>(symbolCount),
                           maxLength, alphabet)) {
        return true;
    }
    CodeTreeSpace tree;
    state.error = buildBranches(tree.branches.data(), lengths, symbolCount, maxLength);
    if (state.error != 0) {
        return false;
    }
    buildTable(table, tableBits, tree.branches.data(), static_cast<std::uint32_t>(symbolCount),
               alphabet);
    return true;
}

// The fixed code's tables, the same for every stream; its codes are at most 9 bits, so the
// primary tables hold them all.
struct FixedTables {
    std::array<std::uint32_t, 1u << literalTableBits> literal;
    std::array<std::uint32_t, 1u << distanceTableBits> distance;
};

FixedTables makeFixedTables() {
    std::array<unsigned, 288> literalLengths;
    literalLengths.fill(8);
    std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, 9u);
    std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, 7u);
    std::array<unsigned, 32> distanceLengths;
    distanceLengths.fill(5);
    FixedTables tables;
    CodeTreeSpace tree;
    // Complete codes of lengths below 16: no error can come of them.
    buildBranches(tree.branches.data(), literalLengths.data(), literalLengths.size(), 15);
    buildTable(tables.literal.data(), literalTableBits, tree.branches.data(), literalLengths.size(),
               Alphabet::literalLength);
    buildBranches(tree.branches.data(), distanceLengths.data(), distanceLengths.size(), 15);
    buildTable(tables.distance.data(), distanceTableBits, tree.branches.data(),
               distanceLengths.size(), Alphabet::distance);
    return tables;
}

void inflateFixedBlock(Inflater& state) {
    static const FixedTables fixed = makeFixedTables();
    state.literalTable = fixed.literal.data();
    state.distanceTable = fixed.distance.data();
    inflateBlockBody(state);
}

// One symbol of the code-length code. With eight input bytes or more still unread, a word refill
// leaves more bits than any code takes, so only a branch no code uses can stop it.
bool decodeCodeLengthSymbol(Inflater& state, std::uint32_t& entry) {
    BitInput& bits = state.bits;
    if (bits.pos + 8 > bits.size) {
        return decodeCarefully(state, state.tables->codeLength.data(), codeLengthTableBits, entry);
    }
    bits.buffer |= loadWord(bits.data + bits.pos) << bits.count;
    const unsigned loaded = (63 - bits.count) >> 3;
    bits.pos += loaded;
    bits.count += loaded * 8;
    entry = state.tables->codeLength[bits.buffer & ((1u << codeLengthTableBits) - 1)];
    if (entryKind(entry) == kindUnused) {
        state.error = 11;
        return false;
    }
    dropBits(bits, entryCodeBits(entry));
    return true;
}

// Reads the literal/length and distance code lengths of a dynamic header with the code-length
// code, one list after the other into `lengths`: the literal/length list below literalCount, the
// distance list after it.
void readCodeLengths(Inflater& state, unsigned literalCount, unsigned distanceCount,
                     std::array<unsigned, 288 + 32>& lengths) {
    const unsigned total = literalCount + distanceCount;
    unsigned i = 0;
    while (i < total) {
        std::uint32_t entry = 0;
        if (!decodeCodeLengthSymbol(state, entry)) {
            return;
        }
        const unsigned symbol = entryValue(entry);
        if (symbol <= 15) {
            lengths[i] = symbol;
            ++i;
            continue;
        }
        // Symbols 16, 17 and 18: 2, 3 or 7 extra bits.
        const unsigned extraBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        if (!requireBits(state, extraBits, 50)) {
            return;
        }
        if (symbol == 16 && i == 0) {
            state.error = errorRepeatWithoutPrevious;
            return;
        }
        const unsigned repeat = (symbol == 18 ? 11 : 3) + takeBits(state.bits, extraBits);
        const unsigned value = symbol == 16 ? lengths[i - 1] : 0;
        if (i + repeat > total) {
            state.error = 13 + (symbol - 16);
            return;
        }
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
}

void inflateDynamicBlock(Inflater& state) {
    BitInput& bits = state.bits;
    // Fewer than three bytes from the header's first bit to the end of the input.
    if (remainingBits(bits) <= 16) {
        state.error = 49;
        return;
    }
    const unsigned literalCount = takeBits(bits, 5) + 257;
    const unsigned distanceCount = takeBits(bits, 5) + 1;
    const unsigned codeLengthCount = takeBits(bits, 4) + 4;
    // The lengths of the code-length code still belong to the block header.
    if (remainingBits(bits) < codeLengthCount * 3) {
        state.error = 49;
        return;
    }
    std::array<unsigned, 19> codeLengthLengths{};
    for (unsigned k = 0; k < codeLengthCount; ++k) {
        codeLengthLengths[codeLengthOrder[k]] = takeBits(bits, 3);
    }
    if (!loadCode(state, codeLengthLengths.data(), codeLengthLengths.size(), 7,
                  state.tables->codeLength.data(), codeLengthTableBits, Alphabet::codeLength)) {
        return;
    }

    std::array<unsigned, 288 + 32> lengths;
    readCodeLengths(state, literalCount, distanceCount, lengths);
    if (state.error != 0) {
        return;
    }
    // Each list on its own, the symbols it does not list without a code.
    std::array<unsigned, 32> distanceLengths{};
    std::copy_n(lengths.begin() + literalCount, distanceCount, distanceLengths.begin());
    std::fill(lengths.begin() + literalCount, lengths.begin() + 288, 0u);
    const unsigned* const literalLengths = lengths.data();
    if (literalLengths[256] == 0) {
        state.error = 64;
        return;
    }
    state.literalTable = state.tables->literal.data();
    state.distanceTable = state.tables->distance.data();
    if (loadCode(state, literalLengths, 288, 15, state.tables->literal.data(), literalTableBits,
                 Alphabet::literalLength) &&
        loadCode(state, distanceLengths.data(), distanceLengths.size(), 15,
                 state.tables->distance.data(), distanceTableBits, Alphabet::distance)) {
        inflateBlockBody(state);
    }
}

void inflateBlocks(Inflater& state) {
    bool finalBlock = false;
    while (!finalBlock) {
        // The three header bits must lie inside the input, also in its last byte.
        if (remainingBits(state.bits) < 3) {
            state.error = 52;
            return;
        }
        finalBlock = takeBits(state.bits, 1) != 0;
        const unsigned blockType = takeBits(state.bits, 2);
        if (blockType == 0) {
            inflateStoredBlock(state);
        } else if (blockType == 1) {
            inflateFixedBlock(state);
        } else if (blockType == 2) {
            inflateDynamicBlock(state);
        } else {
            state.error = 20;
        }
        if (state.error != 0) {
            return;
        }
    }
}

unsigned buildBranches(std::uint32_t* branches, const unsigned* lengths, std::size_t symbolCount,
                       unsigned maxLength) {
    // Symbol numbers must stay apart from the unused-branch mark, and lengths fit the counts.
    if (maxLength > 15 || symbolCount >= unusedBranch) {
        return errorLengthAboveMaximum;
    }
    std::array<std::uint32_t, 16> lengthCount{};
    for (std::size_t symbol = 0; symbol < symbolCount; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length > maxLength) {
            return errorLengthAboveMaximum;
        }
        if (length > 0) {
            ++lengthCount[length];
        }
    }
    std::array<std::uint32_t, 16> nextCode{};
    std::uint32_t code = 0;
    for (unsigned bits = 1; bits <= maxLength; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }

    std::fill_n(branches, 2 * symbolCount, unusedBranch);
    std::uint32_t nextFreeNode = 1;
    for (std::size_t symbol = 0; symbol < symbolCount; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) {
            continue;
        }
        const std::uint32_t symbolCode = nextCode[length]++;
        // An over-subscribed code can lead through a leaf; (leaf - N) then wraps to a huge node
        // number, which the check on the next bit refuses.
        std::uint32_t node = 0;
        for (unsigned i = 0; i < length; ++i) {
            if (static_cast<std::int64_t>(node) > static_cast<std::int64_t>(symbolCount) - 2) {
                return 55;
            }
            const std::uint32_t bit = (symbolCode >> (length - 1 - i)) & 1u;
            std::uint32_t& branch = branches[2 * node + bit];
            if (branch == unusedBranch) {
                if (i + 1 == length) {
                    branch = static_cast<std::uint32_t>(symbol);
                    node = 0;
                } else {
                    branch = nextFreeNode + static_cast<std::uint32_t>(symbolCount);
                    node = nextFreeNode;
                    ++nextFreeNode;
                }
            } else {
                node = branch - static_cast<std::uint32_t>(symbolCount);
            }
        }
    }
    return 0;
}

} // namespace

unsigned buildCodeTree(CodeTree& tree, const std::vector<unsigned>& lengths, unsigned maxLength) {
    // The size checks come before any room is made for the branches.
    if (maxLength > 15 || lengths.size() >= unusedBranch) {
        return errorLengthAboveMaximum;
    }
    tree.branches.assign(2 * lengths.size(), unusedBranch);
    return buildBranches(tree.branches.data(), lengths.data(), lengths.size(), maxLength);
}

namespace {

// The two header bytes: 0, or the code of the first fault.
unsigned checkZlibHeader(const InflatePiece* pieces, std::size_t pieceCount) {
    std::array<unsigned, 2> header{};
    std::size_t found = 0;
    for (std::size_t i = 0; i < pieceCount && found < 2; ++i) {
        for (std::size_t k = 0; k < pieces[i].size && found < 2; ++k) {
            header[found++] = pieces[i].data[k];
        }
    }
    if (found < 2) {
        return 53;
    }
    if ((header[0] * 256u + header[1]) % 31 != 0) {
        return 24;
    }
    if ((header[0] & 15) != 8 || (header[0] >> 4) > 7) {
        return 25;
    }
    if ((header[1] & 0x20) != 0) {
        return 26;
    }
    return 0;
}

// Room for new bytes in a streaming decode's window besides its history and what the drain may
// leave. More room means fewer slides (each moves 32 KiB) but more fresh pages to fault in, which
// cost a cold decode more than the slides save: 64 KiB did best on the 1024 x 1024 pictures.
// Never less than the fast loop needs to get going.
constexpr std::size_t windowFreshMax = std::size_t{64} << 10;
constexpr std::size_t windowFreshMin = std::size_t{8} << 10;

} // namespace

unsigned inflateZlibStream(std::vector<unsigned char>& out, const std::vector<unsigned char>& in) {
    const InflatePiece whole{in.data(), in.size()};
    const unsigned headerError = checkZlibHeader(&whole, 1);
    if (headerError != 0) {
        return headerError;
    }
    // The dynamic codes' tables fill only what each code uses; a stream of fixed and stored
    // blocks leaves them untouched.
    Tables tables;
    Inflater state;
    state.bits = startBitInput(&whole, 1, 2);
    state.grown = &out;
    state.out = out.data();
    state.outSize = out.size();
    state.promisedSize = out.size();
    state.firstGuess = out.size();
    state.tables = &tables;
    inflateBlocks(state);
    if (state.error == 0) {
        out.resize(state.outPos);
    } else {
        if (state.overrunEnd > state.outPos) {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(state.outPos),
                      out.begin() +
                          static_cast<std::ptrdiff_t>(std::min(state.overrunEnd, out.size())),
                      0);
        }
        out.resize(state.promisedSize);
    }
    return state.error;
}

unsigned inflateZlibInto(unsigned char* out, std::size_t capacity, const unsigned char* in,
                         std::size_t size, std::size_t& produced) {
    produced = 0;
    const InflatePiece whole{in, size};
    const unsigned headerError = checkZlibHeader(&whole, 1);
    if (headerError != 0) {
        return headerError;
    }
    Tables tables;
    Inflater state;
    state.bits = startBitInput(&whole, 1, 2);
    state.out = out;
    state.outSize = capacity;
    // Never reached: the sizes a whole-buffer decode promises do not apply.
    state.promisedSize = std::numeric_limits<std::size_t>::max() / 4;
    state.tables = &tables;
    inflateBlocks(state);
    produced = state.outPos;
    return state.error;
}

unsigned inflateZlibStreaming(const InflatePiece* pieces, std::size_t pieceCount,
                              std::size_t expectedSize, std::size_t heldBack, InflateDrain drain,
                              void* context) {
    const unsigned headerError = checkZlibHeader(pieces, pieceCount);
    if (headerError != 0) {
        return headerError;
    }
    const std::size_t fresh =
        std::clamp(expectedSize, windowFreshMin, windowFreshMax) + 2 * fastOutputRoom;
    // A drain that holds back more than memory can address leaves no room for a window.
    if (heldBack > maxSize - windowHistory - fresh) {
        return errorOutputTooLarge;
    }
    const std::size_t capacity = windowHistory + heldBack + fresh;
    // Nothing in the window is read before it is written.
    const std::unique_ptr<unsigned char[]> window(new unsigned char[capacity]);
    Tables tables;
    Inflater state;
    state.bits = startBitInput(pieces, pieceCount, 2);
    state.out = window.get();
    state.outSize = capacity;
    // Never reached: the sizes a whole-buffer decode promises do not apply.
    state.promisedSize = std::numeric_limits<std::size_t>::max() / 4;
    state.tables = &tables;
    state.drain = drain;
    state.drainContext = context;
    inflateBlocks(state);
    if (state.error == 0) {
        drain(context, state.out + state.taken, state.outPos - state.taken);
    }
    return state.error;
}
