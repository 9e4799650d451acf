/*
 * The constructor records the working directory, symlinks each entry of runDirectory except
 * hiscore.txt and replays into a new temporary directory, and moves into it. The destructor moves
 * back and deletes the directory, ignoring errors so it never throws; remove_all removes the
 * links, not the assets they point to.
 */
#include "support/scratch_run_directory.h"

#include "support/fixture_files.h"

#include <system_error>

namespace fs = std::filesystem;

ScratchRunDirectory::ScratchRunDirectory(const fs::path& runDirectory)
    : previous(fs::current_path()), path(makeTemporaryDirectory("hemorune-run")) {
    for (const fs::directory_entry& entry : fs::directory_iterator(runDirectory)) {
        const fs::path name = entry.path().filename();
        if (name != "hiscore.txt" && name != "replays") {
            fs::create_symlink(entry.path(), path / name);
        }
    }
    fs::current_path(path);
}

ScratchRunDirectory::~ScratchRunDirectory() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(path, ignored);
}
