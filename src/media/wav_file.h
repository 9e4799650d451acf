// WAV files read by the game's own reader: the browser build's, where freealut is not built. PCM
// of 8 or 16 bits, mono or stereo, as the game's sounds are; the samples stay as the file holds
// them (8-bit unsigned, 16-bit signed little-endian), which is what OpenAL takes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct WavSamples {
    int channels = 0;
    int bitsPerSample = 0;
    std::uint32_t frequency = 0;
    std::vector<unsigned char> samples; // whole frames only
};

// Reads a RIFF WAVE file's format and data chunks. False, with the reason, for anything else: a
// file that is not RIFF WAVE, a format other than PCM of 8 or 16 bits with one or two channels, a
// chunk running past the end of the file, no data chunk, a rate or a sample size past what
// OpenAL's ints hold. Never reads outside the bytes.
bool parseWav(std::span<const unsigned char> bytes, WavSamples& wav, std::string& failure);
