/*
 * Computes SHA-256 incrementally. startSha256 resets a Sha256 and loads its starting state.
 * addToSha256 gathers bytes into the 64-byte block and compresses each full block into the
 * eight-word state. finishSha256 pads the last block with the message length and reads out the
 * digest. The three must run in that order, and after finishing, the hash needs startSha256 again.
 * sha256Hex chains them for one buffer, and hexText renders the result.
 */
#include "server/sha256.h"

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31: n of 0 would shift by 32, which is undefined for a 32-bit value. Every call
// here passes a constant in range.
std::uint32_t rotateRight(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One 512-bit block into the state (FIPS 180-4, 6.2.2).
void compressBlock(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (int t = 0; t < 16; ++t) {
        // The first 16 schedule words are the block read big-endian, so bytes 01 02 03 04 give
        // 0x01020304.
        w[t] = static_cast<std::uint32_t>(block[4 * t]) << 24 |
               static_cast<std::uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * t + 2]) << 8 |
               static_cast<std::uint32_t>(block[4 * t + 3]);
    }
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 =
            rotateRight(w[t - 15], 7) ^ rotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(w[t - 2], 17) ^ rotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + sum1 + choose + roundConstants[t] + w[t];
        const std::uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = sum0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The working words are added back into the state, not stored over it, which chains each block
    // to all the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

void startSha256(Sha256& hash) {
    // Assigning a fresh Sha256 also zeroes blockUsed and totalBytes, so a hash reused after
    // finishSha256 starts clean.
    hash = Sha256{};
    hash.state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
}

void addToSha256(Sha256& hash, std::span<const std::uint8_t> bytes) {
    // The count includes bytes still waiting in the block, because the padding needs the whole
    // message length.
    hash.totalBytes += bytes.size();
    for (const std::uint8_t byte : bytes) {
        hash.block[hash.blockUsed++] = byte;
        // A block is compressed as soon as it fills, so blockUsed stays below 64 between calls and
        // finishSha256 always has room for its 0x80 byte.
        if (hash.blockUsed == hash.block.size()) {
            compressBlock(hash.state, hash.block.data());
            hash.blockUsed = 0;
        }
    }
}

std::array<std::uint8_t, 32> finishSha256(Sha256& hash) {
    // The padding: a one bit, zeros, and the message's length in bits (5.1.1).
    const std::uint64_t bits = hash.totalBytes * 8;
    hash.block[hash.blockUsed++] = 0x80;
    // Beyond 56 bytes the 8-byte length no longer fits. For example, with 60 bytes buffered, the
    // 0x80 makes 61, zeros fill to 64, that block is compressed, and a fresh block carries the
    // length. With 55 bytes buffered, the 0x80 makes 56 and the length fits.
    if (hash.blockUsed > 56) {
        while (hash.blockUsed < 64) {
            hash.block[hash.blockUsed++] = 0;
        }
        compressBlock(hash.state, hash.block.data());
        hash.blockUsed = 0;
    }
    while (hash.blockUsed < 56) {
        hash.block[hash.blockUsed++] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        // The length goes in big-endian: a 3-byte message has 24 bits, so byte 63 is 0x18 and
        // bytes 56 to 62 are zero.
        hash.block[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    compressBlock(hash.state, hash.block.data());
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(hash.state[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // The high nibble comes first, so 0xab becomes "ab".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    startSha256(hash);
    addToSha256(hash, bytes);
    const std::array<std::uint8_t, 32> digest = finishSha256(hash);
    return hexText(digest);
}
