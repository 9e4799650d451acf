// What recording adds to a frame: nothing allocated. Heap allocations are counted (operator new is
// this test program's own) over the same frames of play, once with the journal recording and once
// without it.
#include "game/main_loop.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/settings.h"
#include "verify/scripted_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};

} // namespace

namespace {

void* countedBlock(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

// Every form on malloc and free, so that a sanitizer sees one kind of allocation throughout.
void* operator new(std::size_t size) {
    return countedBlock(size);
}
void* operator new[](std::size_t size) {
    return countedBlock(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

// Allocations made in frames 100 to 600 of a run, all of them play (fire, moves, reloads); the
// run ends with Escape.
std::uint64_t allocationsInPlay(bool recording) {
    const ScratchFolder folder;
    const PlatformBackend& host = startScriptedHost();
    keyState.fill(0);
    gameSettings = GameSettings{50, 50, true, 600, 800};
    f2EndsGame = false;
    if (recording) {
        startRecording(host, ReplayProgram::hemorune, ReplayStart{0, true, 800, 600, 50, 50});
    } else {
        installPlatform(host);
    }
    std::uint64_t before = 0;
    std::uint64_t counted = 0;
    scriptedHost().onSwap = [&](ScriptedHost& scripted, const GameState&) {
        const std::uint64_t frame = scripted.swaps;
        const int keys[] = {vkControl, vkLeft, vkShift, vkRight, vkUp};
        if (frame == 2) {
            pressOn(scripted, vkReturn);
        } else if (frame == 3) {
            releaseOn(scripted, vkReturn);
        } else if (frame % 40 == 0) {
            pressOn(scripted, keys[(frame / 40) % 5]);
        } else if (frame % 40 == 20) {
            releaseOn(scripted, keys[(frame / 40) % 5]);
        }
        if (frame == 100) {
            before = allocations.load();
        } else if (frame == 600) {
            counted = allocations.load() - before;
            pressOn(scripted, vkEscape);
        }
    };
    auto state = std::make_unique<GameState>();
    setScriptedState(state.get());
    runProgram(*state);
    setScriptedState(nullptr);
    EXPECT_TRUE(state->loop.escaped);
    return counted;
}

TEST(RecordingCost, NoAllocationInAFrame) {
    const std::uint64_t without = allocationsInPlay(false);
    const std::uint64_t with = allocationsInPlay(true);
    EXPECT_EQ(with, without) << "allocations in 500 frames of play: " << without
                             << " without the journal, " << with << " with it";
}

} // namespace
