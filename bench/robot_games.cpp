// Distinct games for the score server's load benchmark (measure_scores.sh) and the seeds of its
// fuzz target: the real program on the scripted host, nothing drawn, a name typed in Settings,
// then Play and the robot player until it dies or has played FRAMES frames, where Escape ends the
// game. Each seed is another game; each file is the replay the program kept. The robot dies now
// and then well before FRAMES: seeds whose game lasts fewer than MIN_FRAMES frames are passed
// over, and the next ones tried (at most a hundred times COUNT of them).
//   bench_robot_games DIR FIRST_SEED COUNT FRAMES [MIN_FRAMES]
//                                       writes COUNT files DIR/robot-SEED.hemorune-replay
#include "support/robot_keys.h"
#include "system/key_state.h"
#include "verify/scripted_host.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// "ROBOT" and the seed in letters: a name the game's Settings can make, another for each seed.
std::string robotName(std::uint32_t seed) {
    std::string name = "ROBOT ";
    do {
        name.push_back(static_cast<char>('A' + seed % 26));
        seed /= 26;
    } while (seed > 0 && name.size() < replayNameLimit);
    return name;
}

std::vector<std::uint8_t> playRobotGame(std::uint32_t seed, std::uint32_t frames,
                                        const std::string& name) {
    // Settings, the name row, the old name rubbed out, the new one, Apply; then Play.
    std::vector<int> taps = {vkDown, vkReturn, vkDown, vkDown, vkDown, vkDown};
    taps.insert(taps.end(), 7, vkBack);
    for (const char c : name) {
        taps.push_back(static_cast<unsigned char>(c));
    }
    taps.insert(taps.end(), {vkDown, vkReturn, vkReturn});
    auto held = std::make_shared<std::array<bool, 256>>();
    auto played = std::make_shared<std::uint32_t>(0);
    auto hold = [held](ScriptedHost& host, int key, bool down) {
        if ((*held)[key] != down) {
            down ? pressOn(host, key) : releaseOn(host, key);
            (*held)[key] = down;
        }
    };
    return recordScriptedRun(ReplayProgram::hemorune, seed,
                             [=](ScriptedHost& host, const GameState& state) {
                                 // One tap every two frames: down on the first, up on the second.
                                 const std::uint64_t frame = host.swaps;
                                 const std::uint64_t tap = frame / 2;
                                 if (frame >= 2 && tap - 1 < taps.size()) {
                                     const int key = taps[tap - 1];
                                     frame % 2 == 0 ? pressOn(host, key) : releaseOn(host, key);
                                     return;
                                 }
                                 if (!state.loop.gameInProgress) {
                                     if (*played > 0) {
                                         // The game is over and kept: the program ends.
                                         host.queue.push_back(WindowMessage{MessageKind::quit, 0});
                                     }
                                     return;
                                 }
                                 *played += 1;
                                 if (*played >= frames) {
                                     hold(host, vkEscape, true);
                                     return;
                                 }
                                 // The robot seeks the red cells out from level 3 on, to end the
                                 // tests' games; here it keeps out of their way, so that the games
                                 // last their minutes.
                                 RobotKeys keys;
                                 if (state.world.player.level >= 3) {
                                     auto calm = std::make_unique<GameState>(state);
                                     calm->world.player.level = 2;
                                     keys = robotKeys(*calm);
                                 } else {
                                     keys = robotKeys(state);
                                 }
                                 hold(host, vkControl, keys.fire);
                                 hold(host, vkShift, keys.reload);
                                 hold(host, vkLeft, keys.left);
                                 hold(host, vkRight, keys.right);
                             });
}

bool readNumber(const char* text, std::uint32_t& value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size();
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t frames = 0;
    std::uint32_t fewest = 0;
    if ((argc != 5 && argc != 6) || !readNumber(argv[2], first) || !readNumber(argv[3], count) ||
        !readNumber(argv[4], frames) || frames == 0 ||
        (argc == 6 && (!readNumber(argv[5], fewest) || fewest > frames))) {
        std::fprintf(stderr, "usage: bench_robot_games DIR FIRST_SEED COUNT FRAMES [MIN_FRAMES]\n");
        return 2;
    }
    // The scratch folders the recordings run in are made under the temporary folder; the output
    // path must not depend on the working directory they change.
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(folder);
    std::uint32_t kept = 0;
    std::uint32_t seed = first;
    for (; kept < count; ++seed) {
        if (seed - first >= 100 * static_cast<std::uint64_t>(count)) {
            std::fprintf(stderr, "bench_robot_games: %u of %u games of %u frames in %u seeds\n",
                         kept, count, fewest, seed - first);
            return 1;
        }
        const std::vector<std::uint8_t> replay = playRobotGame(seed, frames, robotName(seed));
        const ReplayRead read = decodeReplay(replay);
        if (!read.ok) {
            std::fprintf(stderr, "bench_robot_games: seed %u kept no replay\n", seed);
            return 1;
        }
        if (read.replay.result.frames < fewest) {
            continue;
        }
        ++kept;
        const std::filesystem::path path =
            folder / ("robot-" + std::to_string(seed) + ".hemorune-replay");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(replay.data()),
                  static_cast<std::streamsize>(replay.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "bench_robot_games: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("bench_robot_games: %u games from %u seeds\n", count, seed - first);
    return 0;
}
