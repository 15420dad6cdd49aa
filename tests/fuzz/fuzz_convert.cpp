// Feeds arbitrary bytes through the whole conversion in memory (header tests,
// colour indexing, reordering, packing and the output bytes) under every
// combination of options, with 32-bit and palettized pictures read or not,
// and checks every written output against the source with a decoder of its
// own: every pixel must come back as the source stored it.
//
// Built with libFuzzer it is a fuzz target; built with replay.cpp it replays
// files, so every finding is kept under tests/crashers and replayed by CTest.
#include "qtconvert.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace bmp24to8;

namespace {

class FuzzHost final : public QtConversionHost
{
public:
    FuzzHost(bool fourBit, int placement, bool anyBmp = false)
        : fourBit_(fourBit), placement_(PalettePlacement(placement)), anyBmp_(anyBmp) {}

    bool fourBitWanted() const override { return fourBit_; }
    bool anyBmpAccepted() const override { return anyBmp_; }
    PalettePlacement palettePlacement() const override { return placement_; }
    void setProgressText(const QString &) override {}
    bool yield() override { return true; }
    bool abortRequested() const override { return false; }
    void AppendError(const QString &line) override
    {
        ++errors;
        lines << line;
    }

    int errors = 0;
    QStringList lines;

private:
    bool fourBit_;
    PalettePlacement placement_;
    bool anyBmp_;
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

qint64 field32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

int field16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// A source's fields where its header puts them: OS/2's first header has
// 16-bit sizes and 3-byte palette entries, and neither it nor OS/2's 16-byte
// header has a compression field.
struct Layout
{
    qint64 width;
    qint64 height;
    int bits;
    qint64 compression;
    int entrySize;
};

Layout layoutOf(const QByteArray &source)
{
    const qint64 size = field32(source, 14);
    if (size == 12)
        return {field16(source, 18), field16(source, 20), field16(source, 24), 0, 3};
    return {field32(source, 18), field32(source, 22), field16(source, 28), size == 16 ? 0 : field32(source, 30), 4};
}

// The colour (blue, green, red) that a source that was converted stores at
// (x, stored row): 24 bits as they are, 32 bits through its masks (blue,
// green, red at bytes 0 to 2 without), fewer through its palette.
const uchar *sourcePixel(const QByteArray &source, const Layout &layout, qint64 x, qint64 storedRow, uchar *colour)
{
    const int bits = layout.bits;
    const qint64 width = layout.width;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const auto *row = reinterpret_cast<const uchar *>(source.constData()) + field32(source, 10) + storedRow * rowBytes;
    if (bits == 24)
        return row + 3 * x;
    if (bits == 32) {
        const uchar *pixel = row + 4 * x;
        for (int channel = 0; channel < 3; ++channel) {
            // Red, green and blue masks at 54, 58 and 62 for bit fields.
            const quint32 mask = layout.compression == 3 ? quint32(field32(source, 62 - 4 * channel)) : 0xFFu << (8 * channel);
            const int byte = mask == 0xFF ? 0 : mask == 0xFF00 ? 1 : mask == 0xFF0000 ? 2 : 3;
            colour[channel] = pixel[byte];
        }
        return colour;
    }
    const int shift = 8 - bits - int(x * bits % 8);
    const int index = (row[x * bits / 8] >> shift) & ((1 << bits) - 1);
    const auto *palette = reinterpret_cast<const uchar *>(source.constData()) + 14 + field32(source, 14);
    for (int channel = 0; channel < 3; ++channel)
        colour[channel] = palette[layout.entrySize * index + channel];
    return colour;
}

// The palette indexes of a run-length encoded source (compression 1 for 8
// bits, 2 for 4), stored row after stored row, -1 where the data defines none:
// the format's own reading, as plain as it can be written.
QVector<int> runLengthIndexes(const QByteArray &source, qint64 width, qint64 rows, int bits)
{
    QVector<int> indexes(qsizetype(width * rows), -1);
    const auto *data = reinterpret_cast<const uchar *>(source.constData());
    const qint64 end = source.size();
    qint64 at = field32(source, 10), x = 0, y = 0;
    const auto put = [&](int index) {
        if (x < width && y < rows)
            indexes[qsizetype(y * width + x)] = index;
        ++x;
    };
    while (at + 1 < end && y < rows) {
        const int count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(bits == 8 ? value : i % 2 ? value & 15 : value >> 4);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 1 >= end)
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const qint64 bytes = bits == 8 ? value : (value + 1) / 2;
            for (int i = 0; i < value && at + (bits == 8 ? i : i / 2) < end; ++i)
                put(bits == 8 ? data[at + i] : i % 2 ? data[at + i / 2] & 15 : data[at + i / 2] >> 4);
            at += bytes + bytes % 2;
        }
    }
    return indexes;
}

// Decodes the output and compares each pixel with the source's.
void checkOutput(const QByteArray &source, const QByteArray &output, bool fourBitAllowed)
{
    check(output.size() >= 54 && output.startsWith("BM"), "output header");
    check(field32(output, 2) == output.size(), "file size field");
    const int bits = field16(output, 28);
    check(bits == 8 || (bits == 4 && fourBitAllowed), "bits per pixel");
    const int entries = 1 << bits;
    check(field32(output, 10) == 54 + 4 * entries, "pixel data offset");
    check(field32(output, 46) == entries, "colours used");
    check(field32(output, 50) >= 0 && field32(output, 50) <= (bits == 4 ? 16 : 256), "important colours");

    const Layout layout = layoutOf(source);
    const qint64 width = layout.width;
    const qint64 storedHeight = layout.height;
    const qint64 rows = storedHeight < 0 ? -storedHeight : storedHeight;
    check(field32(output, 18) == width && field32(output, 22) == rows, "dimensions");
    const qint64 outputRow = bits == 8 ? (width + 3) / 4 * 4 : 4 * ((width + 7) / 8);
    check(output.size() == 54 + 4 * entries + rows * outputRow, "pixel data size");
    if (width == 0)
        return;   // up to 2^31 - 1 rows, all empty

    const auto *palette = reinterpret_cast<const uchar *>(output.constData()) + 54;
    const auto *pixels = reinterpret_cast<const uchar *>(output.constData()) + 54 + 4 * entries;
    uchar colour[3];
    const int sourceBits = layout.bits;
    const bool runLength = (sourceBits == 8 && layout.compression == 1) || (sourceBits == 4 && layout.compression == 2);
    const QVector<int> indexes = runLength ? runLengthIndexes(source, width, rows, sourceBits) : QVector<int>();
    const auto *sourcePalette = reinterpret_cast<const uchar *>(source.constData()) + 14 + field32(source, 14);
    for (qint64 y = 0; y < rows; ++y) {   // output rows, bottom first
        const qint64 storedRow = storedHeight < 0 ? rows - 1 - y : y;
        for (qint64 x = 0; x < width; ++x) {
            const uchar packed = pixels[y * outputRow + (bits == 8 ? x : x / 2)];
            const int index = bits == 8 ? packed : (x % 2 ? packed & 0x0F : packed >> 4);
            const int sourceIndex = runLength ? indexes[qsizetype(storedRow * width + x)] : 0;
            check(sourceIndex >= 0, "an undefined pixel converted");
            const uchar *want = runLength ? sourcePalette + layout.entrySize * sourceIndex : sourcePixel(source, layout, x, storedRow, colour);
            const uchar *got = palette + 4 * index;
            check(got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got[3] == 0, "pixel colour");
        }
        for (qint64 x = bits == 8 ? width : (width + 1) / 2; x < outputRow; ++x)
            check(pixels[y * outputRow + x] == 0, "row padding");
        if (bits == 4 && width % 2)
            check((pixels[y * outputRow + width / 2] & 0x0F) == 0, "filler nibble after an odd row");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray source = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every option combination, with the reading of any BMP off and on.
    for (int combination = 0; combination < 12; ++combination) {
        const bool fourBit = combination % 2;
        FuzzHost host(fourBit, combination / 2 % 3, combination >= 6);
        QByteArray output;
        switch (ConvertBytes(source, output, host)) {
        case ConvertOutcome::Written:
            check(host.errors == 0, "an error line for a written file");
            checkOutput(source, output, fourBit);
            break;
        case ConvertOutcome::Failed:
            check(host.errors == 1 && output.isEmpty(), "one error line and no output");
            break;
        case ConvertOutcome::Interrupted:
            fail("interrupted without being asked");
        }
    }
    return 0;
}

// The same conversion through the files: the source written to `folder`,
// converted with ConvertFile under one combination of options (0 to 5), must
// give the bytes or the error line that the conversion in memory gives.
void CheckThroughFiles(const QByteArray &source, const QString &folder, int combination)
{
    const bool fourBit = combination / 3 > 0;
    const int placement = combination % 3;
    FuzzHost memoryHost(fourBit, placement);
    QByteArray expected;
    const ConvertOutcome inMemory = ConvertBytes(source, expected, memoryHost);

    const QString sourcePath = QDir(folder).filePath(QStringLiteral("source.bmp"));
    const QString destinationPath = QDir(folder).filePath(QStringLiteral("output.bmp"));
    QFile::remove(destinationPath);
    QFile file(sourcePath);
    check(file.open(QIODevice::WriteOnly) && file.write(source) == source.size(), "writing the source");
    file.close();
    FuzzHost fileHost(fourBit, placement);
    check(ConvertFile(sourcePath, destinationPath, fileHost) == inMemory, "the same outcome through the files");
    check(fileHost.lines.size() == 1 ? QString(fileHost.lines.first()).replace(sourcePath, QStringLiteral("<memory>"))
                                           == memoryHost.lines.value(0)
                                     : memoryHost.lines.isEmpty(),
          "the same error line through the files");
    QFile output(destinationPath);
    if (inMemory == ConvertOutcome::Written)
        check(output.open(QIODevice::ReadOnly) && output.readAll() == expected, "the same bytes through the files");
    else
        check(!output.exists(), "no output for a refused file");
}
