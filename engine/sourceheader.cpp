#include "sourceheader.h"

#include "bmpformat.h"
#include "bmp24to8/engine.h"
#include "codecs.h"

#include <algorithm>
#include <limits>
#include <string>

namespace bmp24to8 {

namespace {

// Where the colour of a mask sits in a 32-bit pixel: the byte it covers
// whole, or -1.
int ByteOfMask(std::uint32_t mask)
{
    for (int byte = 0; byte < 4; ++byte) {
        if (mask == 0xFFu << (8 * byte))
            return byte;
    }
    return -1;
}

} // namespace

Problem ReadSourceHeader(ByteSource &source, SourceHeader &header, bool newerHeaders, bool anyBmp)
{
    newerHeaders = newerHeaders || anyBmp;
    std::int64_t fileSize = source.size();
    const bool stream = fileSize == ByteSource::kSizeUnknown;
    if (fileSize < 0 && !stream)
        return {Failure::CannotOpen};
    // The header's bytes, read as far as each test needs and no further: a
    // small picture from a pipe is answered without waiting for the pipe to
    // close, and a stream whose end comes first has its size known then.
    std::string bytes;
    bool failed = false;
    const auto holds = [&](const bmp::Field &field) {
        const std::int64_t want = field.end();
        while (!failed && std::int64_t(bytes.size()) < want && (stream ? fileSize == ByteSource::kSizeUnknown : std::int64_t(bytes.size()) < fileSize)) {
            const size_t got = bytes.size();
            bytes.resize(size_t(stream ? want : std::min(want, fileSize)));
            const std::int64_t count = source.read(bytes.data() + got, std::int64_t(bytes.size() - got));
            bytes.resize(got + size_t(std::max<std::int64_t>(count, 0)));
            if (count == 0 && stream)
                fileSize = std::int64_t(got);
            else if (count <= 0)
                failed = true;
        }
        return std::int64_t(bytes.size()) >= want;
    };
    // A test whose bytes are missing: the file is too short, unless reading failed.
    const auto missing = [&failed](Failure failure) { return Problem{failed ? Failure::CannotOpen : failure}; };
    const auto read = [&bytes](const bmp::Field &field) {
        return std::string_view(bytes).substr(size_t(field.offset), size_t(field.size));
    };

    if (!holds(bmp::field::signature) || read(bmp::field::signature) != std::string_view("BM"))
        return missing(Failure::NotBmp);

    if (!holds(bmp::field::infoHeaderSize))
        return missing(Failure::Truncated);
    const std::int32_t pixelDataOffset = DWordToNumber(read(bmp::field::pixelDataOffset));
    const std::int32_t infoHeaderSize = DWordToNumber(read(bmp::field::infoHeaderSize));
    const bool newer = infoHeaderSize == bmp::kVersion4InfoHeaderSize || infoHeaderSize == bmp::kVersion5InfoHeaderSize;
    // The 40-byte header with the colour masks in it (52 bytes), and the
    // alpha mask too (56), as editors write it without colour space information.
    const bool withMasks = infoHeaderSize == bmp::kMasksInfoHeaderSize || infoHeaderSize == bmp::kAlphaMaskInfoHeaderSize;
    // OS/2's headers: the first one's sizes are 16-bit and its palette
    // entries 3 bytes; the second's (16 or 64 bytes) lay their fields out as
    // the 40-byte header does, the shorter one ending after the bit count.
    const bool core = infoHeaderSize == bmp::kCoreInfoHeaderSize;
    const bool os2 = infoHeaderSize == bmp::kOs2ShortInfoHeaderSize || infoHeaderSize == bmp::kOs2InfoHeaderSize;
    const bmp::Field bitsField = core ? bmp::field::coreBitsPerPixel : bmp::field::bitsPerPixel;
    // A 32-bit or palettized picture that any BMP's reading would take, for
    // the refusals without it.
    const auto readableAsAnyBmp = [&] {
        if (!holds(bmp::field::compression))
            return false;
        const int bits = WordToNumber(read(bmp::field::bitsPerPixel));
        const std::int32_t compression = DWordToNumber(read(bmp::field::compression));
        return ((bits == 1 || bits == 4 || bits == 8) && compression == 0) || (bits == 32 && (compression == 0 || compression == 3))
               || (bits == 8 && compression == 1) || (bits == 4 && compression == 2);
    };
    // A 24-bit, uncompressed picture in sRGB, as the newer headers' reading takes it.
    const auto readableWithNewerHeader = [&] {
        const bmp::Field space = bmp::field::colourSpaceType;
        if (!newer || !holds(space))
            return false;
        const std::int32_t type = DWordToNumber(read(space));
        return WordToNumber(read(bmp::field::bitsPerPixel)) == 24 && DWordToNumber(read(bmp::field::compression)) == 0
               && (type == bmp::kColourSpaceSrgb || type == bmp::kColourSpaceWindows);
    };
    if (infoHeaderSize != bmp::kInfoHeaderSize && !(newer && newerHeaders) && !((withMasks || core || os2) && anyBmp)) {
        Problem problem{Failure::HeaderSizeMismatch, 0, 0, {}, infoHeaderSize};
        problem.readableAsAnyBmp = (newer || withMasks || infoHeaderSize == bmp::kOs2InfoHeaderSize) && readableAsAnyBmp();
        if ((core || infoHeaderSize == bmp::kOs2ShortInfoHeaderSize) && holds(bitsField)) {
            const int bits = WordToNumber(read(bitsField));
            problem.readableAsAnyBmp = bits == 1 || bits == 4 || bits == 8 || bits == 24;
        }
        problem.readableWithNewerHeader = readableWithNewerHeader();
        return problem;
    }
    const std::int64_t headerSize = bmp::kFileHeaderSize + infoHeaderSize;

    if (!holds(bitsField))
        return missing(Failure::Truncated);
    const std::int32_t width = core ? WordToNumber(read(bmp::field::coreWidth)) : DWordToNumber(read(bmp::field::width));
    const std::int32_t height = core ? WordToNumber(read(bmp::field::coreHeight)) : DWordToNumber(read(bmp::field::height));
    const int bits = WordToNumber(read(bitsField));
    const bool otherDepth = bits == 1 || bits == 4 || bits == 8 || bits == 32;
    // Sixteen bits hold 5 or 6 bits a colour, which 24-bit colours can
    // widen in more than one way: no output would be the picture's only twin.
    if (bits == 16 && anyBmp)
        return {Failure::SixteenBit};
    if (bits != 24 && !(anyBmp && otherDepth)) {
        Problem problem{Failure::NotTwentyFourBit};
        problem.readableAsAnyBmp = readableAsAnyBmp();
        return problem;
    }

    // From here on every test needs the whole header.
    if (!holds({0, headerSize}))
        return missing(Failure::Truncated);
    // The shorter OS/2 headers hold no compression: none. For OS/2, 3 is a
    // compression of its own, not colour masks.
    const bool shortHeader = core || infoHeaderSize == bmp::kOs2ShortInfoHeaderSize;
    const std::int32_t compression = shortHeader ? 0 : DWordToNumber(read(bmp::field::compression));
    header.runLength = anyBmp && ((bits == 8 && compression == 1) || (bits == 4 && compression == 2));
    if (compression != 0 && !(bits == 32 && compression == 3 && !os2) && !header.runLength)
        return {Failure::Compressed};
    if (header.runLength)
        header.runLengthBytes = std::uint32_t(DWordToNumber(read(bmp::field::imageSize)));
    // An output has the 40-byte header, which holds no colour space: only
    // pixels meant as sRGB are the same pixels there.
    if (newer) {
        const std::int32_t space = DWordToNumber(read(bmp::field::colourSpaceType));
        if (space != bmp::kColourSpaceSrgb && space != bmp::kColourSpaceWindows)
            return {Failure::ColourSpaceWouldBeLost};
    }

    // The colour masks or the palette, and where they end.
    std::int64_t headerEnd = headerSize;
    header.bitsPerPixel = bits;
    if (bits == 32 && compression == 3) {
        // After a 40-byte header, three masks follow it; a longer header
        // holds them, from 56 bytes on with the alpha mask after them.
        const bool alphaMask = infoHeaderSize >= bmp::kAlphaMaskInfoHeaderSize;
        const bmp::Field masks{bmp::kHeaderSize, alphaMask ? 16 : 12};
        if (infoHeaderSize == bmp::kInfoHeaderSize)
            headerEnd += masks.size;
        if (!holds(masks))
            return missing(Failure::Truncated);
        const auto mask = [&](int k) { return std::uint32_t(DWordToNumber(read({masks.offset + 4 * k, 4}))); };
        const bool alpha = alphaMask && mask(3) != 0;
        header.byteOf = {ByteOfMask(mask(2)), ByteOfMask(mask(1)), ByteOfMask(mask(0)), alpha ? ByteOfMask(mask(3)) : -1};
        // Each mask a whole byte of its own.
        unsigned bytesTaken = 0;
        for (int k = 0; k < (alpha ? 4 : 3); ++k) {
            const int byte = header.byteOf[size_t(k)];
            if (byte < 0 || (bytesTaken & (1u << byte)))
                return {Failure::UnsupportedMasks};
            bytesTaken |= 1u << byte;
        }
    } else if (bits == 32) {
        header.fourthByteMayBeAlpha = true;
    } else if (bits <= 8) {
        const std::int64_t most = std::int64_t(1) << bits;
        // OS/2's first header gives no count, and writers leave out entries
        // no pixel uses: its palette is what fits before the pixels.
        const std::int64_t entrySize = core ? 3 : 4;
        const std::int64_t used = shortHeader ? 0 : std::uint32_t(DWordToNumber(read(bmp::field::coloursUsed)));
        const std::int64_t entries = core && pixelDataOffset >= headerEnd ? std::min(most, (pixelDataOffset - headerEnd) / 3)
                                     : used == 0                         ? most
                                                                         : used;
        // A pixel data offset inside the headers is that offset's fault, found below.
        if (entries > most || (pixelDataOffset >= headerEnd && headerEnd + entrySize * entries > pixelDataOffset))
            return {Failure::BadPalette};
        const bmp::Field palette{headerEnd, entrySize * entries};
        if (!holds(palette))
            return missing(Failure::Truncated);
        header.palette.resize(size_t(entries));
        for (std::int64_t k = 0; k < entries; ++k) {
            const std::string_view entry = read({palette.offset + entrySize * k, 3});
            header.palette[size_t(k)] = {std::uint8_t(entry[0]), std::uint8_t(entry[1]), std::uint8_t(entry[2])};
        }
        headerEnd = palette.end();
    }

    if (width < 0 || height == std::numeric_limits<std::int32_t>::min())
        return {Failure::InvalidDimensions};
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : std::int64_t(height);
    // The 8-bit output is the larger of the two; every size it declares must fit.
    if (bmp::pixelDataOffset(false) + rows * bmp::eightBitRowBytes(width) > bmp::kLargestFile)
        return {Failure::InvalidDimensions};

    if (pixelDataOffset < headerEnd)
        return {Failure::BadPixelDataOffset};

    header.width = width;
    header.rows = rows;
    header.topDown = height < 0;
    header.pixelDataOffset = pixelDataOffset;
    header.fileSize = fileSize;
    return SizeProblem(header, fileSize);
}

Problem SizeProblem(const SourceHeader &header, std::int64_t fileSize)
{
    if (fileSize == ByteSource::kSizeUnknown)
        return {};
    if (header.pixelDataOffset > fileSize)
        return {Failure::BadPixelDataOffset};
    // Run-length encoded data has no size of its own: its decoding finds
    // where it ends. Still, each row takes at least two bytes for every 255
    // pixels, so a file too short for that is refused before any memory is
    // taken for the pixels.
    if (header.runLength) {
        if (header.pixelDataOffset + header.rows * ((std::int64_t(header.width) + 254) / 255) * 2 > fileSize)
            return {Failure::Truncated};
        return {};
    }
    // Bounded by the dimension test: rows x row bytes stays far below 2^63.
    if (header.rows > 0 && header.width > 0) {
        const std::int64_t lastPixelEnd = header.pixelDataOffset + (header.rows - 1) * bmp::storedRowBytes(header.width, header.bitsPerPixel)
                                          + bmp::rowDataBytes(header.width, header.bitsPerPixel);
        if (lastPixelEnd > fileSize)
            return {Failure::Truncated};
    }
    return {};
}

} // namespace bmp24to8
