// The replay file: the journal of a run (docs/replay-format.md), from the program's start to the
// end of the game it keeps, with what the game ended with. Read by a reader that trusts nothing:
// every size and count is checked before use, and anything amiss is refused with what it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::uint16_t replayFormatVersion = 1;
// No replay is longer: a bigger file is refused before it is read, and none is written.
inline constexpr std::size_t replayFileLimit = 1u << 20;
// What one replay may ask of a re-run, so that no file makes the verifier work for ever: about
// nine hours of frames, and messages and clock readings in proportion.
inline constexpr std::uint32_t replayFrameLimit = 1u << 21;
inline constexpr std::uint32_t replayPeekLimit = 1u << 24;
inline constexpr std::uint32_t replayClockLimit = 1u << 26;
inline constexpr std::uint32_t replayWindowChangeLimit = 1u << 16;
inline constexpr std::size_t replayNameLimit = 14;

enum class ReplayProgram : std::uint8_t { hemorune = 0, hemoruneWide = 1 };
// How the kept game ended: its death (F2 kills the virus in hemorune-wide), Escape in play, or
// never, when the program was shut down while the game waited in the menu.
enum class GameEnd : std::uint8_t { died = 1, f2 = 2, escape = 3, unfinished = 4 };

// The settings the run started with: the program's own defaults.
struct ReplayStart {
    std::uint32_t seed = 0;
    bool fullScreen = false;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t musicVolume = 0;
    std::uint8_t effectsVolume = 0;
};

// The kept game's figures when it ended, and the checksum of the whole state then.
struct ReplayResult {
    std::int32_t score = 0;
    std::int32_t level = 0;
    std::uint32_t frames = 0;       // drawn frames of the game (its dying sequence included)
    std::uint32_t milliseconds = 0; // on the game's clock, from its start to its end
    std::uint32_t check = 0;
};

// How many of each event the journal holds, from the program's start to the end of the kept game.
struct JournalCounts {
    std::uint32_t frames = 0;
    std::uint32_t peeks = 0;
    std::uint32_t clockReads = 0;
    std::uint32_t windowChanges = 0;
};

struct Replay {
    std::uint16_t rulesVersion = 0;
    ReplayProgram program = ReplayProgram::hemorune;
    GameEnd end = GameEnd::died;
    std::string playerName;
    std::int64_t date = 0; // when the game ended, seconds since 1970 (UTC)
    ReplayStart start;
    std::uint32_t gameNumber = 0;     // the kept game's place among the run's games, from 1
    std::uint32_t gameStartFrame = 0; // the frames of the run before the kept game began
    ReplayResult result;
    JournalCounts counts;
    std::vector<std::uint8_t> journal; // the coded events (range coder)
};

struct ReplayRead {
    bool ok = false;
    std::string problem; // what is wrong, when not ok
    Replay replay;
};

// The file's bytes, CRC-32 last.
std::vector<std::uint8_t> encodeReplay(const Replay& replay);
// Never reads outside the bytes; refuses anything the writer would not have written.
ReplayRead decodeReplay(std::span<const std::uint8_t> bytes);
// The whole file, refused before reading when it is larger than replayFileLimit.
ReplayRead readReplayFile(const std::string& path);

const char* programName(ReplayProgram program);
const char* gameEndName(GameEnd end);
// "4:14": minutes and seconds.
std::string gameTimeText(std::uint32_t milliseconds);
