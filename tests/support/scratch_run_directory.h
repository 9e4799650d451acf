// A private run directory for a test that plays whole games: links to every generated asset of
// the run directory, and none of the files a game writes (hiscore.txt, replays), so those land in
// a fresh place. The test runs in it while the object lives.
#pragma once

#include <filesystem>

struct ScratchRunDirectory {
    explicit ScratchRunDirectory(const std::filesystem::path& runDirectory);
    ~ScratchRunDirectory();
    ScratchRunDirectory(const ScratchRunDirectory&) = delete;
    ScratchRunDirectory& operator=(const ScratchRunDirectory&) = delete;

    std::filesystem::path previous;
    std::filesystem::path path;
};
