// Where the desktop keeps replays: the newest 50 and the best 9 of each program stay, files of
// other names are left alone, and a folder that cannot be written loses no game and no high score
// (stderr says so once).
#include "game/main_loop.h"
#include "system/key_state.h"
#include "system/replay_store.h"
#include "verify/scripted_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string nameOf(int second, ReplayProgram program, int score) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20261214-%06d-", second);
    return std::string(stamp) + programName(program) + "-" + std::to_string(score) +
           replayExtension;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(ReplayStore, KeepsTheNewestFiftyAndTheBestNineOfEachProgram) {
    const ScratchFolder folder;
    fs::create_directory(replayFolder);
    std::set<std::string> expected;
    // 70 older replays of both programs, with scores; the best of each program among the oldest.
    for (int i = 0; i < 70; ++i) {
        const ReplayProgram program =
            i % 2 == 0 ? ReplayProgram::hemorune : ReplayProgram::hemoruneWide;
        const int score = i < 20 ? 1000 + i : i;
        const std::string name = nameOf(100000 + i, program, score);
        std::ofstream(fs::path(replayFolder) / name) << "x";
        // The newest 49 (with the one kept below, 50), and the best 9 of each program: the
        // oldest twenty have the best scores, ten of each program.
        if (i >= 70 - 49 || (i < 20 && i >= 2)) {
            expected.insert(name);
        }
    }
    std::ofstream(fs::path(replayFolder) / "notes.txt") << "mine";
    expected.insert("notes.txt");
    const std::string newest = nameOf(200000, ReplayProgram::hemorune, 3);
    keepReplay({newest, ReplayProgram::hemorune, 3, GameEnd::died}, {1, 2, 3});
    expected.insert(newest);
    EXPECT_EQ(namesIn(replayFolder), expected);
    std::ifstream kept(fs::path(replayFolder) / newest, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x01\x02\x03"));

    // The same name again (two games in one second with one score) takes "-2".
    keepReplay({newest, ReplayProgram::hemorune, 3, GameEnd::died}, {4});
    EXPECT_TRUE(fs::exists(fs::path(replayFolder) /
                           (newest.substr(0, newest.size() - std::string(replayExtension).size()) +
                            "-2" + replayExtension)));
}

// Two games ended with F2 while "replays" is a file: both high scores are written, the program
// goes on, and stderr says once that replays cannot be kept.
TEST(ReplayStore, AFolderThatCannotBeWrittenLosesNoGame) {
    const ScratchFolder folder;
    std::ofstream("replays") << "in the way";
    testing::internal::CaptureStderr();
    recordScriptedRunHere(ReplayProgram::hemoruneWide, 5,
                          [](ScriptedHost& host, const GameState& state) {
                              const std::uint64_t frame = host.swaps;
                              if (state.loop.gameNumber == 2 && !state.loop.gameInProgress) {
                                  if (host.queue.empty()) {
                                      host.queue.push_back(WindowMessage{MessageKind::close, 0});
                                  }
                              } else if (frame % 60 == 10) {
                                  pressOn(host, state.loop.gameInProgress ? vkF2 : vkReturn);
                              } else if (frame % 60 == 11) {
                                  releaseOn(host, state.loop.gameInProgress ? vkF2 : vkReturn);
                              }
                          });
    const std::string said = testing::internal::GetCapturedStderr();
    std::ifstream table("hiscore.txt");
    std::string line;
    int lines = 0;
    while (std::getline(table, line)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    const std::string complaint = "hemorune: cannot keep replays in replays/";
    EXPECT_NE(said.find(complaint), std::string::npos) << said;
    EXPECT_EQ(said.find(complaint), said.rfind(complaint)) << "said more than once: " << said;
}

} // namespace
