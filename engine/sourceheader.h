// Reading and validating a source's 54-byte header.
//
// Takes an open source positioned at its first byte; gives the dimensions and
// where the pixel rows start, or the reason the file is refused. Every test
// runs before any pixel memory is allocated, in 64-bit arithmetic, so a forged
// header can never make the program allocate more than the file itself holds.
#pragma once

#include "bmp24to8/engine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bmp24to8 {

class ByteSource;

struct SourceHeader
{
    std::int32_t width = 0;
    std::int64_t rows = 0;            // |height|
    bool topDown = false;       // negative height: rows stored top row first
    std::int64_t pixelDataOffset = 0;
    std::int64_t fileSize = 0;        // ByteSource::kSizeUnknown for a stream not yet read to its end
    int bitsPerPixel = 24;            // 1, 4, 8 and 32 only where any BMP is accepted
    // 32 bits: which byte of a pixel's four holds blue, green and red, and
    // alpha (-1: none).
    std::array<int, 4> byteOf{0, 1, 2, -1};
    // 32 bits without masks: the fourth bytes are alpha unless every one of
    // them is 0, as the tools that save transparency there read them back.
    bool fourthByteMayBeAlpha = false;
    // 8 or 4 bits whose pixels are run-length encoded (compression 1 or 2),
    // and how many bytes the header says the encoded data takes (0: not said).
    bool runLength = false;
    std::int64_t runLengthBytes = 0;
    // 1, 4 and 8 bits: the palette's colours, blue, green, red.
    std::vector<std::array<std::uint8_t, 3>> palette;
};

// The tests, in this order: signature, information header size, bits per pixel,
// compression, colour space (newer headers only), dimensions, pixel data
// offset, and that the file holds every pixel byte (the filler after the last
// row may be missing). A test whose header bytes are missing gives Truncated.
// The newer headers of 108 and 124 bytes are accepted only when `newerHeaders`;
// 32-bit and palettized pictures only when `anyBmp`, which reads the palette
// or the colour masks too and tests them before the dimensions.
Problem ReadSourceHeader(ByteSource &source, SourceHeader &header, bool newerHeaders = false, bool anyBmp = false);

// The last two tests, which need the file's size: the pixel data offset lies
// inside the file, and the file holds every pixel byte. A stream's are made
// once its size is known (the engine reads it to its end when a later step
// fails), so that it is refused as a file of the same bytes is.
Problem SizeProblem(const SourceHeader &header, std::int64_t fileSize);

} // namespace bmp24to8
