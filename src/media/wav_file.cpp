/*
 * Reads a RIFF WAVE file held in memory into a WavSamples of format and sample bytes. parseWav
 * walks the chunks from byte 12; a "fmt " chunk goes to takeFormat, which fills the format fields
 * and checks them, and the first "data" chunk after it is copied out as whole frames and ends the
 * walk. Every failure leaves its reason in failure and returns false.
 */
#include "media/wav_file.h"

#include <cstddef>

namespace {

// Builds the value from the last byte down, so the bytes 0x44 0xAC read as 0xAC44, which is 44100.
// The caller must make sure that size bytes lie at at.
std::uint32_t readLittle(std::span<const unsigned char> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The callers check that four bytes are there: the file is at least 12 bytes long for offsets 0
// and 8, and the loop needs 8 bytes for each chunk header.
bool sameTag(std::span<const unsigned char> bytes, std::size_t at, const char* tag) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (bytes[at + i] != static_cast<unsigned char>(tag[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::uint32_t formatPcm = 1;
constexpr std::uint32_t formatExtensible = 0xFFFE;

bool takeFormat(std::span<const unsigned char> chunk, WavSamples& wav, std::string& failure) {
    if (chunk.size() < 16) {
        failure = "the format chunk is too short";
        return false;
    }
    std::uint32_t format = readLittle(chunk, 0, 2);
    // The extensible header names its real format in the first two bytes of its sub-format.
    if (format == formatExtensible && chunk.size() >= 26) {
        // The sub-format sits at offset 24, so a shorter extensible chunk keeps 0xFFFE and fails
        // as not PCM.
        format = readLittle(chunk, 24, 2);
    }
    // These fields are read before the PCM test, so wav holds them even when the test fails.
    wav.channels = static_cast<int>(readLittle(chunk, 2, 2));
    wav.frequency = readLittle(chunk, 4, 4);
    wav.bitsPerSample = static_cast<int>(readLittle(chunk, 14, 2));
    if (format != formatPcm) {
        failure = "not PCM";
        return false;
    }
    // OpenAL takes the rate and the size as ints: a rate past one would turn negative there.
    if ((wav.channels != 1 && wav.channels != 2) ||
        (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) || wav.frequency == 0 ||
        wav.frequency > INT32_MAX) {
        failure = "PCM of an unsupported shape";
        return false;
    }
    return true;
}

} // namespace

bool parseWav(std::span<const unsigned char> bytes, WavSamples& wav, std::string& failure) {
    wav = WavSamples{};
    if (bytes.size() < 12 || !sameTag(bytes, 0, "RIFF") || !sameTag(bytes, 8, "WAVE")) {
        failure = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = readLittle(bytes, at + 4, 4);
        const std::size_t bodyAt = at + 8;
        // Comparing with the bytes that remain, rather than adding bodyAt and size, cannot
        // overflow.
        if (size > bytes.size() - bodyAt) {
            failure = "a chunk runs past the end of the file";
            return false;
        }
        const std::span<const unsigned char> body = bytes.subspan(bodyAt, size);
        if (sameTag(bytes, at, "fmt ")) {
            if (!takeFormat(body, wav, failure)) {
                return false;
            }
            haveFormat = true;
        } else if (sameTag(bytes, at, "data")) {
            if (!haveFormat) {
                failure = "the data comes before the format";
                return false;
            }
            // Never 0, since the format was checked. For stereo 16-bit a frame is 4 bytes, so a
            // body of 10 bytes keeps 8.
            const std::size_t frame = static_cast<std::size_t>(wav.channels) *
                                      static_cast<std::size_t>(wav.bitsPerSample / 8);
            const std::size_t whole = body.size() - body.size() % frame;
            if (whole > INT32_MAX) {
                failure = "more samples than OpenAL takes";
                return false;
            }
            wav.samples.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(whole));
            return true;
        }
        // Chunks are padded to an even length.
        at = bodyAt + size + (size & 1u);
        // The pad byte of a last chunk of odd length may be missing, which puts at one past the
        // end. Without this break the loop's unsigned subtraction would wrap.
        if (at > bytes.size()) {
            break;
        }
    }
    failure = "no data chunk";
    return false;
}
