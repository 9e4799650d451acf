#include "system/random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The C library's rand() is the oracle: the game's generator must give its sequence for the same
// seed, draw for draw, so that the desktop plays as it always did.
TEST(GameRandom, GivesGlibcSequenceForEverySeed) {
    const unsigned seeds[] = {0u,          1u,          2u,          2024u,  1734150000u,
                              0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 127773u};
    for (const unsigned seed : seeds) {
        std::srand(seed);
        seedRandom(seed);
        for (int draw = 0; draw < 1'000'000; ++draw) {
            const int expected = std::rand();
            const int actual = randomNumber();
            if (actual != expected) {
                FAIL() << "seed " << seed << ", draw " << draw << ": " << actual << " instead of "
                       << expected;
            }
        }
    }
}

TEST(GameRandom, SeedingAgainRestartsTheSequenceAndTheStateFollowsIt) {
    seedRandom(99);
    const RandomState start = randomState();
    const int first = randomNumber();
    EXPECT_NE(randomState().table, start.table);
    seedRandom(99);
    EXPECT_EQ(randomState().table, start.table);
    EXPECT_EQ(randomNumber(), first);
}

} // namespace
