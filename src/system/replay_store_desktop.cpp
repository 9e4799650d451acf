/*
 * Keeps each finished game's replay as a file in the replays folder, then trims that folder.
 * keepReplay makes the folder if needed, picks a name no file has yet, writes the bytes through
 * replaceFileAtomically and, only after a successful write, prunes. Pruning parses the folder's
 * names, ranks the game's own files by time and by score, and removes every file outside both kept
 * sets. A failure to make the folder or write the file reaches stderr at most once a run, through
 * the shared complained flag.
 */
#include "system/atomic_file.h"
#include "system/replay_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace {

// Set by the first complaint and never reset, so later failures in the same run stay silent.
bool complained = false;

void complainOnce(const std::string& why) {
    if (!complained) {
        std::fprintf(stderr, "hemorune: cannot keep replays in %s/: %s\n", replayFolder,
                     why.c_str());
        complained = true;
    }
}

// A replay file as its name tells it; names of another shape are not the game's and stay.
struct NamedReplay {
    std::string name;
    ReplayProgram program = ReplayProgram::hemorune;
    long long score = 0;
};

// Accepts only a 16-character stamp of digits with dashes at places 8 and 15, then a program's
// name and a dash, at least one digit, and the replay extension. The score comes from up to 12
// leading digits; anything after them, such as a "-2" from freeName, is ignored, so "...-1250-2"
// scores 1250.
bool parseReplayName(const std::string& name, NamedReplay& parsed) {
    const std::string_view extension = replayExtension;
    constexpr std::size_t stampLength = 16; // "20261214-031502-"
    if (name.size() <= stampLength + extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < stampLength; ++i) {
        const bool dash = i == 8 || i == 15;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    std::string_view rest(name);
    rest = rest.substr(stampLength, rest.size() - stampLength - extension.size());
    for (const ReplayProgram program : {ReplayProgram::hemoruneWide, ReplayProgram::hemorune}) {
        const std::string prefix = std::string(programName(program)) + "-";
        if (rest.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string_view number = rest.substr(prefix.size());
        std::size_t digits = 0;
        while (digits < number.size() && digits < 12 && number[digits] >= '0' &&
               number[digits] <= '9') {
            ++digits;
        }
        if (digits == 0) {
            return false;
        }
        parsed.name = name;
        parsed.program = program;
        // Never more than 12 digits, so stoll cannot overflow a long long.
        parsed.score = std::stoll(std::string(number.substr(0, digits)));
        return true;
    }
    return false;
}

// Keeps the newest replaysKeptNewest and the best replaysKeptBest of each program; deletes the
// rest of the game's replays.
void pruneReplays() {
    std::error_code error;
    std::vector<NamedReplay> replays;
    for (const auto& entry : std::filesystem::directory_iterator(replayFolder, error)) {
        NamedReplay parsed;
        if (entry.is_regular_file(error) &&
            parseReplayName(entry.path().filename().string(), parsed)) {
            replays.push_back(parsed);
        }
    }
    // Any error while listing or checking an entry stops pruning before anything is deleted.
    if (error) {
        return;
    }
    // The names sort by time: newest first.
    std::sort(replays.begin(), replays.end(),
              [](const NamedReplay& a, const NamedReplay& b) { return a.name > b.name; });
    // Indexes follow the newest-first order, so marking the first replaysKeptNewest keeps the
    // newest ones.
    std::vector<bool> kept(replays.size(), false);
    for (std::size_t i = 0; i < replays.size() && i < replaysKeptNewest; ++i) {
        kept[i] = true;
    }
    for (const ReplayProgram program : {ReplayProgram::hemorune, ReplayProgram::hemoruneWide}) {
        std::vector<std::size_t> ofProgram;
        for (std::size_t i = 0; i < replays.size(); ++i) {
            if (replays[i].program == program) {
                ofProgram.push_back(i);
            }
        }
        // Best first; of equal scores the newer, as the high-score table puts them.
        std::stable_sort(ofProgram.begin(), ofProgram.end(), [&](std::size_t a, std::size_t b) {
            // ofProgram starts newest first, and stable_sort keeps that order among equal scores:
            // 900 (newer), 1250, 900 (older) rank as 1250, newer 900, older 900.
            return replays[a].score > replays[b].score;
        });
        for (std::size_t k = 0; k < ofProgram.size() && k < replaysKeptBest; ++k) {
            kept[ofProgram[k]] = true;
        }
    }
    for (std::size_t i = 0; i < replays.size(); ++i) {
        if (!kept[i]) {
            std::filesystem::remove(std::filesystem::path(replayFolder) / replays[i].name, error);
        }
    }
}

// A second replay in the same second with the same score gets "-2", "-3"...
std::string freeName(const std::string& name) {
    const std::string_view extension = replayExtension;
    const std::string stem = name.substr(0, name.size() - extension.size());
    std::string candidate = name;
    std::error_code error;
    // If exists fails it returns false, so the current candidate is taken as it is.
    for (int n = 2; std::filesystem::exists(std::filesystem::path(replayFolder) / candidate, error);
         ++n) {
        candidate = stem + "-" + std::to_string(n) + std::string(extension);
    }
    return candidate;
}

} // namespace

void keepReplay(const KeptReplay& replay, const std::vector<std::uint8_t>& bytes) {
    if (::mkdir(replayFolder, 0755) != 0 && errno != EEXIST) {
        complainOnce(std::strerror(errno));
        return;
    }
    const std::string path = std::string(replayFolder) + "/" + freeName(replay.name);
    // Cleared so that a failure which sets no errno gets the plain message rather than a stale
    // reason.
    errno = 0;
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!replaceFileAtomically(path, contents, systemFileOps())) {
        complainOnce(errno != 0 ? std::strerror(errno) : "the file cannot be written");
        return;
    }
    // Runs only after a successful write, so the new file is among those ranked.
    pruneReplays();
}
