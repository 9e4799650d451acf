/*
 * Builds the decoder benchmark's inputs, PNG files (the PngSuite, the run directory's pictures,
 * two generated pictures) and bare zlib streams, and checks each one before it is kept. addPngFile
 * decodes a file with libpng and with our decoder and compares the pixels. It then hands the
 * file's joined IDAT data to addStream, which inflates it with zlib and compares our inflate and
 * libdeflate against that output. A mismatch is recorded through noteProblem in the input's
 * problem text, but the data and sizes are still added.
 */
#include "bench_inputs.h"

#include "media/inflate.h"
#include "media/png.h"
#include "png_oracle.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// Reads a chunk length; the caller must make sure four bytes follow.
std::uint32_t readBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The data of all IDAT chunks of a well-formed PNG file, joined: the zlib stream both decoders
// decompress.
Bytes joinIdat(const Bytes& file) {
    Bytes stream;
    // Starts past the 8-byte PNG signature.
    std::size_t pos = 8;
    // Each chunk takes 4 length bytes, 4 type bytes, its data and a 4-byte CRC, so 12 bytes plus
    // its length; IHDR (length 13) at 8 puts the next chunk at 33.
    while (pos + 12 <= file.size()) {
        const std::size_t length = readBigEndian32(file.data() + pos);
        // A chunk claiming more bytes than remain ends the walk, keeping the IDAT data joined so
        // far.
        if (pos + 12 + length > file.size()) {
            break;
        }
        if (std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0) {
            // The data begins after the length and type; the CRC is not checked.
            const auto start = file.begin() + static_cast<std::ptrdiff_t>(pos + 8);
            stream.insert(stream.end(), start, start + static_cast<std::ptrdiff_t>(length));
        }
        pos += 12 + length;
    }
    return stream;
}

// zlib's whole output for a stream, or false when zlib refuses it.
bool inflateWithZlib(const Bytes& compressed, Bytes& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    out.clear();
    // Output comes in 64 KiB pieces from a stack buffer, each piece appended as it fills.
    unsigned char chunk[1 << 16];
    int result = Z_OK;
    // Z_OK means more to do; Z_STREAM_END ends with success, and any error or a stalled stream
    // ends with false.
    while (result == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

void noteProblem(BenchInput& input, const std::string& what) {
    // Only the first problem is kept, so the report names the earliest mismatch.
    if (input.problem.empty()) {
        input.problem = what;
    }
}

// Adds a stream after checking that our inflate and libdeflate give exactly zlib's output.
void addStream(BenchInput& input, Bytes compressed, const std::string& label) {
    Bytes expected;
    if (!inflateWithZlib(compressed, expected)) {
        noteProblem(input, label + ": zlib refuses the stream");
        return;
    }
    // The buffer is exactly zlib's size, so a decoder wanting more room must fail or stop; the
    // produced count is compared as well.
    Bytes ours(expected.size());
    std::size_t produced = 0;
    if (inflateZlibInto(ours.data(), ours.size(), compressed.data(), compressed.size(), produced) !=
            0 ||
        produced != expected.size() || ours != expected) {
        noteProblem(input, label + ": our inflate differs from zlib");
    }
    Bytes theirs(expected.size());
    std::size_t theirSize = 0;
    if (libdeflate_zlib_decompress(sharedLibdeflateDecompressor(), compressed.data(),
                                   compressed.size(), theirs.data(), theirs.size(),
                                   &theirSize) != LIBDEFLATE_SUCCESS ||
        theirSize != expected.size() || theirs != expected) {
        noteProblem(input, label + ": libdeflate differs from zlib");
    }
    // Sizes and stream are added even after a mismatch; the problem text is what marks the input
    // unfit to time.
    input.inflatedBytes += expected.size();
    input.streams.push_back(ZlibStream{std::move(compressed), expected.size()});
}

// Adds a file libpng decodes, after checking that our decoder gives exactly libpng's pixels.
// Returns false, adding nothing, for a file libpng refuses.
bool addPngFile(BenchInput& input, Bytes file, const std::string& label) {
    OraclePicture expected;
    // A file libpng refuses returns before anything is counted or stored.
    if (!decodeWithLibpng(file, expected)) {
        return false;
    }
    Bytes ours;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Only the RGBA bytes are compared, not the width and height.
    if (pngToRgba(ours, width, height, file.data(), file.size()) != 0 || ours != expected.rgba) {
        noteProblem(input, label + ": our decoder differs from libpng");
    }
    // The stream check runs after the pixel check, so a pixel mismatch is the one reported when
    // both fail.
    addStream(input, joinIdat(file), label);
    input.rgbaBytes += expected.rgba.size();
    input.pngFiles.push_back(std::move(file));
    return true;
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

Bytes compressedAtLevel6(const Bytes& data) {
    // compressBound is zlib's worst case for this size, so the buffer always has room; it is then
    // cut to the size written.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), 6);
    out.resize(size);
    return out;
}

} // namespace

BenchInput pngSuiteInput() {
    BenchInput input{"PngSuite", {}, {}, 0, 0, {}};
    for (const std::string& path : pngSuiteFiles()) {
        // Files libpng refuses are skipped without a problem here, unlike in runDirectoryInput.
        addPngFile(input, readFileBytes(path), fileName(path));
    }
    if (input.pngFiles.empty()) {
        noteProblem(input, "no PngSuite in " + pngSuiteDirectory());
    }
    return input;
}

std::vector<BenchInput> pngSuiteFileInputs() {
    std::vector<BenchInput> inputs;
    for (const std::string& path : pngSuiteFiles()) {
        // One input per file; a refused file gives no input at all.
        BenchInput input{"PngSuite/" + fileName(path), {}, {}, 0, 0, {}};
        if (addPngFile(input, readFileBytes(path), fileName(path))) {
            inputs.push_back(std::move(input));
        }
    }
    return inputs;
}

BenchInput runDirectoryInput(const std::string& directory) {
    BenchInput input{"RunDirectory", {}, {}, 0, 0, {}};
    std::vector<std::string> paths;
    // The error_code form leaves a missing directory with no entries instead of throwing, and the
    // empty check below then reports it.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            paths.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified, so sorting keeps the files in the same order on every run.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (!addPngFile(input, readFileBytes(path), path)) {
            noteProblem(input, path + ": libpng refuses it");
        }
    }
    if (paths.empty()) {
        noteProblem(input, "no pictures in " + directory + " (build the run-data target)");
    }
    return input;
}

BenchInput photoInput() {
    // PNG colour type 6 at 8 bits, that is RGBA.
    OracleImage image{1024, 1024, 8, 6, false, {}, {}, {}};
    // Fixed seeds here and below make every run build the same data.
    std::mt19937 random(3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // shade lies in 0..1 and grain in -4..4, so red spans about 0..204; alpha falls from
            // 255 at the centre to about 74 at a corner (distance 724, divided by 4).
            const double shade = 0.5 + 0.5 * std::sin(x * 0.013) * std::cos(y * 0.021);
            const int grain = static_cast<int>(random() % 9) - 4;
            image.rows.push_back(static_cast<unsigned char>(
                std::clamp(static_cast<int>(200 * shade) + grain, 0, 255)));
            image.rows.push_back(static_cast<unsigned char>((x + y) / 8 + grain + 4));
            image.rows.push_back(static_cast<unsigned char>(255 - y / 4));
            image.rows.push_back(static_cast<unsigned char>(std::clamp(
                static_cast<int>(255 - std::hypot(x - 512.0, y - 512.0) / 4) + grain, 0, 255)));
        }
    }
    BenchInput input{"Photo1024", {}, {}, 0, 0, {}};
    addPngFile(input, encodeWithLibpng(image), "photo");
    return input;
}

BenchInput spriteSheetInput() {
    constexpr int side = 1024;
    constexpr int cell = 64;
    // The zero-filled rows are the transparent background.
    OracleImage image{side, side, 8, 6, false, Bytes(std::size_t{side} * side * 4, 0), {}, {}};
    // A 16 by 16 grid of 64-pixel cells, 256 sprites.
    for (int sprite = 0; sprite < (side / cell) * (side / cell); ++sprite) {
        const int centreX = cell / 2 + cell * (sprite % (side / cell));
        const int centreY = cell / 2 + cell * (sprite / (side / cell));
        // Radius 10 to 30 around a centre 32 pixels into the cell keeps every disc inside its cell
        // and the image.
        const int radius = 10 + sprite % 21;
        for (int y = centreY - radius; y <= centreY + radius; ++y) {
            for (int x = centreX - radius; x <= centreX + radius; ++x) {
                const int distance2 = (x - centreX) * (x - centreX) + (y - centreY) * (y - centreY);
                if (distance2 > radius * radius) {
                    continue;
                }
                unsigned char* pixel = &image.rows[(static_cast<std::size_t>(y) * side + x) * 4];
                // The rim is the outer band about 3 pixels wide: for radius 10, squared distances
                // above 49.
                const bool rim = distance2 > (radius - 3) * (radius - 3);
                pixel[0] = static_cast<unsigned char>(rim ? 20 : 40 * (sprite % 6));
                pixel[1] = static_cast<unsigned char>(rim ? 10 : 200 - sprite % 150);
                pixel[2] = static_cast<unsigned char>(rim ? 30 : (sprite * 7) % 256);
                pixel[3] = static_cast<unsigned char>(rim ? 160 : 255);
            }
        }
    }
    BenchInput input{"Sprites1024", {}, {}, 0, 0, {}};
    addPngFile(input, encodeWithLibpng(image), "sprite sheet");
    return input;
}

libdeflate_decompressor* sharedLibdeflateDecompressor() {
    // Made on the first call and kept until the process ends.
    static libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    return decompressor;
}

BenchInput textStreamInput() {
    std::mt19937 random(1);
    const std::vector<std::string> words = {"virus ",   "vessel ", "white ", "cell ",  "bubble ",
                                            "syringe ", "oil ",    "score ", "level ", "blood "};
    Bytes data;
    // 4u << 20 is 4 MiB; whole words are appended past it, then the last one is cut.
    while (data.size() < (4u << 20)) {
        const std::string& word = words[random() % words.size()];
        data.insert(data.end(), word.begin(), word.end());
    }
    data.resize(4u << 20);
    BenchInput input{"Text4M", {}, {}, 0, 0, {}};
    addStream(input, compressedAtLevel6(data), "text");
    return input;
}

BenchInput noisyStreamInput() {
    std::mt19937 random(2);
    Bytes data(4u << 20);
    for (unsigned char& byte : data) {
        // Only 16 different byte values with no structure, so level 6 finds few matches.
        byte = static_cast<unsigned char>(random() % 16);
    }
    BenchInput input{"Noisy4M", {}, {}, 0, 0, {}};
    addStream(input, compressedAtLevel6(data), "noisy");
    return input;
}

BenchInput sparseStreamInput() {
    std::mt19937 random(4);
    Bytes data(4u << 20);
    for (unsigned char& byte : data) {
        // About one byte in 16 gets a random value and the rest stay zero, giving long runs of
        // zeros.
        byte = random() % 16 == 0 ? static_cast<unsigned char>(random()) : 0;
    }
    BenchInput input{"Sparse4M", {}, {}, 0, 0, {}};
    addStream(input, compressedAtLevel6(data), "sparse");
    return input;
}
