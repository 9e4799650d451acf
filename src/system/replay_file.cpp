/*
 * Writes a replay as bytes and reads it back. The layout is an eight-byte magic, the format
 * version, the header fields in little-endian order, the journal's size and bytes, and a CRC-32
 * over everything before it. Reading refuses a file as soon as it fails a check, in this order:
 * the size limit, the magic, the CRC, the version, truncation, the journal size, and then the
 * header's own ranges. Only after all of these pass is the journal copied and ok set.
 * readReplayFile loads a file under the same size limit and hands it to decodeReplay. The
 * remaining helpers turn header values into display text.
 */
#include "system/replay_file.h"

#include "system/crc32.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Eight ASCII bytes with no terminator, compared with memcmp.
constexpr std::array<char, 8> magic = {'H', 'E', 'M', 'O', 'R', 'P', 'L', 'Y'};

// Writes the lowest count bytes, lowest first: 0x0102 with count 2 gives 0x02, 0x01. Higher bytes
// are dropped.
void putBytes(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Every read checks the room left; a short file leaves `short` set and reads zeros.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
    bool tooShort = false;

    // position never passes size, so the subtraction cannot wrap. A failed read moves position to
    // the end, so every later read fails too and gives 0.
    std::uint64_t take(int count) {
        if (bytes.size() - position < static_cast<std::size_t>(count)) {
            tooShort = true;
            position = bytes.size();
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= static_cast<std::uint64_t>(bytes[position + i]) << (8 * i);
        }
        position += static_cast<std::size_t>(count);
        return value;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    // Reinterprets the bits, so 0xFFFFFFFF reads as -1.
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(take(8)); }
};

// Accepts printable ASCII up to the limit; an empty name passes. Whether char is signed or not,
// bytes of 0x80 and above fail one of the two bounds.
bool nameAllowed(const std::string& name) {
    if (name.size() > replayNameLimit) {
        return false;
    }
    for (const char c : name) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

ReplayRead refuse(std::string problem) {
    ReplayRead read;
    read.problem = std::move(problem);
    return read;
}

// The header's own promises; the re-run checks the rest.
std::string headerProblem(const Replay& replay) {
    // The first failing check names the problem; an empty string means every check passed.
    const JournalCounts& counts = replay.counts;
    if (replay.program != ReplayProgram::hemorune &&
        replay.program != ReplayProgram::hemoruneWide) {
        return "unknown program";
    }
    // Relies on the declared order of GameEnd, from died through unfinished.
    if (replay.end < GameEnd::died || replay.end > GameEnd::unfinished) {
        return "unknown end of game";
    }
    if (!nameAllowed(replay.playerName)) {
        return "player name not allowed";
    }
    if (replay.start.width == 0 || replay.start.height == 0 || replay.start.musicVolume > 100 ||
        replay.start.effectsVolume > 100) {
        return "start settings out of range";
    }
    if (counts.frames > replayFrameLimit || counts.peeks > replayPeekLimit ||
        counts.clockReads > replayClockLimit || counts.windowChanges > replayWindowChangeLimit) {
        return "more events than a replay may hold";
    }
    // The game's start frame and its frame count must both lie within the journal's frames.
    if (replay.gameNumber == 0 || replay.gameStartFrame > counts.frames ||
        replay.result.frames > counts.frames) {
        return "game figures do not fit the journal";
    }
    return "";
}

} // namespace

// The fixed fields take 86 bytes, so the 128 reserved bytes cover a name of up to 42 characters
// without a reallocation.
std::vector<std::uint8_t> encodeReplay(const Replay& replay) {
    std::vector<std::uint8_t> out;
    out.reserve(128 + replay.journal.size());
    for (const char c : magic) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    putBytes(out, replayFormatVersion, 2);
    putBytes(out, replay.rulesVersion, 2);
    putBytes(out, static_cast<std::uint8_t>(replay.program), 1);
    putBytes(out, static_cast<std::uint8_t>(replay.end), 1);
    // One byte holds the length, so only the low byte of the size is written.
    putBytes(out, replay.playerName.size(), 1);
    for (const char c : replay.playerName) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    putBytes(out, static_cast<std::uint64_t>(replay.date), 8);
    const ReplayStart& start = replay.start;
    putBytes(out, start.seed, 4);
    putBytes(out, start.fullScreen ? 1 : 0, 1);
    putBytes(out, start.width, 2);
    putBytes(out, start.height, 2);
    putBytes(out, start.musicVolume, 1);
    putBytes(out, start.effectsVolume, 1);
    putBytes(out, replay.gameNumber, 4);
    putBytes(out, replay.gameStartFrame, 4);
    const ReplayResult& result = replay.result;
    // Signed values go out as their 32-bit patterns; i32 in decodeReplay restores them.
    putBytes(out, static_cast<std::uint32_t>(result.score), 4);
    putBytes(out, static_cast<std::uint32_t>(result.level), 4);
    putBytes(out, result.frames, 4);
    putBytes(out, result.milliseconds, 4);
    putBytes(out, result.check, 4);
    const JournalCounts& counts = replay.counts;
    putBytes(out, counts.frames, 4);
    putBytes(out, counts.peeks, 4);
    putBytes(out, counts.clockReads, 4);
    putBytes(out, counts.windowChanges, 4);
    putBytes(out, replay.journal.size(), 4);
    out.insert(out.end(), replay.journal.begin(), replay.journal.end());
    // The CRC starts from 0 and covers every byte before it; decodeReplay recomputes it over all
    // but the last four bytes.
    putBytes(out, updateCrc32(0, out.data(), out.size()), 4);
    return out;
}

ReplayRead decodeReplay(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > replayFileLimit) {
        return refuse("larger than " + std::to_string(replayFileLimit) + " bytes");
    }
    // A file must hold at least the magic and the CRC.
    if (bytes.size() < magic.size() + 4 ||
        std::memcmp(bytes.data(), magic.data(), magic.size()) != 0) {
        return refuse("not a replay file");
    }
    const std::size_t checked = bytes.size() - 4;
    Cursor crcCursor{bytes.subspan(checked)};
    if (crcCursor.u32() != updateCrc32(0, bytes.data(), checked)) {
        return refuse("checksum does not match (truncated or corrupted)");
    }
    // The cursor starts after the magic and ends before the CRC, so field reads cannot run into
    // the checksum.
    Cursor in{bytes.first(checked), magic.size()};
    // Checked before any other field is read.
    const std::uint16_t format = in.u16();
    if (format != replayFormatVersion) {
        return refuse("format version " + std::to_string(format) + " is not known");
    }
    ReplayRead read;
    Replay& replay = read.replay;
    replay.rulesVersion = in.u16();
    replay.program = static_cast<ReplayProgram>(in.u8());
    replay.end = static_cast<GameEnd>(in.u8());
    const std::size_t nameLength = in.u8();
    // The name bytes are copied without take, so the room left is checked here before assign reads
    // them.
    if (nameLength > replayNameLimit || in.bytes.size() - in.position < nameLength) {
        return refuse("player name too long");
    }
    replay.playerName.assign(reinterpret_cast<const char*>(in.bytes.data() + in.position),
                             nameLength);
    in.position += nameLength;
    replay.date = in.i64();
    ReplayStart& start = replay.start;
    start.seed = in.u32();
    // Kept raw so that any value above 1 can be refused once truncation has been ruled out.
    const std::uint8_t fullScreen = in.u8();
    start.fullScreen = fullScreen == 1;
    start.width = in.u16();
    start.height = in.u16();
    start.musicVolume = in.u8();
    start.effectsVolume = in.u8();
    replay.gameNumber = in.u32();
    replay.gameStartFrame = in.u32();
    ReplayResult& result = replay.result;
    result.score = in.i32();
    result.level = in.i32();
    result.frames = in.u32();
    result.milliseconds = in.u32();
    result.check = in.u32();
    JournalCounts& counts = replay.counts;
    counts.frames = in.u32();
    counts.peeks = in.u32();
    counts.clockReads = in.u32();
    counts.windowChanges = in.u32();
    const std::uint32_t journalSize = in.u32();
    // Checked once after all the reads; any zeros read before it are thrown away with the result.
    if (in.tooShort) {
        return refuse("truncated header");
    }
    // The journal must fill exactly the rest of the file; trailing or missing bytes are refused.
    if (journalSize != in.bytes.size() - in.position) {
        return refuse("journal size does not match the file");
    }
    if (fullScreen > 1) {
        return refuse("start settings out of range");
    }
    const std::string problem = headerProblem(replay);
    if (!problem.empty()) {
        return refuse(problem);
    }
    // Copied only after every check has passed.
    replay.journal.assign(in.bytes.begin() + static_cast<std::ptrdiff_t>(in.position),
                          in.bytes.end());
    read.ok = true;
    return read;
}

// When file_size fails, the early refusal is skipped and the count kept during reading enforces
// the limit.
ReplayRead readReplayFile(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > replayFileLimit) {
        return refuse("larger than " + std::to_string(replayFileLimit) + " bytes");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return refuse("cannot be opened");
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> block{};
    bool failed = false;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        // Checked before appending, so a file of exactly replayFileLimit bytes is still accepted.
        if (bytes.size() + got > replayFileLimit) {
            std::fclose(file);
            return refuse("larger than " + std::to_string(replayFileLimit) + " bytes");
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        // A short read ends the loop, and ferror tells an error from the end of the file. A file
        // whose size is a multiple of 65536 takes one more read, which returns 0.
        if (got < block.size()) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        return refuse("cannot be read");
    }
    return decodeReplay(bytes);
}

// Any value other than hemoruneWide is named "hemorune".
const char* programName(ReplayProgram program) {
    return program == ReplayProgram::hemoruneWide ? "hemorune-wide" : "hemorune";
}

const char* gameEndName(GameEnd end) {
    switch (end) {
    case GameEnd::died:
        return "died";
    case GameEnd::f2:
        return "F2";
    case GameEnd::escape:
        return "Escape";
    case GameEnd::unfinished:
        return "unfinished";
    }
    // Reached only by a value outside the four enumerators.
    return "?";
}

// Gives minutes and seconds with the fraction of a second dropped: 125000 ms gives "2:05". Minutes
// are not capped, so 3700000 ms gives "61:40".
std::string gameTimeText(std::uint32_t milliseconds) {
    const std::uint32_t seconds = milliseconds / 1000;
    char text[32];
    // The longest output, 71582:47 for the largest uint32, fits easily in 32 bytes.
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}
