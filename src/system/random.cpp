#include "system/random.h"

namespace {

// glibc's TYPE_3 generator: degree 31, separation 3, seeded by the minimal standard generator,
// with the first 310 outputs thrown away.
constexpr int degree = 31;
constexpr int separation = 3;
constexpr int discarded = 310;

// r[i] = r[i - 31] + r[i - 3] (mod 2^32) over a ring of 31 entries; the number is r[i] >> 1.
std::int32_t step(RandomState& state) {
    const auto sum = static_cast<std::uint32_t>(state.table[state.front]) +
                     static_cast<std::uint32_t>(state.table[state.rear]);
    state.table[state.front] = static_cast<std::int32_t>(sum);
    state.front = (state.front + 1) % degree;
    state.rear = (state.rear + 1) % degree;
    return static_cast<std::int32_t>(sum >> 1);
}

RandomState seededState(std::uint32_t seed) {
    RandomState state;
    std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    state.table[0] = word;
    for (int i = 1; i < degree; ++i) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method), as glibc computes it.
        const std::int32_t high = word / 127773;
        const std::int32_t low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0) {
            word += 2147483647;
        }
        state.table[i] = word;
    }
    state.front = separation;
    state.rear = 0;
    for (int i = 0; i < discarded; ++i) {
        step(state);
    }
    return state;
}

// Never seeded, the C library's generator plays as if seeded with 1.
RandomState generator = seededState(1);

} // namespace

void seedRandom(std::uint32_t seed) {
    generator = seededState(seed);
}

std::int32_t randomNumber() {
    return step(generator);
}

const RandomState& randomState() {
    return generator;
}
