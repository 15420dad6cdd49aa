#include "bmp24to8/engine.h"

#include "colourindex.h"
#include "fourbit.h"
#include "picture.h"
#include "reorder.h"
#include "sourceheader.h"
#include "writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace bmp24to8 {

namespace {

// A stream's size: what was read of it and what is left. Unknown when it
// cannot be read to its end.
std::int64_t SizeOfStream(ByteSource &source)
{
    std::int64_t size = source.position();
    std::string rest(std::size_t(1) << 16, '\0');
    for (std::int64_t got; (got = source.read(rest.data(), std::int64_t(rest.size()))) != 0; size += got) {
        if (got < 0)
            return ByteSource::kSizeUnknown;
    }
    return size;
}

Problem ReadAndIndex(ByteSource &source, Picture &picture, ConversionHost &host)
{
    SourceHeader header;
    if (Problem problem = ReadSourceHeader(source, header, host.newerHeadersAccepted(), host.anyBmpAccepted()))
        return problem;
    // A file too short for its header is refused before its pixels are read.
    // A stream's size is known only at its end: where its pixels could not all
    // be read or held, it is read to the end, and the tests of its size go
    // first, as they do for a file. A stop asked for by the user stops.
    const bool stream = header.fileSize == ByteSource::kSizeUnknown;
    const auto sizeProblem = [&] { return SizeProblem(header, SizeOfStream(source)); };
    Problem problem;
    try {
        problem = IndexColours(source, header, picture, host);
    } catch (const std::bad_alloc &) {
        if (!stream)
            throw;
        picture = Picture{};
        if (Problem first = sizeProblem())
            return first;
        throw;
    }
    if (problem && stream && problem.failure != Failure::Aborted && problem.failure != Failure::Interrupted) {
        if (Problem first = sizeProblem())
            return first;
    }
    return problem;
}

// The steps between reading and writing.
Problem Rearrange(Picture &picture, ConversionHost &host)
{
    if (Problem problem = ReorderPalette(picture, host))
        return problem;
    // Read after reordering, so a change made while the pixels were read applies.
    if (WantsFourBit(host.fourBitWanted(), picture.colourCount))
        return PackFourBit(picture, host);
    return {};
}

} // namespace

Prepared::Prepared() : picture_(std::make_unique<Picture>()) {}
Prepared::~Prepared() = default;
Prepared::Prepared(Prepared &&) noexcept = default;
Prepared &Prepared::operator=(Prepared &&) noexcept = default;

int Prepared::colourCount() const
{
    return picture_->colourCount;
}

int Prepared::bitsPerPixel() const
{
    return picture_->fourBitMode ? 4 : 8;
}

std::int64_t Prepared::outputBytes() const
{
    return OutputBytes(*picture_);
}

bool Prepared::partsStay() const
{
    return RowsGoOutAsHeld(*picture_);
}

Problem PrepareSource(ByteSource &source, Prepared &prepared, ConversionHost &host)
{
    try {
        if (Problem problem = ReadAndIndex(source, prepared.picture(), host))
            return problem;
        return Rearrange(prepared.picture(), host);
    } catch (const std::bad_alloc &) {
        // The picture's memory is released as the exception leaves the steps.
        prepared = Prepared();
        return {Failure::NotEnoughMemory};
    }
}

Problem PrepareBytes(std::string_view source, Prepared &prepared, ConversionHost &host)
{
    MemorySource memory(source);
    return PrepareSource(memory, prepared, host);
}

void RenumberHeldRows(Prepared &prepared)
{
    RenumberHeldRows(prepared.picture());
}

Problem WritePicture(const Prepared &prepared, const PartWriter &write)
{
    try {
        // Everything the writing needs is allocated before anything is written.
        OutputParts parts(prepared.picture());
        if (const std::error_code error = write([&parts] { return parts.next(); }))
            return {Failure::CannotWrite, 0, 0, ReasonOf(error)};
        return {};
    } catch (const std::bad_alloc &) {
        return {Failure::NotEnoughMemory};
    }
}

std::string EncodedPicture(const Picture &picture)
{
    std::string output;
    OutputParts parts(picture);
    for (std::string_view part = parts.next(); !part.empty(); part = parts.next())
        output += part;
    return output;
}

std::string EncodedPicture(const Prepared &prepared)
{
    return EncodedPicture(prepared.picture());
}

Problem ConvertBytes(std::string_view source, std::string &output, ConversionHost &host)
{
    Prepared prepared;
    if (Problem problem = PrepareBytes(source, prepared, host))
        return problem;
    output = EncodedPicture(prepared);
    return {};
}

} // namespace bmp24to8
