#include "runlength.h"

#include "bmpformat.h"
#include "chunkreader.h"

namespace bmp24to8 {

RunLengthRows::RunLengthRows(ChunkReader &reader, std::int64_t width, int bits)
    : reader_(reader), width_(width), bits_(bits), stored_(bmp::storedRowBytes(width, bits) * 8 / bits),
      row_(size_t(stored_) + 1)
{
}

Failure RunLengthRows::next(const std::uint8_t *&row, std::int64_t &stoppedAt, bool last)
{
    row = row_.data();
    std::int64_t column = 0;
    const auto stop = [&](Failure failure) {
        stoppedAt = column;
        return failure;
    };
    if (skipped_)
        return stop(Failure::UndefinedPixel);
    while (!(last && column >= width_)) {
        // Only a row's start can find the picture ended: every later pixel is undefined.
        if (ended_)
            return stop(Failure::UndefinedPixel);
        const std::uint8_t *got = reader_.take(2);
        if (!got)
            return stop(reader_.failure());
        const int count = got[0];
        const int value = got[1];
        if (count > 0) {
            // A run of one index, or in 4 bits of two taking turns.
            if (count > stored_ - column)
                return stop(Failure::RunPastRow);
            for (int i = 0; i < count; ++i)
                row_[size_t(column + i)] = bits_ == 8 ? std::uint8_t(value) : std::uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F);
            column += count;
        } else if (value == 0 || value == 1) {
            // The row's end, or the picture's.
            ended_ = value == 1;
            return column >= width_ ? Failure::None : stop(Failure::UndefinedPixel);
        } else if (value == 2) {
            // A skip leaves the pixels it passes undefined: harmless only
            // within the row's padding.
            const std::uint8_t *skip = reader_.take(2);
            if (!skip)
                return stop(reader_.failure());
            if ((skip[0] != 0 || skip[1] != 0) && column < width_)
                return stop(Failure::UndefinedPixel);
            if (skip[0] > stored_ - column)
                return stop(Failure::RunPastRow);
            column += skip[0];
            skipped_ = skip[1] != 0;
        } else {
            // `value` indexes as they are, padded to a whole 16-bit word.
            if (value > stored_ - column)
                return stop(Failure::RunPastRow);
            const std::int64_t bytes = bits_ == 8 ? value : (value + 1) / 2;
            const std::uint8_t *packed = reader_.take(bytes + bytes % 2);
            if (!packed)
                return stop(reader_.failure());
            for (std::int64_t i = 0; i < value; ++i)
                row_[size_t(column + i)] = bits_ == 8 ? packed[i] : std::uint8_t(i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F);
            column += value;
        }
    }
    return Failure::None;
}

} // namespace bmp24to8
