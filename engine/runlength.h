// Run-length encoded pixels, as 8- and 4-bit pictures store them with
// compression 1 and 2: decoded one stored row at a time, into one palette
// index per pixel.
#pragma once

#include "bmp24to8/engine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bmp24to8 {

class ChunkReader;

class RunLengthRows
{
public:
    // `bits` is 8 or 4.
    RunLengthRows(ChunkReader &reader, std::int64_t width, int bits);

    // The next stored row's `width` indexes, in `row`; or why not, with the
    // column (from 0) where the row stopped in `stoppedAt`: a pixel the data
    // leaves undefined (a row ended early, a skip, the picture's end before
    // its last row), a run past the row's stored length, or data that ends
    // too soon. Pixels are never guessed. Runs may fill the row's padding,
    // as some writers encode it; those indexes are dropped. A row ends with
    // its end or the picture's, except the `last`, after whose pixels
    // nothing more is read.
    Failure next(const std::uint8_t *&row, std::int64_t &stoppedAt, bool last);

private:
    ChunkReader &reader_;
    std::int64_t width_;
    int bits_;
    std::int64_t stored_;                 // the pixels a row holds with its padding
    std::vector<std::uint8_t> row_;
    bool ended_ = false;                  // the picture's end has been read
    bool skipped_ = false;                // a skip passed the next row's first pixels
};
} // namespace bmp24to8
