// The PNG decoder against libpng (an oracle only) on the PngSuite, and hand-made files for every
// error code and the corner cases of the format.
#include "media/picture_file.h"
#include "media/png.h"
#include "png_oracle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Holds everything one call of pngToRgba reports: the return code, the RGBA output and the size it
// wrote, so a test can check all three together.
struct Decoded {
    unsigned error = 0;
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Decoded decode(const Bytes& file) {
    Decoded result;
    // The error cases expect 0 here whenever the header was not read, so the sentinel exposes any
    // path that returns without writing the size at all.
    result.width = result.height = 0xDEADBEEF; // must be overwritten in every case
    result.error = pngToRgba(result.rgba, result.width, result.height, file.data(), file.size());
    return result;
}

// Writes the most significant byte first, which is how PNG stores chunk lengths, image sizes and
// CRCs; 13 appends 0, 0, 0, 13.
void appendBigEndian32(Bytes& bytes, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// One chunk with its length and a correct CRC.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes bytes;
    appendBigEndian32(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), type.begin(), type.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so it starts 4 bytes in and runs
    // over data.size() + 4 bytes; crc32(0, nullptr, 0) supplies zlib's starting value.
    const uLong crc =
        crc32(crc32(0, nullptr, 0), bytes.data() + 4, static_cast<uInt>(data.size() + 4));
    appendBigEndian32(bytes, static_cast<std::uint32_t>(crc));
    return bytes;
}

// The defaults describe the 2 x 2, 8-bit RGB image that rgbScanlines fills; tests brace-initialise
// fields in declaration order, so {2, 2, 8, 3} is a paletted header, and setting interlace means
// writing out every field before it.
struct Header {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    unsigned bitDepth = 8;
    unsigned colorType = 2;
    unsigned compression = 0;
    unsigned filter = 0;
    unsigned interlace = 0;
};

// Builds the 13 data bytes of IHDR: width and height as 4 bytes each, then the five one-byte
// fields, each cut to its low byte by the cast.
Bytes ihdr(const Header& header) {
    Bytes data;
    appendBigEndian32(data, header.width);
    appendBigEndian32(data, header.height);
    for (const unsigned field :
         {header.bitDepth, header.colorType, header.compression, header.filter, header.interlace}) {
        data.push_back(static_cast<unsigned char>(field));
    }
    return chunk("IHDR", data);
}

Bytes zlibOf(const Bytes& raw) {
    // compressBound gives the worst-case output size; compress2 lowers `size` to the bytes it
    // really wrote, and the resize trims the vector to that; EXPECT rather than ASSERT because
    // gtest's ASSERT can only be used in functions that return void.
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

Bytes idat(const Bytes& scanlines) {
    return chunk("IDAT", zlibOf(scanlines));
}

Bytes iend() {
    return chunk("IEND", {});
}

Bytes pngFile(const std::vector<Bytes>& chunks) {
    // The eight-byte PNG signature, followed by the chunks exactly in the order given.
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Bytes& piece : chunks) {
        file.insert(file.end(), piece.begin(), piece.end());
    }
    return file;
}

// A 2 x 2 RGB image: red, green / blue, white; the second row filtered with "up".
const Bytes rgbScanlines = {0, 255, 0, 0, 0, 255, 0, 2, 1, 0, 255, 255, 0, 255};
// Decoding rgbScanlines: row 0 is unfiltered, giving red and green; row 1 adds each byte to the
// one above, so 255 + 1 wraps to 0, 0 + 0 = 0 and 0 + 255 = 255 give blue, and the other three
// sums give white; every pixel gets alpha 255.
const Bytes rgbPixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

Bytes goodRgbFile() {
    return pngFile({ihdr(Header{}), idat(rgbScanlines), iend()});
}

// Side chunks go between IHDR and IDAT in the order given, which lets a test put tRNS before or
// after PLTE.
Bytes withHeader(const Header& header, const Bytes& scanlines,
                 const std::vector<Bytes>& side = {}) {
    std::vector<Bytes> chunks = {ihdr(header)};
    chunks.insert(chunks.end(), side.begin(), side.end());
    chunks.push_back(idat(scanlines));
    chunks.push_back(iend());
    return pngFile(chunks);
}

// Entry i is (i, 10, 20), so the red channel of a decoded pixel shows which index it came from;
// palette(257) gives 771 bytes of data, and its last index wraps to 0 in the cast.
Bytes palette(unsigned entries) {
    Bytes data;
    for (unsigned i = 0; i < entries; ++i) {
        data.insert(data.end(), {static_cast<unsigned char>(i), 10, 20});
    }
    return chunk("PLTE", data);
}

Bytes cut(Bytes file, std::size_t bytesRemoved) {
    // Drops bytes from the end only; callers pass fewer bytes than the file holds.
    file.resize(file.size() - bytesRemoved);
    return file;
}

// --- PngSuite against libpng ----------------------------------------------------------------

bool isCorruptSuiteFile(const std::string& name) {
    // In the PngSuite, names beginning with 'x' are the deliberately broken files.
    return name[0] == 'x';
}

// Corrupt only in a CRC, which this decoder never reads.
bool hasOnlyCrcDamage(const std::string& name) {
    return name == "xcsn0g01.png" || name == "xhdn0g08.png";
}

// Compares every good suite file, plus the two whose only damage is a CRC, against libpng; those
// two are flagged to the oracle through its third argument.
TEST(PngSuite, EveryGoodFileDecodesExactlyAsLibpngDoes) {
    const std::vector<std::string> files = pngSuiteFiles();
    ASSERT_FALSE(files.empty()) << "no PngSuite in " << pngSuiteDirectory();
    unsigned compared = 0;
    for (const std::string& path : files) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (isCorruptSuiteFile(name) && !hasOnlyCrcDamage(name)) {
            continue;
        }
        const Bytes file = readFileBytes(path);
        OraclePicture expected;
        ASSERT_TRUE(decodeWithLibpng(file, expected, hasOnlyCrcDamage(name))) << name;
        const Decoded ours = decode(file);
        ASSERT_EQ(ours.error, 0u) << name << ": " << decodeErrorText(ours.error);
        EXPECT_EQ(ours.width, expected.width) << name;
        EXPECT_EQ(ours.height, expected.height) << name;
        // EXPECT_TRUE on == keeps gtest from printing both whole pixel vectors when they differ.
        EXPECT_TRUE(ours.rgba == expected.rgba) << name;
        ++compared;
    }
    // Requiring more than 100 comparisons makes a partial or misplaced suite directory fail
    // instead of passing on a handful of files.
    EXPECT_GT(compared, 100u);
}

TEST(PngSuite, CorruptFilesAreRefused) {
    unsigned refused = 0;
    for (const std::string& path : pngSuiteFiles()) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (!isCorruptSuiteFile(name) || hasOnlyCrcDamage(name)) {
            continue;
        }
        const Bytes file = readFileBytes(path);
        OraclePicture ignored;
        // Both libpng and this decoder must reject each broken file, so the set of files counts as
        // corrupt for both.
        EXPECT_FALSE(decodeWithLibpng(file, ignored)) << name;
        EXPECT_NE(decode(file).error, 0u) << name;
        ++refused;
    }
    // A floor on the count, so that a missing suite cannot pass with nothing refused.
    EXPECT_GE(refused, 12u);
}

TEST(PngSuite, EveryPrefixOfAFileIsRefusedWithoutReadingPastIt) {
    // The IEND chunk's CRC is never read: a cut is an error only when it leaves fewer than 9 of
    // IEND's 12 bytes.
    for (const char* name : {"basn0g01.png", "basi6a16.png", "s03i3p01.png", "oi9n2c16.png"}) {
        // Four files chosen for variety: grey 1-bit, interlaced 16-bit grey with alpha, interlaced
        // palette, and one with its IDAT split into many chunks.
        const Bytes file = readFileBytes(pngSuiteDirectory() + "/" + name);
        ASSERT_GT(file.size(), 12u) << name;
        for (std::size_t size = 0; size <= file.size(); ++size) {
            // Exactly `size` bytes on the heap, so the sanitizer build sees any read beyond.
            const Bytes prefix(file.begin(), file.begin() + static_cast<long>(size));
            const Decoded result = decode(prefix);
            // At most 3 bytes cut means only IEND's CRC was shortened; for a 100-byte file, sizes
            // 97 to 100 must decode and every size from 0 to 96 must fail.
            if (size + 3 >= file.size()) {
                ASSERT_EQ(result.error, 0u) << name << " cut at " << size;
            } else {
                ASSERT_NE(result.error, 0u) << name << " cut at " << size;
            }
        }
    }
}

// --- Error codes ----------------------------------------------------------------------------

struct ErrorCase {
    // `name` only labels failures; `error` is the exact code pngToRgba must return, and width and
    // height are the size it must report.
    const char* name;
    Bytes file;
    unsigned error;
    std::uint32_t width; // what the decoder reports, 0 when the header was not read
    std::uint32_t height;
};

// Overwrites a 4-byte big-endian chunk length in place and leaves the CRC alone, which is enough
// because the decoder does not check CRCs.
Bytes withChunkLength(Bytes file, std::size_t position, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        file[position + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    }
    return file;
}

std::vector<ErrorCase> errorCases() {
    const Bytes good = goodRgbFile();
    const Header rgb;
    std::vector<ErrorCase> cases;
    // Zero bytes gives 48, the same code the null-pointer test expects.
    cases.push_back({"empty", {}, 48, 0, 0});
    // 20 bytes cover the signature, IHDR's length and type, and only its width; 28 bytes stop one
    // byte before the end of IHDR's 13 data bytes (8 + 8 + 13 = 29), and both cuts expect 27.
    cases.push_back({"20 bytes", Bytes(good.begin(), good.begin() + 20), 27, 0, 0});
    cases.push_back({"28 bytes", Bytes(good.begin(), good.begin() + 28), 27, 0, 0});
    {
        Bytes file = good;
        // Changes a signature byte, so the file fails before any chunk is looked at.
        file[1] = 'p';
        cases.push_back({"signature", file, 28, 0, 0});
    }
    {
        Bytes file = good;
        // Byte 15 is the last letter of the first chunk type (bytes 12 to 15), turning IHDR into
        // IHDX.
        file[15] = 'X';
        cases.push_back({"first chunk not IHDR", file, 29, 0, 0});
    }
    // Cutting 12 bytes removes IEND entirely; cutting 4 removes only its CRC; both expect 30 with
    // the 2 x 2 header already read.
    cases.push_back({"no IEND", cut(good, 12), 30, 2, 2});
    cases.push_back({"IEND without its CRC", cut(good, 4), 30, 2, 2});
    // None of these is one of the colour types 0, 2, 3, 4 or 6.
    for (const unsigned type : {1u, 5u, 7u, 255u}) {
        cases.push_back({"colour type", withHeader({2, 2, 8, type}, rgbScanlines), 31, 2, 2});
    }
    cases.push_back({"compression method", withHeader({2, 2, 8, 2, 1}, rgbScanlines), 32, 2, 2});
    cases.push_back({"filter method", withHeader({2, 2, 8, 2, 0, 1}, rgbScanlines), 33, 2, 2});
    // Interlace method 1 is Adam7, so 2 is the smallest method that is not allowed.
    cases.push_back(
        {"interlace method", withHeader({2, 2, 8, 2, 0, 0, 2}, rgbScanlines), 34, 2, 2});
    {
        Bytes file = good;
        // IDAT starts at byte 33: 8 signature bytes plus the 25-byte IHDR chunk (4 length + 4 type
        // + 13 data + 4 CRC).
        const std::size_t idatPosition = 33;
        // A length equal to the whole file size cannot fit in the bytes that remain after that
        // offset.
        cases.push_back(
            {"IDAT length past the end",
             withChunkLength(file, idatPosition, static_cast<std::uint32_t>(file.size())), 35, 2,
             2});
    }
    {
        // A last chunk whose length test passes but whose data would end 2 bytes past the file.
        Bytes file = pngFile({ihdr(rgb), idat(rgbScanlines)});
        // The chunk claims 10 data bytes, but only 8 follow its type, and there is neither a CRC
        // nor an IEND after them.
        appendBigEndian32(file, 10);
        file.insert(file.end(), {'t', 'E', 'X', 't', 1, 2, 3, 4, 5, 6, 7, 8});
        cases.push_back({"chunk data past the end", file, 35, 2, 2});
    }
    {
        Bytes scanlines = rgbScanlines;
        // Byte 7 is the filter byte of the second scanline (1 filter byte plus 6 data bytes come
        // first); 5 is just past the five filter types 0 to 4.
        scanlines[7] = 5;
        cases.push_back({"filter type 5", withHeader(rgb, scanlines), 36, 2, 2});
    }
    // Each header pairs a colour type with a depth it does not allow: 3 and 32 for grey, 4 for
    // RGB, 16 for palette, 1 for grey with alpha, 2 and 0 for RGBA.
    const std::vector<Header> badDepths = {{2, 2, 3, 0}, {2, 2, 32, 0}, {2, 2, 4, 2}, {2, 2, 16, 3},
                                           {2, 2, 1, 4}, {2, 2, 2, 6},  {2, 2, 0, 6}};
    for (const Header& header : badDepths) {
        cases.push_back({"bit depth", withHeader(header, rgbScanlines), 37, 2, 2});
    }
    const Header paletted{2, 2, 8, 3};
    // Two rows of 8-bit indices, each a filter byte 0 followed by indices 0 and 1.
    const Bytes indexScanlines = {0, 0, 1, 0, 1, 0};
    cases.push_back(
        {"palette of 257", withHeader(paletted, indexScanlines, {palette(257)}), 38, 2, 2});
    // Three alpha values for a 2-entry palette and a tRNS that comes before PLTE both expect 39.
    cases.push_back({"tRNS longer than the palette",
                     withHeader(paletted, indexScanlines, {palette(2), chunk("tRNS", {1, 2, 3})}),
                     39, 2, 2});
    cases.push_back({"tRNS before PLTE",
                     withHeader(paletted, indexScanlines, {chunk("tRNS", {1}), palette(2)}), 39, 2,
                     2});
    // Grey images need a 2-byte key and RGB images a 6-byte one (40 and 41 otherwise); colour
    // types that already carry alpha take no tRNS at all (42).
    cases.push_back({"grey tRNS of 4 bytes",
                     withHeader({2, 2, 8, 0}, {0, 1, 2, 0, 3, 4}, {chunk("tRNS", {0, 1, 0, 2})}),
                     40, 2, 2});
    cases.push_back(
        {"RGB tRNS of 2 bytes", withHeader(rgb, rgbScanlines, {chunk("tRNS", {0, 1})}), 41, 2, 2});
    cases.push_back(
        {"tRNS with grey and alpha",
         withHeader({2, 2, 8, 4}, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}, {chunk("tRNS", {0, 1})}), 42, 2,
         2});
    // Built 1 x 1, so the reported size here is 1 x 1.
    cases.push_back({"tRNS with RGBA",
                     withHeader({1, 1, 8, 6}, {0, 1, 2, 3, 4}, {chunk("tRNS", {0, 1})}), 42, 1, 1});
    // Index 2 points outside a 2-entry palette at 8 bits and expects 46; the 1-bit and no-palette
    // cases below expect 47.
    cases.push_back({"8-bit index outside the palette",
                     withHeader(paletted, {0, 0, 1, 0, 2, 0}, {palette(2)}), 46, 2, 2});
    // At 1 bit, 0x40 gives row 0 the indices 0 and 1, and a 1-entry palette has no index 1.
    cases.push_back({"1-bit index outside the palette",
                     withHeader({2, 2, 1, 3}, {0, 0x40, 0, 0x00}, {palette(1)}), 47, 2, 2});
    cases.push_back(
        {"palette image without PLTE", withHeader({2, 2, 4, 3}, {0, 0, 0, 0}), 47, 2, 2});
    // A length with the top bit set gets its own code, 63, rather than the 35 of a length that
    // runs past the end.
    cases.push_back(
        {"chunk length with the top bit", withChunkLength(good, 33, 0x80000001u), 63, 2, 2});
    // An uppercase first letter marks a chunk as critical; an unknown critical chunk and a
    // repeated IHDR both expect 69.
    cases.push_back({"unknown critical chunk",
                     withHeader(rgb, rgbScanlines, {chunk("HEMO", {1, 2})}), 69, 2, 2});
    cases.push_back({"second IHDR", withHeader(rgb, rgbScanlines, {ihdr(rgb)}), 69, 2, 2});
    // 65536 x 65536 is 2^32 pixels and expects 90, with the header size still reported.
    cases.push_back(
        {"2^32 pixels", withHeader({65536, 65536, 8, 2}, rgbScanlines), 90, 65536, 65536});
    // Each of these also expects 90 although the other dimension is 0, so a zero side does not let
    // a huge one through.
    cases.push_back(
        {"too wide, zero high", withHeader({0x10000001, 0, 8, 6}, {}), 90, 0x10000001, 0});
    cases.push_back(
        {"too high, zero wide", withHeader({0, 0x10000001, 1, 0}, {0}), 90, 0, 0x10000001});
    // Seven bytes are exactly the first scanline (1 + 6), and the one-short case ends one byte
    // into the second; both expect 91.
    cases.push_back({"one scanline of two",
                     withHeader(rgb, Bytes(rgbScanlines.begin(), rgbScanlines.begin() + 7)), 91, 2,
                     2});
    cases.push_back({"one byte short",
                     withHeader(rgb, Bytes(rgbScanlines.begin(), rgbScanlines.end() - 1)), 91, 2,
                     2});
    // At 2 x 2, Adam7 puts pixel (0,0) in pass 1, (1,0) in pass 6 and row 1 in pass 7; the 8 bytes
    // here fill passes 1 and 6 and leave out pass 7's 7 bytes.
    cases.push_back({"Adam7 without its last pass",
                     withHeader({2, 2, 8, 2, 0, 0, 1}, {0, 1, 2, 3, 0, 4, 5, 6}), 91, 2, 2});
    // zlib requires the two header bytes, read as one big-endian number, to be a multiple of 31;
    // 0x789D is 30877, which leaves 1, so this expects 24.
    cases.push_back({"zlib header check",
                     pngFile({ihdr(rgb), chunk("IDAT", {0x78, 0x9D, 3, 0}), iend()}), 24, 2, 2});
    cases.push_back({"no IDAT", pngFile({ihdr(rgb), iend()}), 53, 2, 2});
    return cases;
}

TEST(PngErrors, EachFaultGivesItsCodeAndTheHeaderSizeOnceRead) {
    for (const ErrorCase& c : errorCases()) {
        // Every case goes through the same call, so the reported size is checked in failure cases
        // too.
        const Decoded result = decode(c.file);
        EXPECT_EQ(result.error, c.error) << c.name << ": " << decodeErrorText(result.error);
        EXPECT_EQ(result.width, c.width) << c.name;
        EXPECT_EQ(result.height, c.height) << c.name;
    }
}

TEST(PngErrors, ABadFilterTypeOutranksAnEarlierBadPaletteIndex) {
    // Row 0 (or pass 1) holds index 5 of a 2-entry palette; a later scanline has filter type 5.
    const std::vector<ErrorCase> cases = {
        {"progressive", withHeader({2, 2, 8, 3}, {0, 5, 0, 5, 1, 0}, {palette(2)}), 36, 2, 2},
        {"Adam7", withHeader({2, 2, 8, 3, 0, 0, 1}, {0, 5, 0, 1, 5, 0, 1}, {palette(2)}), 36, 2, 2},
    };
    // Progressive: row 0 holds index 5, then row 1 has filter byte 5. Adam7: pass 1 holds index 5,
    // pass 6 is fine, then pass 7 has filter byte 5. Both expect 36, the filter code, rather than
    // 46, the palette code.
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(decode(c.file).error, c.error) << c.name;
    }
}

TEST(PngErrors, NullDataIsEmptyInput) {
    Bytes pixels;
    std::uint32_t width = 7;
    std::uint32_t height = 7;
    // A null pointer with a nonzero size gives the empty-input code and sets width and height to
    // 0.
    EXPECT_EQ(pngToRgba(pixels, width, height, nullptr, 100), 48u);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST(PngErrors, EveryCodeHasItsOwnReason) {
    // Each listed code must have a one-line text unlike the one for 12345, which is outside the
    // list, and no two codes may share a text, checked by the set's size matching the list's.
    const std::vector<unsigned> codes = {10, 11, 13, 14, 15, 16, 18, 20, 21, 23, 24, 25,
                                         26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                                         38, 39, 40, 41, 42, 46, 47, 48, 49, 50, 51, 52,
                                         53, 55, 63, 64, 69, 80, 81, 82, 90, 91, 92};
    std::set<std::string> reasons;
    const std::string unknown = decodeErrorText(12345);
    for (const unsigned code : codes) {
        const std::string reason = decodeErrorText(code);
        EXPECT_NE(reason, unknown) << code;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << code;
        reasons.insert(reason);
    }
    EXPECT_EQ(reasons.size(), codes.size());
}

// --- Corner cases ---------------------------------------------------------------------------

std::vector<unsigned> greyValues(const Decoded& result) {
    // Checks that each output pixel is grey and opaque, and returns one value per pixel for easy
    // comparison.
    std::vector<unsigned> values;
    for (std::size_t i = 0; i < result.rgba.size(); i += 4) {
        EXPECT_EQ(result.rgba[i], result.rgba[i + 1]);
        EXPECT_EQ(result.rgba[i], result.rgba[i + 2]);
        EXPECT_EQ(result.rgba[i + 3], 255);
        values.push_back(result.rgba[i]);
    }
    return values;
}

TEST(PngConversion, LowBitGreyIsScaledToFullRange) {
    struct Case {
        unsigned depth;
        std::uint32_t width;
        Bytes row;
        std::vector<unsigned> values;
    };
    // Samples scale to the 0 to 255 range: at 2 bits, 0x1B is 00 01 10 11, giving 0, 85, 170 and
    // 255; at 4 bits, 0x7 becomes 7 x 17 = 119; at 1 bit, 0xB2 is 1011 0010.
    const std::vector<Case> cases = {
        {1, 10, {0xB2, 0x80}, {255, 0, 255, 255, 0, 0, 255, 0, 255, 0}},
        {2, 5, {0x1B, 0xC0}, {0, 85, 170, 255, 255}},
        {4, 3, {0x0F, 0x70}, {0, 255, 119}},
    };
    for (const Case& c : cases) {
        // One scanline: filter byte 0 followed by the packed row.
        Bytes scanlines = {0};
        scanlines.insert(scanlines.end(), c.row.begin(), c.row.end());
        const Decoded result = decode(withHeader({c.width, 1, c.depth, 0}, scanlines));
        ASSERT_EQ(result.error, 0u) << c.depth;
        EXPECT_EQ(greyValues(result), c.values) << c.depth;
    }
}

TEST(PngConversion, RowsOfLowBitImagesStartInsideBytes) {
    // 3 x 3 at 1 bit: rows are 3 bits apart in the pixel stream, 1 byte each in the scanlines.
    const Bytes scanlines = {0, 0xA0, 0, 0x40, 0, 0xE0};
    const Decoded result = decode(withHeader({3, 3, 1, 0}, scanlines));
    ASSERT_EQ(result.error, 0u);
    // Each row is its own scanline byte, and only the top 3 bits are read: 0xA0 is 101, 0x40 is
    // 010 and 0xE0 is 111.
    const std::vector<unsigned> expected = {255, 0, 255, 0, 255, 0, 255, 255, 255};
    EXPECT_EQ(greyValues(result), expected);
}

TEST(PngConversion, ShortPaletteTransparencyKeepsTheRestOpaque) {
    const Decoded result =
        decode(withHeader({3, 1, 8, 3}, {0, 0, 1, 2}, {palette(3), chunk("tRNS", {10})}));
    ASSERT_EQ(result.error, 0u);
    // tRNS holds one value, so index 0 gets alpha 10 while indices 1 and 2 stay at 255; the red
    // channel carries the index, as set by palette().
    const Bytes expected = {0, 10, 20, 10, 1, 10, 20, 255, 2, 10, 20, 255};
    EXPECT_EQ(result.rgba, expected);
}

TEST(PngConversion, ColourKeysMakeMatchingPixelsTransparent) {
    struct Case {
        const char* name;
        Header header;
        Bytes scanlines;
        Bytes transparency;
        Bytes expected;
    };
    // The key is compared with the raw sample before scaling. An 8-bit image with key 0x0107
    // matches no pixel. At 2 bits, 0x70 holds 1 and 3, so the pixel with 1 (shown as 85) becomes
    // transparent. At 16 bits, 0x1234 and 0x1235 differ only in the low byte, yet only one
    // matches, and both show the high byte 0x12.
    const std::vector<Case> cases = {
        {"grey 8", {2, 1, 8, 0}, {0, 7, 8}, {0, 7}, {7, 7, 7, 0, 8, 8, 8, 255}},
        {"grey 8, key above 255", {2, 1, 8, 0}, {0, 7, 8}, {1, 7}, {7, 7, 7, 255, 8, 8, 8, 255}},
        {"grey 2, key before scaling",
         {2, 1, 2, 0},
         {0, 0x70},
         {0, 1},
         {85, 85, 85, 0, 255, 255, 255, 255}},
        {"grey 16, all 16 bits compared",
         {2, 1, 16, 0},
         {0, 0x12, 0x34, 0x12, 0x35},
         {0x12, 0x34},
         {0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}},
        {"RGB 8",
         {2, 1, 8, 2},
         {0, 1, 2, 3, 1, 2, 4},
         {0, 1, 0, 2, 0, 3},
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"RGB 16",
         {2, 1, 16, 2},
         {0, 1, 9, 2, 9, 3, 9, 1, 9, 2, 9, 3, 8},
         {1, 9, 2, 9, 3, 9},
         {1, 2, 3, 0, 1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        const Decoded result =
            decode(withHeader(c.header, c.scanlines, {chunk("tRNS", c.transparency)}));
        ASSERT_EQ(result.error, 0u) << c.name;
        EXPECT_EQ(result.rgba, c.expected) << c.name;
    }
}

TEST(PngConversion, HeaderInfoCarriesTheSideData) {
    // Adam7 at 2 x 1: one pixel in the first pass, one in the sixth.
    const Bytes file =
        withHeader({2, 1, 16, 2, 0, 0, 1}, {0, 1, 9, 2, 9, 3, 9, 0, 1, 9, 2, 9, 3, 9},
                   {chunk("tRNS", {1, 9, 2, 9, 3, 9})});
    Bytes pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngHeaderInfo info;
    // Filled with a key flag and a palette before the call, to show that decoding replaces both.
    info.keyDefined = true;
    info.palette = {1, 2, 3, 4};
    ASSERT_EQ(pngToRgba(pixels, width, height, file.data(), file.size(), info), 0u);
    EXPECT_EQ(info.width, 2u);
    EXPECT_EQ(info.bitDepth, 16u);
    EXPECT_EQ(info.colorType, 2u);
    EXPECT_EQ(info.interlaceMethod, 1u);
    EXPECT_TRUE(info.keyDefined);
    // Each key channel comes from two big-endian tRNS bytes: 1, 9 gives 0x109.
    EXPECT_EQ(info.keyRed, 0x109u);
    EXPECT_EQ(info.keyGreen, 0x209u);
    EXPECT_EQ(info.keyBlue, 0x309u);
    EXPECT_TRUE(info.palette.empty());

    const Bytes plain = goodRgbFile();
    // Decoding a file without tRNS through the same info clears keyDefined, so nothing carries
    // over from the previous call.
    ASSERT_EQ(pngToRgba(pixels, width, height, plain.data(), plain.size(), info), 0u);
    EXPECT_FALSE(info.keyDefined);
}

TEST(PngChunks, CrcsAndTheAdlerTrailerAreNotChecked) {
    Bytes badCrcs = goodRgbFile();
    // Each position is the end of a chunk's CRC: 33 for IHDR, size - 12 for IDAT, and the file
    // size for IEND; the last byte of each is flipped.
    for (const std::size_t crcEnd : {std::size_t{33}, badCrcs.size() - 12, badCrcs.size()}) {
        badCrcs[crcEnd - 1] ^= 0xFF;
    }
    Bytes stream = zlibOf(rgbScanlines);
    // The Adler-32 checksum is the last 4 bytes of the zlib stream; two of them are altered here.
    stream.back() ^= 0xFF;
    stream[stream.size() - 3] ^= 0x0F;
    const Bytes badAdler = pngFile({ihdr(Header{}), chunk("IDAT", stream), iend()});
    for (const Bytes& file : {badCrcs, badAdler}) {
        const Decoded result = decode(file);
        ASSERT_EQ(result.error, 0u);
        EXPECT_EQ(result.rgba, rgbPixels);
    }
}

TEST(PngChunks, AncillaryChunksAreSkippedAndIdatPiecesJoined) {
    const Bytes stream = zlibOf(rgbScanlines);
    const Bytes first(stream.begin(), stream.begin() + 5);
    const Bytes second(stream.begin() + 5, stream.end());
    // heMo and zzzz are ancillary because their first letter is lowercase; the zlib stream is
    // split into 5 bytes, an empty IDAT and the rest, with other chunks between the pieces.
    const Bytes file = pngFile({ihdr(Header{}), chunk("heMo", {1, 2, 3}), chunk("IDAT", first),
                                chunk("tEXt", {'a', 0, 'b'}), chunk("IDAT", {}),
                                chunk("IDAT", second), chunk("zzzz", {}), iend()});
    const Decoded result = decode(file);
    ASSERT_EQ(result.error, 0u);
    EXPECT_EQ(result.rgba, rgbPixels);
}

TEST(PngChunks, NothingAfterIendIsRead) {
    Bytes file = goodRgbFile();
    // Trailing bytes after IEND, including a huge length field, still decode.
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'B', 'A', 'D', '!'});
    EXPECT_EQ(decode(file).error, 0u);
}

TEST(PngImage, ZeroWidthOrHeightGivesNoPixels) {
    for (const Header& header : {Header{0, 3, 8, 6}, Header{3, 0, 8, 2}, Header{0, 0, 1, 0}}) {
        // One filter byte per row: a zero-width image of 3 rows gets 3 bytes, and a zero-height
        // one gets none.
        const Bytes scanlines(header.height, 0);
        const Decoded result = decode(withHeader(header, scanlines));
        EXPECT_EQ(result.error, 0u);
        EXPECT_TRUE(result.rgba.empty());
        EXPECT_EQ(result.width, header.width);
        EXPECT_EQ(result.height, header.height);
    }
}

// A fuzzer's find, kept in its corpus: an interlaced palette image of width 0 and height
// 150,994,953 whose empty passes need no data. It decodes to nothing; the same header without
// interlace lacks the filter byte of every row.
TEST(PngImage, AnEmptyImageOfHugeHeightNeedsNoWorkPerRow) {
    const Bytes emptyTallInterlaced =
        readFileBytes(HEMORUNE_SOURCE_DIR "/fuzz/corpus/png/empty-tall-interlaced.png");
    // The size check protects the test from a changed corpus file.
    ASSERT_EQ(emptyTallInterlaced.size(), 147u);
    const Decoded interlaced = decode(emptyTallInterlaced);
    EXPECT_EQ(interlaced.error, 0u);
    EXPECT_EQ(interlaced.width, 0u);
    EXPECT_EQ(interlaced.height, 150994953u);
    EXPECT_TRUE(interlaced.rgba.empty());

    Bytes plain = emptyTallInterlaced;
    // Byte 28 is the interlace field: 8 signature bytes, 8 of IHDR length and type, 8 of width and
    // height, then depth, colour type, compression and filter.
    plain[28] = 0; // interlace method
    // Without interlace, each of the 150,994,953 rows still needs a filter byte, so the empty data
    // is too short and the result is 91.
    EXPECT_EQ(decode(plain).error, 91u);

    // The largest height the decoder takes, in every colour type, with no data at all.
    for (const unsigned colorType : {0u, 2u, 3u, 4u, 6u}) {
        // Width 0 with Adam7 and an empty scanline stream; colour type 3 also gets a 2-entry
        // palette, so a missing PLTE does not make the case fail.
        const Header header{0, 1u << 28, 8, colorType, 0, 0, 1};
        const std::vector<Bytes> side =
            colorType == 3 ? std::vector<Bytes>{palette(2)} : std::vector<Bytes>{};
        const Decoded result = decode(withHeader(header, {}, side));
        EXPECT_EQ(result.error, 0u) << "colour type " << colorType;
        EXPECT_TRUE(result.rgba.empty());
        EXPECT_EQ(result.height, 1u << 28);
    }
}

TEST(PngImage, ExtraScanlineDataIsIgnored) {
    Bytes scanlines = rgbScanlines;
    // 50 bytes past the two full scanlines leave the result unchanged.
    scanlines.insert(scanlines.end(), 50, 9);
    const Decoded result = decode(withHeader(Header{}, scanlines));
    ASSERT_EQ(result.error, 0u);
    EXPECT_EQ(result.rgba, rgbPixels);
}

// A small picture with a few colours and some transparency, as RGBA 8-bit samples.
Bytes samplePicture(std::uint32_t width, std::uint32_t height) {
    // Four colours: opaque red, opaque green, half-transparent blue (alpha 128) and fully
    // transparent black.
    const Bytes colours = {200, 30, 30, 255, 30, 200, 30, 255, 30, 30, 200, 128, 0, 0, 0, 0};
    Bytes rgba;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Colour index ((7x + 3y) / 2) mod 4: for example, x = 1, y = 0 gives 3 (transparent),
            // and x = 0, y = 1 gives 1 (green).
            const std::size_t colour = ((x * 7 + y * 3) / 2) % 4;
            rgba.insert(rgba.end(), colours.begin() + 4 * colour, colours.begin() + 4 * colour + 4);
        }
    }
    return rgba;
}

TEST(PngImage, ThreeByThreeAdam7Decodes) {
    OracleImage image;
    image.width = 3;
    image.height = 3;
    image.interlaced = true;
    image.rows = samplePicture(3, 3);
    // At 3 x 3, Adam7 passes 2 and 3 hold no pixels, so the decoder must step over empty passes.
    const Decoded result = decode(encodeWithLibpng(image));
    ASSERT_EQ(result.error, 0u) << decodeErrorText(result.error);
    EXPECT_EQ(result.rgba, image.rows);
}

TEST(PngImage, OnePictureInEveryStorageDecodesTheSame) {
    const std::uint32_t width = 13;
    const std::uint32_t height = 11;
    const Bytes rgba = samplePicture(width, height);
    std::vector<OracleImage> images;
    for (const bool interlaced : {false, true}) {
        // Four ways to store the same picture: 8-bit RGBA, 16-bit RGBA, 8-bit palette and 2-bit
        // palette, each written progressive and Adam7, making 8 files.
        OracleImage eight{width, height, 8, 6, interlaced, rgba, {}, {}};
        OracleImage sixteen{width, height, 16, 6, interlaced, {}, {}, {}};
        OracleImage indexed{width, height, 8, 3, interlaced, {}, {}, {}};
        OracleImage packed{width, height, 2, 3, interlaced, {}, {}, {}};
        std::vector<Bytes> colours;
        Bytes packedRow;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const Bytes colour(rgba.begin() + i, rgba.begin() + i + 4);
            for (const unsigned char sample : colour) {
                sixteen.rows.push_back(sample);
                // The high byte is the original sample and the low byte is scrambled, so a decoder
                // that keeps the high byte returns rgba unchanged.
                sixteen.rows.push_back(
                    static_cast<unsigned char>(sample ^ 0x5A)); // low byte dropped
            }
            // Palette indices follow the order in which colours are first seen; samplePicture has
            // only four colours, so they fit in 2 bits.
            auto found = std::find(colours.begin(), colours.end(), colour);
            if (found == colours.end()) {
                colours.push_back(colour);
                found = colours.end() - 1;
            }
            const auto index = static_cast<unsigned char>(found - colours.begin());
            indexed.rows.push_back(index);
            const std::size_t x = (i / 4) % width;
            // A new byte starts every 4 pixels and at each row start, since x wraps to 0; at width
            // 13 a row takes 4 bytes, the last holding a single pixel.
            if (x % 4 == 0) {
                packed.rows.push_back(0);
            }
            // The first pixel of a byte goes in the top two bits: a shift of 6, then 4, 2, 0.
            packed.rows.back() |= static_cast<unsigned char>(index << (6 - 2 * (x % 4)));
        }
        for (const Bytes& colour : colours) {
            indexed.palette.insert(indexed.palette.end(), colour.begin(), colour.begin() + 3);
            // Palette entries take RGB from each colour, and its alpha goes into paletteAlpha.
            indexed.paletteAlpha.push_back(colour[3]);
        }
        packed.palette = indexed.palette;
        packed.paletteAlpha = indexed.paletteAlpha;
        images.insert(images.end(), {eight, sixteen, indexed, packed});
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Bytes file = encodeWithLibpng(images[i]);
        ASSERT_FALSE(file.empty()) << i;
        const Decoded result = decode(file);
        ASSERT_EQ(result.error, 0u) << i;
        EXPECT_EQ(result.rgba, rgba) << "storage " << i;
    }
}

TEST(PngImage, EveryFilterTypeIsUndone) {
    // 3 x 2 grey with alpha at 16 bits (byte distance 4): each row filtered with one type, the
    // raw bytes chosen so that Paeth picks each of its three predictors somewhere.
    const Bytes raw = {10, 0, 200, 0, 20, 0, 100, 0, 250, 0, 50, 0,
                       30, 0, 90,  0, 5,  0, 255, 0, 240, 0, 10, 0};
    // 3 pixels x 4 bytes (grey and alpha at 16 bits); only the high bytes, at offsets 0 and 2,
    // carry values, and the low bytes are 0.
    const std::size_t rowBytes = 12;
    for (unsigned top = 0; top <= 4; ++top) {
        for (unsigned bottom = 0; bottom <= 4; ++bottom) {
            Bytes scanlines;
            for (unsigned row = 0; row < 2; ++row) {
                const unsigned type = row == 0 ? top : bottom;
                scanlines.push_back(static_cast<unsigned char>(type));
                for (std::size_t i = 0; i < rowBytes; ++i) {
                    const int x = raw[row * rowBytes + i];
                    // a is the byte 4 back (one pixel to the left), b the same byte in the row
                    // above, c the byte above a; all are 0 outside the image, as in row 0.
                    const int a = i >= 4 ? raw[row * rowBytes + i - 4] : 0;
                    const int b = row > 0 ? raw[i] : 0;
                    const int c = row > 0 && i >= 4 ? raw[i - 4] : 0;
                    const int p = a + b - c;
                    const int pa = std::abs(p - a);
                    const int pb = std::abs(p - b);
                    const int pc = std::abs(p - c);
                    // Paeth prefers a, then b, then c when distances tie; the average filter
                    // rounds down, and the cast below makes the subtraction wrap modulo 256.
                    const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    const int predictors[5] = {0, a, b, (a + b) / 2, paeth};
                    scanlines.push_back(static_cast<unsigned char>(x - predictors[type]));
                }
            }
            const Decoded result = decode(withHeader({3, 2, 16, 4}, scanlines));
            ASSERT_EQ(result.error, 0u) << top << bottom;
            for (std::size_t pixel = 0; pixel < 6; ++pixel) {
                // The decoder keeps the high bytes: grey comes from raw byte 4p and alpha from 4p
                // + 2.
                EXPECT_EQ(result.rgba[4 * pixel], raw[4 * pixel]) << top << bottom;
                EXPECT_EQ(result.rgba[4 * pixel + 3], raw[4 * pixel + 2]) << top << bottom;
            }
        }
    }
}

TEST(PngImage, EveryFilterOnEveryPixelSizeMatchesLibpng) {
    // Arbitrary filtered bytes under every pair of filter types for the first row (which has no
    // row above) and the second, for every byte distance and every colour type, with the row
    // length not a multiple of 8 pixels.
    const std::vector<Header> formats = {
        {5, 2, 1, 0}, {5, 2, 2, 0},  {5, 2, 4, 0},  {5, 2, 8, 0}, {5, 2, 16, 0},
        {5, 2, 8, 2}, {5, 2, 16, 2}, {5, 2, 1, 3},  {5, 2, 2, 3}, {5, 2, 4, 3},
        {5, 2, 8, 3}, {5, 2, 8, 4},  {5, 2, 16, 4}, {5, 2, 8, 6}, {5, 2, 16, 6},
    };
    // A fixed linear congruential generator gives the same bytes on every run, carried across all
    // formats.
    unsigned seed = 1;
    for (const Header& header : formats) {
        // A palette with an entry for every index of the depth.
        Bytes fullPalette;
        // 2^depth entries (at most 256), so any random index is inside the palette; other colour
        // types are given no side chunks.
        for (unsigned i = 0; i < (1u << std::min(header.bitDepth, 8u)); ++i) {
            fullPalette.insert(fullPalette.end(),
                               {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                                static_cast<unsigned char>(i * 7)});
        }
        const std::vector<Bytes> side = {chunk("PLTE", fullPalette)};
        const unsigned channels = header.colorType == 2   ? 3
                                  : header.colorType == 4 ? 2
                                  : header.colorType == 6 ? 4
                                                          : 1;
        // Bytes per row rounded up: at 1-bit grey, (5 + 7) / 8 = 1; at 16-bit RGBA, 5 x 4 x 16 / 8
        // = 40.
        const std::size_t rowBytes = (header.width * channels * header.bitDepth + 7) / 8;
        for (unsigned types = 0; types < 25; ++types) {
            Bytes scanlines;
            // `types` has two base-5 digits: row 0 uses types % 5 and row 1 uses types / 5,
            // covering all 25 pairs.
            for (unsigned row = 0, rest = types; row < header.height; ++row, rest /= 5) {
                scanlines.push_back(static_cast<unsigned char>(rest % 5));
                for (std::size_t i = 0; i < rowBytes; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    scanlines.push_back(static_cast<unsigned char>(seed >> 16));
                }
            }
            const Bytes file =
                withHeader(header, scanlines, header.colorType == 3 ? side : std::vector<Bytes>{});
            OraclePicture expected;
            // The random bytes are filtered data, so the expected pixels are whatever libpng makes
            // of them.
            ASSERT_TRUE(decodeWithLibpng(file, expected));
            const Decoded ours = decode(file);
            ASSERT_EQ(ours.error, 0u) << decodeErrorText(ours.error);
            ASSERT_TRUE(ours.rgba == expected.rgba)
                << "colour type " << header.colorType << ", depth " << header.bitDepth
                << ", filter types " << types % 5 << types / 5;
        }
    }
}

// --- Pictures larger than the inflate window ------------------------------------------------

// The same file with its IDAT data cut into chunks of `pieceSize` bytes (0: as it was).
Bytes rechunked(const Bytes& file, std::size_t pieceSize) {
    // Every chunk other than IDAT is written again with a freshly computed CRC; IDAT data is
    // gathered and cut into pieces just before IEND, so 10 bytes at pieceSize 7 become IDATs of 7
    // and 3.
    if (pieceSize == 0) {
        return file;
    }
    std::vector<Bytes> chunks;
    Bytes data;
    std::size_t pos = 8;
    // Stops when fewer than 12 bytes, one empty chunk, remain.
    while (pos + 12 <= file.size()) {
        const std::size_t length = (std::size_t{file[pos]} << 24) | (file[pos + 1] << 16) |
                                   (file[pos + 2] << 8) | file[pos + 3];
        const std::string type(file.begin() + static_cast<long>(pos + 4),
                               file.begin() + static_cast<long>(pos + 8));
        const Bytes body(file.begin() + static_cast<long>(pos + 8),
                         file.begin() + static_cast<long>(pos + 8 + length));
        if (type == "IDAT") {
            data.insert(data.end(), body.begin(), body.end());
        } else {
            if (type == "IEND") {
                for (std::size_t at = 0; at < data.size(); at += pieceSize) {
                    const std::size_t end = std::min(data.size(), at + pieceSize);
                    chunks.push_back(chunk("IDAT", Bytes(data.begin() + static_cast<long>(at),
                                                         data.begin() + static_cast<long>(end))));
                }
            }
            chunks.push_back(chunk(type, body));
        }
        pos += 12 + length;
    }
    return pngFile(chunks);
}

// Samples of every kind of row: smooth runs, steps and noise, so that the writer's filters vary.
Bytes mixedSamples(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each block of 3000 samples is a ramp rising every 7 samples, then steps among 0, 60, 120
        // and 180, then noise.
        const unsigned smooth = static_cast<unsigned>((i / 7) % 256);
        samples[i] = static_cast<unsigned char>(i % 3000 < 1000   ? smooth
                                                : i % 3000 < 2000 ? (random() % 4) * 60
                                                                  : random());
    }
    return samples;
}

// Scanlines that are handed out by many window slides, rows longer than the whole window, and
// IDAT chunks down to single bytes: the same pixels as libpng's, into the game's buffer and the
// tests' vector alike.
TEST(PngImage, PicturesLargerThanTheInflateWindowDecodeAsLibpngDoes) {
    struct Picture {
        const char* name;
        OracleImage image;
        std::size_t sampleBytes;
    };
    // sampleBytes is the size of the raw rows: 3000 pixels at 1 bit are 375 bytes per row, and
    // 40000 grey-and-alpha pixels at 16 bits are 160,000 bytes per row.
    std::vector<Picture> pictures = {
        {"RGBA 300 x 700", {300, 700, 8, 6, false, {}, {}, {}}, 300 * 700 * 4},
        {"grey and alpha 16-bit, rows of 160 kB",
         {40000, 3, 16, 4, false, {}, {}, {}},
         40000 * 3 * 4},
        {"RGB Adam7 500 x 400", {500, 400, 8, 2, true, {}, {}, {}}, 500 * 400 * 3},
        {"1-bit palette 3000 x 200", {3000, 200, 1, 3, false, {}, {}, {}}, 375 * 200},
    };
    // Two palette entries, black and orange, the most a 1-bit index can reach.
    pictures[3].image.palette = {0, 0, 0, 255, 128, 0};
    for (Picture& picture : pictures) {
        picture.image.rows = mixedSamples(picture.sampleBytes, 5);
        const Bytes written = encodeWithLibpng(picture.image);
        ASSERT_FALSE(written.empty()) << picture.name;
        OraclePicture expected;
        ASSERT_TRUE(decodeWithLibpng(written, expected)) << picture.name;
        // 0 keeps libpng's own IDAT layout; 1 and 7 split the stream into many tiny chunks.
        for (const std::size_t pieceSize : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            const Bytes file = rechunked(written, pieceSize);
            const Decoded vector = decode(file);
            ASSERT_EQ(vector.error, 0u) << picture.name << " pieces of " << pieceSize;
            EXPECT_TRUE(vector.rgba == expected.rgba) << picture.name << " pieces of " << pieceSize;
            ByteBuffer pixels;
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            // Repeats the decode into a ByteBuffer and compares it with the oracle through
            // std::equal, since the vector overload was checked just above.
            ASSERT_EQ(pngToRgba(pixels, width, height, file.data(), file.size()), 0u);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.rgba.begin(),
                                   expected.rgba.end()))
                << picture.name << " pieces of " << pieceSize;
        }
    }
}

// --- Sizes past 32 bits ----------------------------------------------------------------------

// Headers the size check takes whose scanline, row buffers or pixels pass 2^32 bytes, which a
// 32-bit size_t (the browser's) would wrap to a few bytes: a converter would then read a whole
// row from an empty one. Holding only 64 bytes of scanlines, each is refused as too short, its
// header kept. Their files are in the png fuzz corpus too, replayed by the 32-bit fuzzers and the
// browser build.
TEST(PngSizes, ScanlinesPast32BitsAreMeasuredWithoutWrapping) {
    struct Case {
        const char* name;
        Header header;
    };
    // Each row needs at least 2^32 bits: 2^26 x 64 = 2^32, and 89,478,486 x 48 = 4,294,967,328,
    // which is 32 past it.
    const std::vector<Case> cases = {
        {"2^26 columns of 64 bits", {1u << 26, 1, 16, 6}},
        {"89,478,486 columns of 48 bits", {89478486, 1, 16, 2}},
        {"2^27 columns of 32 bits", {1u << 27, 1, 8, 6}},
        {"2^27 columns of 32 bits, Adam7", {1u << 27, 1, 8, 6, 0, 0, 1}},
        {"2^28 columns of 64 bits, Adam7", {1u << 28, 1, 16, 6, 0, 0, 1}},
        {"2^28 columns of 16 bits", {1u << 28, 1, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 zero bytes cannot fill any of these rows, so 91 is expected with the header size
        // kept.
        const Bytes file = withHeader(c.header, Bytes(64, 0));
        const Decoded result = decode(file);
        EXPECT_EQ(result.error, 91u) << decodeErrorText(result.error);
        EXPECT_EQ(result.width, c.header.width);
        EXPECT_EQ(result.height, c.header.height);
        // decodePicture must also come back with no pixels and no known cover.
        const DecodedPicture picture = decodePicture(file.data(), file.size());
        EXPECT_TRUE(picture.pixels.empty());
        EXPECT_FALSE(picture.cover.known);
    }
}

// Decodes the file with only 1 GiB more address space than the process has (not under the
// sanitizers, whose shadow memory needs far more) and ends the process: status 0 when it decoded
// to no pixels.
[[noreturn]] void decodeToNothingInLittleSpace(const Bytes& file) {
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    // The first field of statm is the process's total size in pages; 4096-byte pages are assumed,
    // and exit status 2 marks a statm that could not be read.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        std::_Exit(2);
    }
    std::fclose(statm);
    // The limit is the current size plus 1 GiB; it is set inside the death test's child, so the
    // test process keeps its own space.
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{1} << 30);
    const rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
#endif
    const Decoded result = decode(file);
    // _Exit ends the child at once, without running destructors or atexit handlers, and the status
    // reports the outcome.
    std::_Exit(result.error == 0 && result.rgba.empty() ? 0 : 1);
}

// A find of the 32-bit fuzzers, kept in the png corpus: an Adam7 image of no height but
// 251,658,240 columns asked the inflate for a window holding back one of its 755 MB scanlines,
// which never come. Images of no scanlines but the widest rows decode to nothing in little space.
TEST(PngSizes, AnImageOfNoScanlinesNeedsNoRoomForOne) {
    const std::vector<Header> headers = {
        {1u << 28, 0, 16, 6}, {1u << 28, 0, 16, 6, 0, 0, 1}, {0x0F000000, 0, 8, 2, 0, 0, 1}};
    for (const Header& header : headers) {
        SCOPED_TRACE(header.width);
        const Bytes file = withHeader(header, Bytes(64, 0));
        // Status 0 means the decode stayed within the space limit and returned no pixels with no
        // error.
        EXPECT_EXIT(decodeToNothingInLittleSpace(file), ::testing::ExitedWithCode(0), "");
    }
}

// Image data of 4,161,834 to 4,165,825 bytes, just past 2^32 / 1032: the check that deflate could
// fill the scanlines must not multiply the data's size by deflate's ratio, which in a 32-bit
// size_t wraps to less than the scanlines need and refused these pictures. Noise stored by zlib
// without compression (level 0), 1000 rows of the first width that lands in that range.
TEST(PngSizes, APictureOfJustOver4MBOfImageDataDecodes) {
    // The smallest data size s with s x 1032 >= 2^32, using ceiling division.
    constexpr std::uint64_t wrapsAt = ((std::uint64_t{1} << 32) + 1031) / 1032;
    std::mt19937 random(33);
    for (std::uint32_t width = 1030; width < 1050; ++width) {
        Bytes pixels(std::size_t{width} * 1000 * 4);
        Bytes scanlines;
        for (std::size_t at = 0; at < pixels.size(); ++at) {
            pixels[at] = static_cast<unsigned char>(random());
            // Each row of width x 4 bytes begins with filter byte 0.
            if (at % (std::size_t{width} * 4) == 0) {
                scanlines.push_back(0);
            }
            scanlines.push_back(pixels[at]);
        }
        uLongf size = compressBound(scanlines.size());
        Bytes stored(size);
        ASSERT_EQ(compress2(stored.data(), &size, scanlines.data(), scanlines.size(), 0), Z_OK);
        stored.resize(size);
        // Keeps only streams where size x 1032 reaches 2^32 but size x 1031 does not; widths that
        // miss this range are skipped.
        if (stored.size() < wrapsAt || stored.size() * 1031 >= (std::uint64_t{1} << 32)) {
            continue;
        }
        const Bytes file = pngFile({ihdr({width, 1000, 8, 6}), chunk("IDAT", stored), iend()});
        const DecodedPicture picture = decodePicture(file.data(), file.size());
        ASSERT_EQ(picture.error, 0u) << decodeErrorText(picture.error);
        EXPECT_TRUE(
            std::equal(picture.pixels.begin(), picture.pixels.end(), pixels.begin(), pixels.end()));
        EXPECT_TRUE(picture.cover.known);
        // The first width in range is enough; the FAIL below only runs when none was found.
        return;
    }
    FAIL() << "no width gave image data in the range";
}

// --- The picture as the game loads it -------------------------------------------------------

// A decode that fails after the header keeps its size but neither the pixels (sized, perhaps half
// written, never zeroed) nor a cover measured from them: the texture is made without pixels, and
// a header of 65536 x 16384 (2^32 bytes, 0 in a 32-bit size_t) is never measured.
TEST(PictureFile, AFailedDecodeKeepsTheHeaderSizeButNoPixelsAndNoCover) {
    const Header rgba{40, 30, 8, 6};
    // 30 rows of 161 bytes (1 filter byte + 40 x 4); each row's filter byte is set to row mod 5,
    // so all five types appear.
    Bytes rows = mixedSamples(30 * (1 + 40 * 4), 7);
    for (std::size_t row = 0; row < 30; ++row) {
        rows[row * 161] = static_cast<unsigned char>(row % 5);
    }
    Bytes badFilter = rows;
    // Row 20's filter byte becomes 7, so the error comes after 20 rows were already decoded.
    badFilter[161 * 20] = 7;
    const Header huge{65536, 16384, 8, 6};
    const std::vector<ErrorCase> cases = {
        {"scanlines one row short", withHeader(rgba, Bytes(rows.begin(), rows.end() - 161)), 91, 40,
         30},
        {"a bad filter type in row 20", withHeader(rgba, badFilter), 36, 40, 30},
        {"a palette index outside the palette",
         withHeader({2, 2, 8, 3}, {0, 0, 1, 0, 2, 0}, {palette(2)}), 46, 2, 2},
        {"inflate error mid-image",
         pngFile({ihdr(rgba), chunk("IDAT", cut(zlibOf(rows), 100)), iend()}), 10, 40, 30},
        {"65536 x 16384, no IEND", pngFile({ihdr(huge), idat(Bytes(64, 0))}), 30, 65536, 16384},
        {"65536 x 16384", withHeader(huge, Bytes(64, 0)), 90, 65536, 16384},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture picture = decodePicture(c.file.data(), c.file.size());
        // opened stays true for every one of these failures, while pixels and cover stay empty.
        EXPECT_TRUE(picture.opened);
        EXPECT_EQ(picture.error, c.error) << decodeErrorText(picture.error);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(picture.pixels.empty());
        EXPECT_FALSE(picture.cover.known);
    }
}

} // namespace
