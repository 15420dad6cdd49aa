// Reading a source: the header tests and their order, colour indexing, progress,
// Abort, and that no refused file ever creates or changes its destination.
#include "qtconvert.h"
#include "conversionfiles.h"
#include "bmp24to8/engine.h"
#include "fakehost.h"
#include "picture.h"
#include "testbmp.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace bmp24to8;

namespace {

// Each refusal line starts with one of these prefixes and ends with the source's path; the tests
// append files_.source or "<memory>" to build the full line.
const QString kNotBmp = QStringLiteral("File Not BMP - ");
const QString kHeaderSize = QStringLiteral(
    "Sorry, only Windows BMP's are currently supported. Send me some OS/2 bitmaps and I will add their "
    "support. (Header size mismatch) - ");
const QString kNot24 = QStringLiteral("Bitmap not 24 bit - ");
const QString kTruncated = QStringLiteral("File truncated - ");
const QString kCompressed = QStringLiteral("Compressed bitmaps are not supported - ");
const QString kDimensions = QStringLiteral("Invalid bitmap dimensions - ");
const QString kOffset = QStringLiteral("Bad pixel data offset - ");

// A valid 2 x 2 source to forge headers from.
QByteArray validSource()
{
    // x + 2 * y numbers the four pixels 0 to 3, so each pixel asks DistinctColour for a different
    // number.
    return MakeSource({.width = 2, .height = 2, .pixel = [](int x, int y) { return DistinctColour(x + 2 * y); }});
}

// Each forgery starts from a fresh valid source, so changes made for one data row never carry over
// into another.
QByteArray forged(std::function<void(QByteArray &)> change)
{
    QByteArray bytes = validSource();
    change(bytes);
    return bytes;
}

// A picture whose stored pixels, in file order, take a new colour each until
// `colours` distinct colours are used, then repeat colour 0.
SampleSource rasterColours(int width, int height, int colours, bool topDown = false)
{
    return {.width = width, .height = height, .topDown = topDown, .pixel = [=](int x, int y) {
                // Bottom-up files store the lowest picture row first. With height 10, picture row
                // y = 9 is stored row 0.
                const int storedRow = topDown ? y : height - 1 - y;
                // n is the pixel's position in file order. With width 30, stored row 8 at x = 16
                // gives n = 256, the 257th colour.
                const int n = storedRow * width + x;
                return DistinctColour(n < colours ? n : 0);
            }};
}

// The bytes of a picture handed out in short, uneven pieces, as a browser's
// stream or a slow pipe may hand them out: each read gives at most the next
// size of `pieces`, in turn. A source that lends gives each piece in memory
// of its own, exactly as large, so that a look past it is caught.
class PieceSource final : public ByteSource
{
public:
    PieceSource(std::string_view bytes, QList<int> pieces, bool lends)
        : whole_(bytes), pieces_(std::move(pieces)), lends_(lends)
    {
    }

    // The whole length is reported at once, even though each read hands out only one piece.
    std::int64_t size() override { return whole_.size(); }
    std::int64_t read(char *to, std::int64_t count) override
    {
        // next_ counts calls and wraps through pieces_. With {5, 1, 65539, 2, 13}, the first read
        // gives at most 5 bytes, the second 1, and the sixth 5 again.
        const int piece = pieces_[next_++ % pieces_.size()];
        return whole_.read(to, std::min<std::int64_t>(count, piece));
    }
    bool seek(std::int64_t offset) override { return whole_.seek(offset); }
    std::int64_t position() override { return whole_.position(); }
    std::int64_t lend(const char *&bytes, std::int64_t count) override
    {
        // A non-lending source answers every lend this way, so that source offers its bytes only
        // through read.
        if (!lends_)
            return kDoesNotLend;
        const char *at = nullptr;
        // Lending draws from the same piece cycle as read, so mixed calls still advance one shared
        // counter.
        const std::int64_t got = whole_.lend(at, std::min<std::int64_t>(count, pieces_[next_++ % pieces_.size()]));
        // Replacing lent_ frees the previous copy. A pointer from an earlier lend is dangling
        // after the next call, which exposes any reader that keeps lent bytes too long.
        lent_ = std::make_unique<char[]>(size_t(got));
        std::copy(at, at + got, lent_.get());
        bytes = lent_.get();
        return got;
    }

private:
    MemorySource whole_;
    QList<int> pieces_;
    bool lends_;
    // Counts both read and lend calls; it indexes pieces_ modulo its size.
    qsizetype next_ = 0;
    std::unique_ptr<char[]> lent_;
};

// Refusal and success both become one byte string. Two sources compare equal only if both are
// refused with the same line or both encode to identical output.
QByteArray Converted(ByteSource &source, bool fourBit)
{
    FakeHost host;
    host.fourBit = fourBit;
    host.placement = PalettePlacement::BootScreen;
    Prepared picture;
    // A Problem that tests true means refusal; its line names the source "<memory>".
    if (const Problem problem = PrepareSource(source, picture, host))
        return "refused: " + QByteArray::fromStdString(FailureLine(problem, "<memory>", {}));
    return QByteArray::fromStdString(EncodedPicture(picture));
}

} // namespace

// Each test converts bytes through files_, and init resets files_ before every test function.
class TestReading : public QObject
{
    Q_OBJECT

private:
    ConversionFiles files_;

    // Errors from this conversion name files_.source, as refusedHeaders checks.
    ConvertOutcome convert(const QByteArray &bytes, FakeHost &host) { return files_.convert(bytes, host); }

    // 1078 = 54 header bytes + 256 palette entries × 4 bytes, so the pixels of an 8-bit output
    // start there.
    QByteArray outputPixels() { return ReadFileBytes(files_.destination).mid(1078); }

private slots:
    // QTest runs init before each test function, so no test sees another's source or destination.
    void init()
    {
        QVERIFY(files_.dir.isValid());
        files_.reset();
    }

    void refusedHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty file") << QByteArray() << kNotBmp;
        QTest::newRow("one byte B") << QByteArray("B") << kNotBmp;
        // The signature check is case-sensitive.
        QTest::newRow("lower-case bm") << forged([](QByteArray &b) { b[0] = 'b'; b[1] = 'm'; }) << kNotBmp;
        QTest::newRow("BA") << forged([](QByteArray &b) { b[1] = 'A'; }) << kNotBmp;
        // Seventeen bytes after a wrong signature still give kNotBmp while "BM" alone gives
        // kTruncated, so the signature is judged before the length.
        QTest::newRow("BA and 17 bytes") << QByteArray("BA").leftJustified(17, '\0') << kNotBmp;
        QTest::newRow("BM alone") << QByteArray("BM") << kTruncated;
        // The header size field occupies bytes 14 to 17, so 17 bytes cannot hold it.
        QTest::newRow("17 bytes") << validSource().left(17) << kTruncated;
        // Sizes used by other BMP header kinds, and sizes near 40, are refused alike.
        for (quint32 size : {12u, 0u, 39u, 41u, 64u, 108u, 124u, 0xFFFFFFFFu})
            QTest::addRow("header size %u", size) << forged([=](QByteArray &b) { PutDWord(b, 14, size); }) << kHeaderSize;
        // The header size is judged as soon as its four bytes are present, before the rest of the
        // header is needed.
        QTest::newRow("header size 12 in 18 bytes") << forged([](QByteArray &b) { PutDWord(b, 14, 12); b.truncate(18); })
                                                    << kHeaderSize;
        QTest::newRow("18 bytes") << validSource().left(18) << kTruncated;
        // The bit count occupies bytes 28 and 29, so 29 bytes cannot hold it.
        QTest::newRow("29 bytes") << validSource().left(29) << kTruncated;
        for (quint16 bits : {0, 1, 4, 8, 16, 23, 25, 32, 48, 65535})
            QTest::addRow("%u bits per pixel", bits) << forged([=](QByteArray &b) { PutWord(b, 28, bits); }) << kNot24;
        // The bit depth is judged as soon as its two bytes are present.
        QTest::newRow("8 bits in 30 bytes") << forged([](QByteArray &b) { PutWord(b, 28, 8); b.truncate(30); }) << kNot24;
        QTest::newRow("30 bytes") << validSource().left(30) << kTruncated;
        // One byte short of the 54-byte header.
        QTest::newRow("53 bytes") << validSource().left(53) << kTruncated;
        for (quint32 compression : {1u, 2u, 3u, 0x80000000u})
            QTest::addRow("compression %u", compression)
                << forged([=](QByteArray &b) { PutDWord(b, 30, compression); }) << kCompressed;
        // Compression is judged before the dimensions, so the bad width is never reported.
        QTest::newRow("compression before dimensions")
            << forged([](QByteArray &b) { PutDWord(b, 30, 1); PutDWord(b, 18, 0x80000000u); }) << kCompressed;
        QTest::newRow("negative width") << forged([](QByteArray &b) { PutDWord(b, 18, 0xFFFFFFFFu); }) << kDimensions;
        QTest::newRow("width -2^31") << forged([](QByteArray &b) { PutDWord(b, 18, 0x80000000u); }) << kDimensions;
        QTest::newRow("height -2^31") << forged([](QByteArray &b) { PutDWord(b, 22, 0x80000000u); }) << kDimensions;
        // 65536 × 32768 one-byte pixels are 2^31 bytes.
        QTest::newRow("8-bit output over 2 GiB")
            << forged([](QByteArray &b) { PutDWord(b, 18, 65536); PutDWord(b, 22, 32768); }) << kDimensions;
        // Width 2147482568 is a multiple of 4 and adds 1078 to reach 2147483646, one under 2^31 −
        // 1. One pixel wider pads the row to 2147482572, which gives 2147483650.
        QTest::newRow("8-bit output one row too wide")
            << forged([](QByteArray &b) { PutDWord(b, 18, 2147482569u); PutDWord(b, 22, 1); }) << kDimensions;
        QTest::newRow("8-bit output just fits, file too short")
            << forged([](QByteArray &b) { PutDWord(b, 18, 2147482568u); PutDWord(b, 22, 1); }) << kTruncated;
        // 0x55555556 × 3 = 2^32 + 2, which wraps to 2 in 32 bits. The row must still count as
        // billions of bytes, so the tiny file is truncated rather than accepted.
        QTest::newRow("3 x width wraps 32 bits")
            << forged([](QByteArray &b) { PutDWord(b, 18, 0x55555556u); PutDWord(b, 22, 1); }) << kTruncated;
        // Negative heights mean top-down. This one passes the sign test but is still too large.
        QTest::newRow("huge top-down height")
            << forged([](QByteArray &b) { PutDWord(b, 22, quint32(-2147483647)); }) << kDimensions;
        // Each one-pixel output row pads to 4 bytes, so 2^31 − 1 rows far exceed the limit.
        QTest::newRow("width 1, height 2^31-1")
            << forged([](QByteArray &b) { PutDWord(b, 18, 1); PutDWord(b, 22, 2147483647); }) << kDimensions;
        // The dimensions are judged before the offset.
        QTest::newRow("dimensions before offset")
            << forged([](QByteArray &b) { PutDWord(b, 18, 0xFFFFFFFFu); PutDWord(b, 10, 0); }) << kDimensions;
        QTest::newRow("offset 0") << forged([](QByteArray &b) { PutDWord(b, 10, 0); }) << kOffset;
        // Offsets 0 and 53 both point inside the 54-byte header.
        QTest::newRow("offset 53") << forged([](QByteArray &b) { PutDWord(b, 10, 53); }) << kOffset;
        QTest::newRow("offset negative") << forged([](QByteArray &b) { PutDWord(b, 10, 0xFFFFFFF0u); }) << kOffset;
        QTest::newRow("offset past the end") << forged([](QByteArray &b) { PutDWord(b, 10, quint32(b.size() + 1)); })
                                             << kOffset;
        // The offset is judged before the file's length, so a file that is also one byte short
        // reports the offset.
        QTest::newRow("offset before truncation") << forged([](QByteArray &b) { PutDWord(b, 10, 9999); b.chop(1); })
                                                  << kOffset;
        // Each 2-pixel row is 6 bytes plus 2 filler. Chopping 3 removes the last filler and one
        // pixel byte, and only the filler may be missing.
        QTest::newRow("last pixel byte missing") << validSource().chopped(3) << kTruncated;
        // An offset inside the file that leaves too few bytes for the rows is truncation, not a
        // bad offset.
        QTest::newRow("offset pushes pixels past the end") << forged([](QByteArray &b) { PutDWord(b, 10, 57); })
                                                           << kTruncated;
        // Each row claims 536870000 × 3 = 1610610000 bytes; the dimensions pass, but the file is
        // far shorter.
        QTest::newRow("claimed 1.5 GiB in a tiny file")
            << forged([](QByteArray &b) { PutDWord(b, 18, 536870000); PutDWord(b, 22, 3); }) << kTruncated;
        QTest::newRow("claimed 65535 x 8191 in a tiny file")
            << forged([](QByteArray &b) { PutDWord(b, 18, 65535); PutDWord(b, 22, 8191); }) << kTruncated;
    }

    // Each refused file gives exactly its line, and neither creates a destination
    // nor changes an existing one.
    void refusedHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);

        FakeHost host;
        QCOMPARE(convert(bytes, host), ConvertOutcome::Failed);
        QCOMPARE(host.errors, QStringList{message + files_.source});
        // A refused file must not create its destination.
        QVERIFY(!QFile::exists(files_.destination));

        // The second pass checks that an existing destination keeps its bytes.
        const QByteArray existing("an existing destination file");
        QVERIFY(WriteFileBytes(files_.destination, existing));
        FakeHost again;
        QCOMPARE(convert(bytes, again), ConvertOutcome::Failed);
        QCOMPARE(ReadFileBytes(files_.destination), existing);
        // Only the source and the destination remain, so a refusal leaves no other file in the
        // folder.
        QCOMPARE(QDir(files_.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void unreadableSources_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");   // the system's, after the line
        QTest::newRow("missing file") << QStringLiteral("missing.bmp") << QStringLiteral(" (No such file or directory)");
        QTest::newRow("a folder") << QStringLiteral("folder.bmp") << QStringLiteral(" (Is a directory)");
    }
    void unreadableSources()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // The folder is made for every row, so the "a folder" row finds a directory; missing.bmp
        // is never created.
        QDir(files_.dir.path()).mkdir(QStringLiteral("folder.bmp"));
        const QString path = files_.dir.filePath(name);
        FakeHost host;
        QCOMPARE(ConvertFile(path, files_.destination, host), ConvertOutcome::Failed);
        // The system's reason follows the path in parentheses.
        QCOMPARE(host.errors, QStringList{QStringLiteral("Cannot open file - ") + path + reason});
        QVERIFY(!QFile::exists(files_.destination));
    }

    void acceptedLayouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto sample = [](int w, int h) {
            return SampleSource{.width = w, .height = h, .pixel = [](int x, int y) { return DistinctColour(x * 3 + y); }};
        };
        // Pixels start 7 bytes after the 54-byte header.
        QByteArray late = MakeSource({.width = 3, .height = 2, .pixel = sample(3, 2).pixel, .pixelDataOffset = 61});
        QTest::newRow("pixels at offset 61") << late;
        // Three pixels are 9 bytes padded to 12; the final row's 3 filler bytes are absent.
        QTest::newRow("last filler missing") << MakeSource({.width = 3, .height = 2, .pixel = sample(3, 2).pixel,
                                                           .omitLastFiller = true});
        // With height 0, no pixel bytes are needed, so an offset equal to the file's size is
        // accepted.
        QTest::newRow("offset at end, height 0") << forged([](QByteArray &b) { PutDWord(b, 22, 0); PutDWord(b, 10, quint32(b.size())); });
        QTest::newRow("extra bytes after the pixels") << MakeSource(sample(5, 3)) + QByteArray(100, 'x');
        // The file-size field at offset 2 is not relied on.
        QTest::newRow("file size field wrong") << forged([](QByteArray &b) { PutDWord(b, 2, 7); });
    }
    void acceptedLayouts()
    {
        QFETCH(QByteArray, bytes);
        FakeHost host;
        QCOMPARE(convert(bytes, host), ConvertOutcome::Written);
        QVERIFY(host.errors.isEmpty());
    }

    void shortReads_data()
    {
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<bool>("lends");
        // Every piece pattern is tried once through read and once through lend.
        for (const bool lends : {false, true}) {
            const char *how = lends ? "lent" : "read";
            QTest::addRow("%s 1 byte at a time", how) << QList<int>{1} << lends;
            QTest::addRow("%s 7 bytes at a time", how) << QList<int>{7} << lends;
            QTest::addRow("%s in uneven pieces", how) << QList<int>{5, 1, 64 * 1024 + 3, 2, 13} << lends;
            QTest::addRow("%s around 64 KiB", how) << QList<int>{64 * 1024 - 1, 64 * 1024 + 1} << lends;
        }
    }
    // However the source hands out its bytes, every picture converts as it
    // does from the whole in memory: widths with every filler length, top-down
    // and bottom-up, pixels after a gap, a last filler missing, too many colours.
    void shortReads()
    {
        QFETCH(QList<int>, pieces);
        QFETCH(bool, lends);
        const auto sample = [](int w, int h, int colours, bool topDown = false) {
            return SampleSource{.width = w, .height = h, .topDown = topDown,
                                .pixel = [=](int x, int y) { return DistinctColour((x * 7 + y * 3) % colours); }};
        };
        QList<QByteArray> pictures;
        // Widths 1 to 9 give rows of 3w bytes, padded by 1, 2, 3 or 0 bytes (for example w = 1
        // pads 3 bytes to 4, w = 4 needs no pad).
        for (int width = 1; width <= 9; ++width)
            pictures << MakeSource(sample(width, 5, 12)) << MakeSource(sample(width, 4, 200, true));
        // 300 colours cannot fit a palette, so both sources must give the same refusal line.
        pictures << MakeSource(sample(513, 300, 16)) << MakeSource(sample(1021, 70, 250, true)) << MakeSource(sample(40, 40, 300));
        SampleSource gap = sample(3, 2, 5);
        gap.pixelDataOffset = 61;
        SampleSource noLastFiller = sample(3, 2, 5);
        noLastFiller.omitLastFiller = true;
        pictures << MakeSource(gap) << MakeSource(noLastFiller);
        for (const QByteArray &bytes : pictures) {
            for (const bool fourBit : {true, false}) {
                // Both sources are made anew for each pass, so each conversion starts at position
                // 0 and the piece cycle restarts.
                MemorySource whole({bytes.constData(), size_t(bytes.size())});
                PieceSource inPieces({bytes.constData(), size_t(bytes.size())}, pieces, lends);
                QCOMPARE(Converted(inPieces, fourBit), Converted(whole, fourBit));
            }
        }
    }

    void pixelsReadFromTheirOffset()
    {
        const SampleSource sample{.width = 3, .height = 2, .pixel = [](int x, int y) { return DistinctColour(x + 3 * y); },
                              .pixelDataOffset = 70};
        QByteArray bytes = MakeSource(sample);
        // Bytes 54 to 69 become junk. A correct output proves the pixels were read from offset 70,
        // not right after the header.
        bytes.replace(54, 16, QByteArray(16, char(0xAB)));   // junk between header and pixels
        FakeHost host;
        QCOMPARE(convert(bytes, host), ConvertOutcome::Written);
        QCOMPARE(CompareWithSource(files_.destination, sample), QString());
    }

    void progressOncePerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("progress");
        // One step per row, rounded. The halves 12.5 and 62.5 show as 12 and 62, while 37.5 and
        // 87.5 show as 38 and 88.
        const QStringList eight{QStringLiteral("12 %"), QStringLiteral("25 %"), QStringLiteral("38 %"), QStringLiteral("50 %"),
                                QStringLiteral("62 %"), QStringLiteral("75 %"), QStringLiteral("88 %"), QStringLiteral("100 %")};
        QTest::newRow("8 rows") << 3 << 8 << eight;
        // Rows of width 0 still count for progress.
        QTest::newRow("8 empty rows") << 0 << 8 << eight;
        // With no rows there is no progress line and no yield.
        QTest::newRow("height 0") << 4 << 0 << QStringList();
        QTest::newRow("1 row") << 2 << 1 << QStringList{QStringLiteral("100 %")};
    }
    void progressOncePerRow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, progress);
        FakeHost host;
        QCOMPARE(convert(MakeSource({.width = width, .height = height}), host), ConvertOutcome::Written);
        QCOMPARE(host.progress, progress);
        // Exactly one yield per row.
        QCOMPARE(host.yields, height);
    }

    void paletteInOrderOfFirstAppearance_data()
    {
        QTest::addColumn<bool>("topDown");
        QTest::newRow("bottom-up: bottom-left pixel first") << false;
        QTest::newRow("top-down: top-left pixel first") << true;
    }
    void paletteInOrderOfFirstAppearance()
    {
        QFETCH(bool, topDown);
        const Bgr white{255, 255, 255}, red{0, 0, 255}, green{0, 255, 0};
        // 3 x 2: top row red, red, green; bottom row white, green, red.
        const SampleSource sample{.width = 3, .height = 2, .topDown = topDown, .pixel = [&](int x, int y) {
                                  // Bottom-up meets white, green, red first (indexes 0, 1, 2).
                                  // Top-down meets red, red, green, then white (indexes 0, 1, 2).
                                  const Bgr rows[2][3] = {{red, red, green}, {white, green, red}};
                                  return rows[y][x];
                              }};
        FakeHost host;
        QCOMPARE(convert(MakeSource(sample), host), ConvertOutcome::Written);
        const QByteArray out = ReadFileBytes(files_.destination);
        // Three palette entries of four bytes (blue, green, red, zero) follow the 54-byte header.
        const QByteArray palette = out.mid(54, 12);
        const QByteArray expected = topDown ? QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\xFF\xFF\x00", 12)
                                            : QByteArray("\xFF\xFF\xFF\x00\x00\xFF\x00\x00\x00\x00\xFF\x00", 12);
        QCOMPARE(palette, expected);
        // The output is bottom-up either way.
        const QByteArray pixels = topDown ? QByteArray("\x02\x01\x00\x00\x00\x00\x01\x00", 8)
                                          : QByteArray("\x00\x01\x02\x00\x02\x02\x01\x00", 8);
        // Each 3-byte row pads to 4. Bottom-up, the bottom row is 00 01 02; top-down, the bottom
        // row white, green, red becomes 02 01 00.
        QCOMPARE(out.mid(1078), pixels);
        QCOMPARE(CompareWithSource(files_.destination, sample), QString());
    }

    void colourIdentityUsesAllThreeBytes()
    {
        // Each colour differs from the first in one channel by one; the fifth repeats the first
        // and reuses index 0.
        const Bgr colours[] = {{10, 20, 30}, {11, 20, 30}, {10, 21, 30}, {10, 20, 31}, {10, 20, 30}};
        const SampleSource sample{.width = 5, .height = 1, .pixel = [&](int x, int) { return colours[x]; }};
        FakeHost host;
        QCOMPARE(convert(MakeSource(sample), host), ConvertOutcome::Written);
        // Five indexes, then 3 filler bytes.
        QCOMPARE(outputPixels(), QByteArray("\x00\x01\x02\x03\x00\x00\x00\x00", 8));
    }

    // One byte changed anywhere inside a run of one colour is a colour of its own.
    void runsBrokenByOneByte()
    {
        const Bgr base{40, 50, 60};
        // Column 0 is skipped because the odd pixel would then be met first and take index 0.
        for (int column = 1; column < 14; ++column) {
            for (int byte = 0; byte < 3; ++byte) {
                Bgr odd = base;
                (byte == 0 ? odd.blue : byte == 1 ? odd.green : odd.red) += 1;
                const SampleSource sample{.width = 14, .height = 2,
                                      .pixel = [&](int x, int y) { return x == column && y == 1 ? odd : base; }};
                FakeHost host;
                QCOMPARE(convert(MakeSource(sample), host), ConvertOutcome::Written);
                // Fourteen pixels pad to 16 bytes per row.
                QByteArray expected(16, '\0');   // bottom row first: the changed pixel is index 1
                expected[column] = 1;
                expected += QByteArray(14, '\0') + QByteArray(2, '\0');
                QCOMPARE(outputPixels(), expected);
            }
        }
    }

    void tooManyColours_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<int>("colours");
        // Rows count from the top and columns from the left, both from 1, as the message gives
        // them.
        QTest::addColumn<int>("row");   // from the top; 0 when the picture converts
        QTest::addColumn<int>("column");
        QTest::newRow("256 colours pass") << 30 << 10 << false << 256 << 0 << 0;
        QTest::newRow("257th, bottom-up") << 30 << 10 << false << 257 << 2 << 17;
        QTest::newRow("257th, top-down") << 30 << 10 << true << 257 << 9 << 17;
        // The bottom row is stored first and is row 10. Its pixel at x = 256 is the 257th colour,
        // column 257.
        QTest::newRow("257th in the first stored row") << 300 << 10 << false << 300 << 10 << 257;
        // 256 colours fill the 16 bottom stored rows, so the 257th opens the top row.
        QTest::newRow("257th at the top-left") << 16 << 17 << false << 257 << 1 << 1;
        QTest::newRow("one row, 1000 colours") << 1000 << 1 << false << 1000 << 1 << 257;
        QTest::newRow("257th in a file read ahead") << 3000 << 600 << false << 257 << 600 << 257;
    }
    void tooManyColours()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, topDown);
        QFETCH(int, colours);
        QFETCH(int, row);
        QFETCH(int, column);
        const SampleSource sample = rasterColours(width, height, colours, topDown);
        FakeHost host;
        const ConvertOutcome outcome = convert(MakeSource(sample), host);
        if (row == 0) {
            QCOMPARE(outcome, ConvertOutcome::Written);
            // 256, little-endian, in the header field at offset 50.
            QCOMPARE(ReadFileBytes(files_.destination).mid(50, 4), QByteArray("\x00\x01\x00\x00", 4));   // 256 colours
            QCOMPARE(CompareWithSource(files_.destination, sample), QString());
            return;
        }
        QCOMPARE(outcome, ConvertOutcome::Failed);
        QCOMPARE(host.errors, QStringList{QStringLiteral("Too many different colors at %1. row and %2. column of %3 "
                                                         "Lossless conversion not possible.")
                                              .arg(row).arg(column).arg(files_.source)});
        // A picture with too many colours leaves no destination.
        QVERIFY(!QFile::exists(files_.destination));
    }

    void abortDuringYield_data()
    {
        QTest::addColumn<int>("abortAfterRow");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("width");
        QTest::newRow("after row 1 of 5") << 1 << false << 4;
        QTest::newRow("after row 2 of 5") << 2 << false << 4;
        QTest::newRow("after row 4 of 5") << 4 << false << 4;
        QTest::newRow("after the last row: not seen") << 5 << true << 4;
        QTest::newRow("after row 2 of 5, read ahead") << 2 << false << 300000;
        QTest::newRow("after the last row, read ahead") << 5 << true << 300000;
    }
    void abortDuringYield()
    {
        QFETCH(int, abortAfterRow);
        QFETCH(bool, written);
        QFETCH(int, width);
        FakeHost host;
        // onYield gets the count of rows done. Abort raised at yield n stops before row n + 1, so
        // raising it after the last row is never seen.
        host.onYield = [&](int n) {
            if (n == abortAfterRow)
                host.abort = true;
            return true;
        };
        const ConvertOutcome outcome = convert(MakeSource(rasterColours(width, 5, 20)), host);
        // No yield follows the one that raised abort.
        QCOMPARE(host.yields, abortAfterRow);
        QCOMPARE(outcome, written ? ConvertOutcome::Written : ConvertOutcome::Failed);
        QCOMPARE(host.errors, written ? QStringList() : QStringList{QStringLiteral("Aborted by user - ") + files_.source});
        QCOMPARE(QFile::exists(files_.destination), written);
    }

    void abortAlreadyRequestedStopsAtTheFirstPixel()
    {
        FakeHost host;
        host.abort = true;
        // An abort already raised stops the conversion before any row finishes, so no yield
        // occurs.
        QCOMPARE(convert(MakeSource(rasterColours(4, 5, 20)), host), ConvertOutcome::Failed);
        QCOMPARE(host.yields, 0);
        QCOMPARE(host.errors, QStringList{QStringLiteral("Aborted by user - ") + files_.source});
    }

    void colourTestComesBeforeAbort()
    {
        // 256 colours fill the first 8 stored rows; row 9 opens with a new one.
        FakeHost host;
        // 32 columns × 8 rows = 256 colours, so stored row 9 (the top row) opens with the 257th
        // colour.
        host.onYield = [&](int n) {
            host.abort = n == 8;
            return true;
        };
        QCOMPARE(convert(MakeSource(rasterColours(32, 9, 257)), host), ConvertOutcome::Failed);
        QCOMPARE(host.errors.size(), 1);
        // The colour refusal is the only line: the colour test runs before the raised abort is
        // acted on.
        QVERIFY(host.errors.first().startsWith(QStringLiteral("Too many different colors at 1. row and 1. column")));
    }

    void programEndingStopsSilently()
    {
        QVERIFY(WriteFileBytes(files_.destination, "old"));
        FakeHost host;
        // Returning false at the second yield ends the conversion as Interrupted.
        host.onYield = [](int n) { return n < 2; };
        QCOMPARE(convert(MakeSource(rasterColours(4, 5, 20)), host), ConvertOutcome::Interrupted);
        QCOMPARE(host.yields, 2);
        // An interruption reports no line and leaves the existing destination as it was.
        QVERIFY(host.errors.isEmpty());
        QCOMPARE(ReadFileBytes(files_.destination), QByteArray("old"));
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestReading)
#include "tst_reading.moc"
