// The browser build's WAV reader, tested here on the desktop: it must read every sound of the game
// as freealut does, and refuse damaged files without reading outside them.
#include "media/wav_file.h"

#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which parseWav must then refuse.
std::vector<unsigned char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Any channel count other than 1 is taken as stereo, and any bit depth other than 8 as 16.
ALenum formatOf(const WavSamples& wav) {
    if (wav.channels == 1) {
        return wav.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    return wav.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// freealut's reader, the one the desktop build plays through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct AlutWav {
    ALenum format = 0;
    std::vector<unsigned char> samples;
    ALsizei frequency = 0;
};

// The path is const_cast because alutLoadWAVFile takes a non-const ALbyte pointer. The samples are
// copied out before alutUnloadWAV is handed the buffer, and a null buffer leaves them empty.
AlutWav readWithAlut(const std::string& path) {
    AlutWav wav;
    ALvoid* data = nullptr;
    ALsizei size = 0;
    ALboolean loop = AL_FALSE;
    alutLoadWAVFile(reinterpret_cast<ALbyte*>(const_cast<char*>(path.c_str())), &wav.format, &data,
                    &size, &wav.frequency, &loop);
    if (data != nullptr) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        wav.samples.assign(bytes, bytes + size);
    }
    alutUnloadWAV(wav.format, data, size, wav.frequency);
    return wav;
}
#pragma GCC diagnostic pop

TEST(WavFile, ReadsEverySoundOfTheGameAsFreealutDoes) {
    // The alut loading calls need alut initialised; no OpenAL context is needed for reading files.
    alutInitWithoutContext(nullptr, nullptr);
    int sounds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HEMORUNE_RUN_DIR)) {
        std::string extension = entry.path().extension().string();
        // The extension is lowercased so that ".WAV" files are compared as well.
        for (char& c : extension) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (extension != ".wav") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const AlutWav expected = readWithAlut(entry.path().string());
        // Asserted so a file freealut cannot read is not counted as a match against empty samples.
        ASSERT_FALSE(expected.samples.empty());
        WavSamples wav;
        std::string failure;
        ASSERT_TRUE(parseWav(fileBytes(entry.path()), wav, failure)) << failure;
        EXPECT_EQ(formatOf(wav), expected.format);
        EXPECT_EQ(static_cast<ALsizei>(wav.frequency), expected.frequency);
        EXPECT_EQ(wav.samples, expected.samples);
        sounds += 1;
    }
    alutExit();
    // More than 20 sounds must be found, so an empty or wrong run directory fails instead of
    // passing with no comparisons.
    EXPECT_GT(sounds, 20);
}

// A WAV file built chunk by chunk.
struct Chunk {
    std::string tag;
    std::vector<unsigned char> body;
    // 0xFFFFFFFF is the marker for "use the body's size", so a chunk cannot declare exactly that
    // value.
    std::uint32_t declaredSize = 0xFFFFFFFFu; // the body's size unless set
};

// Low byte first; 11025 in 4 bytes gives 0x11, 0x2B, 0, 0.
void putLittle(std::vector<unsigned char>& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// A 16-byte fmt body: format tag, channels, rate, bytes per second, block size and bits. For 1
// channel at 16 bits and 11025 Hz the block is 2 bytes and the byte rate is 22050; 24 bits gives a
// 3-byte block.
std::vector<unsigned char> formatBody(std::uint32_t format, int channels, std::uint32_t rate,
                                      int bits) {
    std::vector<unsigned char> body;
    putLittle(body, format, 2);
    putLittle(body, static_cast<std::uint32_t>(channels), 2);
    putLittle(body, rate, 4);
    putLittle(body, rate * static_cast<std::uint32_t>(channels * bits / 8), 4);
    putLittle(body, static_cast<std::uint32_t>(channels * bits / 8), 2);
    putLittle(body, static_cast<std::uint32_t>(bits), 2);
    return body;
}

std::vector<unsigned char> riff(const std::vector<Chunk>& chunks) {
    // The RIFF size is left as zero and patched once every chunk is in.
    std::vector<unsigned char> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& chunk : chunks) {
        out.insert(out.end(), chunk.tag.begin(), chunk.tag.end());
        putLittle(out,
                  chunk.declaredSize == 0xFFFFFFFFu ? static_cast<std::uint32_t>(chunk.body.size())
                                                    : chunk.declaredSize,
                  4);
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
        // An odd body gets a pad byte that its declared size does not count, as the parser must
        // skip it.
        if (chunk.body.size() % 2 == 1) {
            out.push_back(0);
        }
    }
    // The RIFF size counts everything after its own 8-byte header, the WAVE tag included.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

// Four little-endian 16-bit mono frames, 1 to 4, or eight frames where the format says 8 bits.
const std::vector<unsigned char> fourFrames = {1, 0, 2, 0, 3, 0, 4, 0};

TEST(WavFile, SkipsOtherChunksWithTheirPaddingAndKeepsWholeFramesOnly) {
    WavSamples wav;
    std::string failure;
    std::vector<unsigned char> oddFrames = fourFrames;
    oddFrames.push_back(9); // half a 16-bit frame
    // The 3-byte LIST body is padded to 4, and the 9 data bytes must come back as 8: the trailing
    // half frame is dropped.
    ASSERT_TRUE(parseWav(riff({{"fmt ", formatBody(1, 1, 11025, 16)},
                               {"LIST", {'a', 'b', 'c'}},
                               {"data", oddFrames}}),
                         wav, failure))
        << failure;
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.frequency, 11025u);
    EXPECT_EQ(wav.samples, fourFrames);
}

TEST(WavFile, RefusesWhatItCannotPlayWithoutReadingPastTheBytes) {
    struct Case {
        const char* label;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> truncated =
        riff({{"fmt ", formatBody(1, 1, 8000, 8)}, {"data", fourFrames}});
    // Removing 3 bytes leaves 5 of the data chunk's declared 8 in the file.
    truncated.resize(truncated.size() - 3);
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '!', '!', '!'}},
        {"no data chunk", riff({{"fmt ", formatBody(1, 2, 8000, 16)}})},
        {"data before the format",
         riff({{"data", fourFrames}, {"fmt ", formatBody(1, 1, 8000, 8)}})},
        {"not PCM", riff({{"fmt ", formatBody(3, 1, 8000, 32)}, {"data", fourFrames}})},
        {"24 bits", riff({{"fmt ", formatBody(1, 1, 8000, 24)}, {"data", fourFrames}})},
        {"three channels", riff({{"fmt ", formatBody(1, 3, 8000, 16)}, {"data", fourFrames}})},
        {"a rate past an int",
         riff({{"fmt ", formatBody(1, 1, 0x80000000u, 8)}, {"data", fourFrames}})},
        {"short format", riff({{"fmt ", {1, 0, 1, 0}}, {"data", fourFrames}})},
        {"a chunk past the end", truncated},
        {"a huge declared size",
         riff({{"fmt ", formatBody(1, 1, 8000, 8)}, {"data", fourFrames, 0xFFFFFFF0u}})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        WavSamples wav;
        std::string failure;
        // A copy of exactly the file's size, so that a read past it shows under the sanitizers.
        const std::vector<unsigned char> exact(test.bytes);
        EXPECT_FALSE(parseWav(exact, wav, failure));
        EXPECT_FALSE(failure.empty());
        // A refusal must give a reason and leave no samples, even partly read ones.
        EXPECT_TRUE(wav.samples.empty());
    }
}

} // namespace
