#include "media/png.h"

#include "media/checked_size.h"
#include "media/inflate.h"
#include "media/png_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr unsigned errorImageTooLarge = 90;
constexpr unsigned errorScanlinesMissing = 91;

// Deflate cannot expand its input more than about 1032 times (258 bytes from two 1-bit codes),
// so an image whose scanlines need more than that could never be filled.
constexpr std::uint64_t maxInflateRatio = 1032;

// The sizes below are worked out in 64 bits, where the header's limits keep them far from
// wrapping: a scanline of 2^28 pixels of 64 bits is 2^31 bytes, and all the scanlines of an image
// of 2^28 pixels less than 2^32. A 32-bit size_t holds that much only just, and not the row
// buffers beside it.
static_assert(maxImagePixels * 64 / 8 + 2 * maxImagePixels < (std::uint64_t{1} << 32));

constexpr std::array<unsigned char, 8> pngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// The seven Adam7 passes: where each starts and how far apart its pixels lie.
constexpr std::array<std::uint32_t, 7> adam7XStart = {0, 4, 0, 2, 0, 1, 0};
constexpr std::array<std::uint32_t, 7> adam7YStart = {0, 0, 4, 0, 2, 0, 1};
constexpr std::array<std::uint32_t, 7> adam7XStep = {8, 8, 4, 4, 2, 2, 1};
constexpr std::array<std::uint32_t, 7> adam7YStep = {8, 8, 8, 4, 4, 2, 2};

std::uint32_t readBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

unsigned readBigEndian16(const unsigned char* bytes) {
    return (bytes[0] << 8) | bytes[1];
}

unsigned channelCount(std::uint32_t colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

unsigned checkColorTypeAndDepth(std::uint32_t colorType, std::uint32_t depth) {
    switch (colorType) {
    case 0:
        return (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) ? 0 : 37;
    case 2:
    case 4:
    case 6:
        return (depth == 8 || depth == 16) ? 0 : 37;
    case 3:
        return (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? 0 : 37;
    default:
        return 31;
    }
}

unsigned readHeader(PngHeaderInfo& info, const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return 48;
    }
    if (size < 29) {
        return 27;
    }
    if (!std::equal(pngSignature.begin(), pngSignature.end(), data)) {
        return 28;
    }
    if (std::memcmp(data + 12, "IHDR", 4) != 0) {
        return 29;
    }
    info.width = readBigEndian32(data + 16);
    info.height = readBigEndian32(data + 20);
    info.bitDepth = data[24];
    info.colorType = data[25];
    info.compressionMethod = data[26];
    info.filterMethod = data[27];
    info.interlaceMethod = data[28];
    if (info.compressionMethod != 0) {
        return 32;
    }
    if (info.filterMethod != 0) {
        return 33;
    }
    if (info.interlaceMethod > 1) {
        return 34;
    }
    return checkColorTypeAndDepth(info.colorType, info.bitDepth);
}

unsigned readPalette(PngHeaderInfo& info, const unsigned char* chunk, std::uint32_t length) {
    const std::uint32_t entries = length / 3;
    if (entries > 256) {
        return 38;
    }
    info.palette.resize(std::size_t{entries} * 4);
    for (std::uint32_t i = 0; i < entries; ++i) {
        info.palette[4 * i + 0] = chunk[3 * i + 0];
        info.palette[4 * i + 1] = chunk[3 * i + 1];
        info.palette[4 * i + 2] = chunk[3 * i + 2];
        info.palette[4 * i + 3] = 255;
    }
    return 0;
}

unsigned readTransparency(PngHeaderInfo& info, const unsigned char* chunk, std::uint32_t length) {
    switch (info.colorType) {
    case 3:
        if (length > info.palette.size() / 4) {
            return 39;
        }
        for (std::uint32_t i = 0; i < length; ++i) {
            info.palette[4 * i + 3] = chunk[i];
        }
        return 0;
    case 0:
        if (length != 2) {
            return 40;
        }
        info.keyRed = info.keyGreen = info.keyBlue = readBigEndian16(chunk);
        info.keyDefined = true;
        return 0;
    case 2:
        if (length != 6) {
            return 41;
        }
        info.keyRed = readBigEndian16(chunk);
        info.keyGreen = readBigEndian16(chunk + 2);
        info.keyBlue = readBigEndian16(chunk + 4);
        info.keyDefined = true;
        return 0;
    default:
        return 42;
    }
}

// The IDAT data of an image, where they lie in the file: the pieces of one zlib stream.
struct ImageData {
    std::vector<InflatePiece> pieces;
    std::size_t size = 0;
};

// Walks the chunks after IHDR up to IEND, noting the IDAT data and reading PLTE and tRNS.
unsigned walkChunks(PngHeaderInfo& info, ImageData& idat, const unsigned char* data,
                    std::size_t size) {
    std::size_t pos = 33;
    for (;;) {
        // pos may lie up to 4 bytes past the end, where the last chunk's CRC is missing.
        if (pos >= size || size - pos <= 8) {
            return 30;
        }
        const std::uint32_t length = readBigEndian32(data + pos);
        if ((length & 0x80000000u) != 0) {
            return 63;
        }
        // The chunk's data must lie inside the file; its CRC may not.
        if (length > size - pos - 8) {
            return 35;
        }
        const unsigned char* type = data + pos + 4;
        const unsigned char* chunk = data + pos + 8;
        bool lastChunk = false;
        unsigned error = 0;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.pieces.push_back(InflatePiece{chunk, length});
            idat.size += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            lastChunk = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            error = readPalette(info, chunk, length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            error = readTransparency(info, chunk, length);
        } else if ((type[0] & 0x20) == 0) {
            error = 69;
        }
        if (error != 0) {
            return error;
        }
        pos += 12 + std::size_t{length}; // length, type, data and the CRC, which is not checked
        if (lastChunk) {
            return 0;
        }
    }
}

unsigned checkImageSize(const PngHeaderInfo& info) {
    const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
    if (pixels > maxImagePixels || info.width > maxImagePixels || info.height > maxImagePixels) {
        return errorImageTooLarge;
    }
    return 0;
}

struct PassShape {
    std::size_t columns = 0;
    std::size_t rows = 0;
};

PassShape adam7PassShape(const PngHeaderInfo& info, unsigned pass) {
    PassShape shape;
    if (info.width > adam7XStart[pass]) {
        shape.columns = (info.width - adam7XStart[pass] + adam7XStep[pass] - 1) / adam7XStep[pass];
    }
    if (info.height > adam7YStart[pass]) {
        shape.rows = (info.height - adam7YStart[pass] + adam7YStep[pass] - 1) / adam7YStep[pass];
    }
    return shape;
}

// A scanline's bytes after its filter byte.
std::uint64_t scanlineBytes(std::uint64_t columns, std::uint64_t bitsPerPixel) {
    return (columns * bitsPerPixel + 7) / 8;
}

// How many bytes of decompressed data the scanlines of the image take.
std::uint64_t scanlineDataSize(const PngHeaderInfo& info, std::uint64_t bitsPerPixel) {
    if (info.interlaceMethod == 0) {
        return std::uint64_t{info.height} * (1 + scanlineBytes(info.width, bitsPerPixel));
    }
    std::uint64_t total = 0;
    for (unsigned pass = 0; pass < 7; ++pass) {
        const PassShape shape = adam7PassShape(info, pass);
        if (shape.columns > 0) {
            total += shape.rows * (1 + scanlineBytes(shape.columns, bitsPerPixel));
        }
    }
    return total;
}

// No wider than the image's scanline, whose size decodePng has checked to fit.
std::size_t passLineBytes(const PassShape& shape, std::size_t bitsPerPixel) {
    return static_cast<std::size_t>(1 + scanlineBytes(shape.columns, bitsPerPixel));
}

// Whether deflate could expand `compressed` bytes to `needed`: needed <= compressed x the ratio,
// asked without the product, which would wrap in a 32-bit size_t past about 4.16 MB.
bool inflateCanReach(std::uint64_t needed, std::size_t compressed) {
    const std::uint64_t leastCompressed =
        needed / maxInflateRatio + (needed % maxInflateRatio != 0 ? 1 : 0);
    return leastCompressed <= compressed;
}

// The sizes decodePng allocates and hands the inflate, each checked to fit in a size_t.
struct DecodeSizes {
    std::size_t scanlineData = 0; // all the decompressed scanlines
    std::size_t rowBytes = 0;     // one image row's scanline after its filter byte
    std::size_t rowSpace = 0;     // two unfiltered rows and an Adam7 pass row's RGBA
    std::size_t pixelBytes = 0;   // the RGBA output
};

bool fitDecodeSizes(const PngHeaderInfo& info, std::uint64_t needed, std::uint64_t bitsPerPixel,
                    DecodeSizes& sizes) {
    const std::uint64_t rowBytes = scanlineBytes(info.width, bitsPerPixel);
    const std::uint64_t rgbaBytes = info.interlaceMethod != 0 ? std::uint64_t{info.width} * 4 : 0;
    return sizeFromWide(needed, sizes.scanlineData) && sizeFromWide(rowBytes, sizes.rowBytes) &&
           sizeFromWide(2 * rowBytes + rgbaBytes, sizes.rowSpace) &&
           sizeFromWide(std::uint64_t{info.width} * info.height * 4, sizes.pixelBytes);
}

// Takes the scanlines from the streaming inflate as they are completed: each is unfiltered from
// the inflate's window (which must keep the filtered bytes: later data may refer back to them)
// into a row of its own, then converted into the output. 8-bit RGBA rows of a non-interlaced
// image are unfiltered straight into the output; an Adam7 pass row is converted to RGBA and its
// pixels spread over the image. Without `out` (an image of no pixels) only the filter types are
// read.
//
// The first fault ends the work but not the inflate, so that the codes keep their order: an
// inflate error first, then missing scanlines, then a bad filter type (anywhere in the image,
// even after a bad palette index), then a palette index outside the palette.
struct RowStream {
    const PngHeaderInfo* info = nullptr;
    std::size_t bitsPerPixel = 0;
    std::array<RowUnfilter, 5> unfilters{};
    RowConverter convert = nullptr;
    unsigned char* out = nullptr;
    bool interlaced = false;
    // The pass being read (always 0 without interlace), its shape and scanline size, the row.
    unsigned pass = 0;
    PassShape shape;
    std::size_t lineBytes = 0;
    std::size_t row = 0;
    bool done = false;
    // The unfiltered row above (null at the start of a pass) and the one to unfilter into; the
    // RGBA form of an Adam7 pass row.
    unsigned char* above = nullptr;
    unsigned char* current = nullptr;
    unsigned char* spare = nullptr;
    unsigned char* passRgba = nullptr;
    bool badFilter = false;
    unsigned convertError = 0;
};

// Moves on to the next pass that has scanlines, or marks the image done.
void startPass(RowStream& rows, unsigned pass) {
    rows.row = 0;
    rows.above = nullptr;
    if (!rows.interlaced) {
        rows.shape = PassShape{rows.info->width, rows.info->height};
        rows.lineBytes = passLineBytes(rows.shape, rows.bitsPerPixel);
        rows.done = rows.shape.rows == 0;
        return;
    }
    for (; pass < 7; ++pass) {
        const PassShape shape = adam7PassShape(*rows.info, pass);
        if (shape.columns > 0 && shape.rows > 0) {
            rows.pass = pass;
            rows.shape = shape;
            rows.lineBytes = passLineBytes(shape, rows.bitsPerPixel);
            return;
        }
    }
    rows.done = true;
}

// Puts the `columns` RGBA pixels of one pass row at columns xStart, xStart + xStep, ... of the
// image row `out`.
void spreadPassRow(unsigned char* out, const unsigned char* rgba, std::size_t columns,
                   std::size_t xStart, std::size_t xStep) {
    unsigned char* pixel = out + 4 * xStart;
    for (std::size_t column = 0; column < columns; ++column, pixel += 4 * xStep) {
        std::memcpy(pixel, rgba + 4 * column, 4);
    }
}

void takeScanline(RowStream& rows, const unsigned char* line) {
    if (rows.badFilter) {
        return;
    }
    if (line[0] > 4) {
        rows.badFilter = true;
        return;
    }
    if (rows.out == nullptr || rows.convertError != 0) {
        return;
    }
    const PngHeaderInfo& info = *rows.info;
    const std::size_t rowBytes = rows.lineBytes - 1;
    const RowUnfilter unfilter = rows.unfilters[line[0]];
    const std::size_t outRowBytes = std::size_t{info.width} * 4;
    if (!rows.interlaced) {
        unsigned char* outRow = rows.out + rows.row * outRowBytes;
        if (rows.convert == nullptr) {
            unfilter(outRow, line + 1, rows.above, rowBytes);
            rows.above = outRow;
            return;
        }
        unfilter(rows.current, line + 1, rows.above, rowBytes);
        rows.convertError = rows.convert(outRow, rows.current, info.width, info);
    } else {
        unfilter(rows.current, line + 1, rows.above, rowBytes);
        const unsigned char* rgba = rows.current;
        if (rows.convert != nullptr) {
            rows.convertError = rows.convert(rows.passRgba, rows.current, rows.shape.columns, info);
            rgba = rows.passRgba;
        }
        const std::size_t y = adam7YStart[rows.pass] + rows.row * adam7YStep[rows.pass];
        spreadPassRow(rows.out + y * outRowBytes, rgba, rows.shape.columns, adam7XStart[rows.pass],
                      adam7XStep[rows.pass]);
    }
    rows.above = rows.current;
    std::swap(rows.current, rows.spare);
}

// The inflate's drain: every whole scanline there is; anything after the image's last one is
// taken and ignored.
std::size_t takeScanlines(void* context, const unsigned char* bytes, std::size_t count) {
    RowStream& rows = *static_cast<RowStream*>(context);
    std::size_t taken = 0;
    while (!rows.done && count - taken >= rows.lineBytes) {
        takeScanline(rows, bytes + taken);
        taken += rows.lineBytes;
        if (++rows.row == rows.shape.rows) {
            if (rows.interlaced) {
                startPass(rows, rows.pass + 1);
            } else {
                rows.done = true;
            }
        }
    }
    return rows.done ? count : taken;
}

// A drain for data too short to be the image's: it only lets the inflate find its own errors.
std::size_t takeEverything(void*, const unsigned char*, std::size_t count) {
    return count;
}

template <typename Pixels>
unsigned decodePng(Pixels& out, PngHeaderInfo& info, const unsigned char* data, std::size_t size) {
    ImageData idat;
    unsigned error = walkChunks(info, idat, data, size);
    if (error == 0) {
        error = checkImageSize(info);
    }
    if (error != 0) {
        return error;
    }
    const std::size_t bitsPerPixel = info.bitDepth * channelCount(info.colorType);
    const std::uint64_t needed = scanlineDataSize(info, bitsPerPixel);
    if (!inflateCanReach(needed, idat.size)) {
        error = inflateZlibStreaming(idat.pieces.data(), idat.pieces.size(), 0, 0, takeEverything,
                                     nullptr);
        return error != 0 ? error : errorScanlinesMissing;
    }
    DecodeSizes sizes;
    if (!fitDecodeSizes(info, needed, bitsPerPixel, sizes)) {
        return errorImageTooLarge;
    }
    const std::size_t rowBytes = sizes.rowBytes;
    RowStream rows;
    rows.info = &info;
    rows.bitsPerPixel = bitsPerPixel;
    rows.unfilters = chooseRowUnfilters((bitsPerPixel + 7) / 8);
    rows.convert = chooseRowConverter(info);
    rows.interlaced = info.interlaceMethod != 0;
    out.resize(sizes.pixelBytes);
    if (sizes.pixelBytes > 0) {
        rows.out = out.data();
    }
    // Two unfiltered rows and an Adam7 pass row's RGBA; none of it is read before it is written.
    const bool ownRows = rows.out != nullptr && (rows.interlaced || rows.convert != nullptr);
    const std::unique_ptr<unsigned char[]> rowSpace(ownRows ? new unsigned char[sizes.rowSpace]
                                                            : nullptr);
    if (ownRows) {
        rows.current = rowSpace.get();
        rows.spare = rowSpace.get() + rowBytes;
        rows.passRgba = rowSpace.get() + 2 * rowBytes;
    }
    startPass(rows, 0);
    // The drain leaves at most a scanline less a byte, and none is longer than all of them: an
    // image of no scanlines but a huge width (no height) asks for no window room at all.
    const std::size_t heldBack = std::min(1 + rowBytes, sizes.scanlineData);
    error = inflateZlibStreaming(idat.pieces.data(), idat.pieces.size(), sizes.scanlineData,
                                 heldBack, takeScanlines, &rows);
    if (error != 0) {
        return error;
    }
    if (!rows.done) {
        return errorScanlinesMissing;
    }
    if (rows.badFilter) {
        return 36;
    }
    return rows.convertError;
}

template <typename Pixels>
unsigned decodeInto(Pixels& pixels, std::uint32_t& width, std::uint32_t& height,
                    const unsigned char* data, std::size_t size, PngHeaderInfo& info) {
    info = PngHeaderInfo{};
    width = 0;
    height = 0;
    unsigned error = readHeader(info, data, size);
    width = info.width; // still 0 when the header could not be read
    height = info.height;
    if (error == 0) {
        error = decodePng(pixels, info, data, size);
    }
    return error;
}

} // namespace

unsigned pngToRgba(ByteBuffer& pixels, std::uint32_t& width, std::uint32_t& height,
                   const unsigned char* data, std::size_t size, PngHeaderInfo& info) {
    return decodeInto(pixels, width, height, data, size, info);
}

unsigned pngToRgba(ByteBuffer& pixels, std::uint32_t& width, std::uint32_t& height,
                   const unsigned char* data, std::size_t size) {
    PngHeaderInfo info;
    return decodeInto(pixels, width, height, data, size, info);
}

unsigned pngToRgba(std::vector<unsigned char>& pixels, std::uint32_t& width, std::uint32_t& height,
                   const unsigned char* data, std::size_t size, PngHeaderInfo& info) {
    return decodeInto(pixels, width, height, data, size, info);
}

unsigned pngToRgba(std::vector<unsigned char>& pixels, std::uint32_t& width, std::uint32_t& height,
                   const unsigned char* data, std::size_t size) {
    PngHeaderInfo info;
    return decodeInto(pixels, width, height, data, size, info);
}

const char* decodeErrorText(unsigned code) {
    switch (code) {
    case 0:
        return "no error";
    case 10:
        return "the compressed data ended inside a Huffman code";
    case 11:
        return "a Huffman code led to a branch that no code uses";
    case 13:
        return "a repeat of the previous code length ran past the header's lengths";
    case 14:
        return "a run of zero code lengths ran past the header's lengths";
    case 15:
        return "a long run of zero code lengths ran past the header's lengths";
    case 16:
        return "a code-length symbol above 18";
    case 18:
        return "a distance symbol above 29";
    case 20:
        return "a compressed block of the invalid type 3";
    case 21:
        return "a stored block whose NLEN is not the one's complement of LEN";
    case 23:
        return "a stored block reaches past the compressed data";
    case 24:
        return "the zlib header check value is not a multiple of 31";
    case 25:
        return "the zlib compression method is not deflate or its window is too large";
    case 26:
        return "the zlib stream asks for a preset dictionary";
    case 27:
        return "the file is too short to hold a PNG header";
    case 28:
        return "the PNG signature does not match";
    case 29:
        return "the first chunk is not IHDR";
    case 30:
        return "the file ended before an IEND chunk";
    case 31:
        return "the colour type is not 0, 2, 3, 4 or 6";
    case 32:
        return "the compression method is not 0";
    case 33:
        return "the filter method is not 0";
    case 34:
        return "the interlace method is not 0 or 1";
    case 35:
        return "a chunk's length reaches the end of the file";
    case 36:
        return "a scanline's filter type is above 4";
    case 37:
        return "the bit depth is not allowed for the colour type";
    case 38:
        return "the palette has more than 256 entries";
    case 39:
        return "the tRNS chunk has more values than the palette has entries";
    case 40:
        return "the greyscale tRNS chunk is not 2 bytes long";
    case 41:
        return "the RGB tRNS chunk is not 6 bytes long";
    case 42:
        return "a tRNS chunk in an image that has an alpha channel";
    case 46:
        return "an 8-bit palette index outside the palette";
    case 47:
        return "a palette index below 8 bits outside the palette";
    case 48:
        return "the file is empty";
    case 49:
        return "a dynamic block header lies too near the end of the compressed data";
    case 50:
        return "the compressed data ended before the extra bits of a code-length repeat";
    case 51:
        return "the compressed data ended before the extra bits of a length or distance";
    case 52:
        return "the compressed data ended before a block header or stored block length";
    case 53:
        return "fewer than 2 bytes of zlib data";
    case 55:
        return "an over-subscribed Huffman code";
    case 63:
        return "a chunk length with its top bit set";
    case 64:
        return "the end-of-block symbol has no code";
    case 69:
        return "an unknown critical chunk";
    case 80:
        return "a back-reference distance reaches before the start of the output";
    case 81:
        return "a repeat of the previous code length where there is none";
    case 82:
        return "a code length above the tree's maximum";
    case 90:
        return "the image is too large";
    case 91:
        return "the decompressed data are too short for the image's scanlines";
    case 92:
        return "the decompressed data do not fit in the room given for them";
    default:
        return "unknown error code";
    }
}
