// The command-line front end, run as a separate process the way a user runs it.
#include "fakehost.h"
#include "identity.h"
#include "testbmp.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>

using namespace bmp24to8;
#endif

namespace {

// One program's run as run() reports it: the exit status and both output streams, read whole once
// the process has ended.
struct Run
{
    // Stays -1 when the process did not finish within the minute or was ended by a signal, so a
    // comparison with 0, 1 or 2 fails in either case.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Runs the program in a shared temporary folder. Qt calls the slots in the order they are
// declared, and later slots reuse files that initTestCase and earlier slots leave there;
// src/black.bmp, for instance, is written by optionsTakeEffect and written again by
// streamsOutputAndCheck so that neither depends on the other.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // Working folder of every run, so relative names such as "src/good.bmp" and "out" resolve
    // inside it, and what error lines echo stays short and fixed; it is removed with the test
    // object.
    QTemporaryDir dir_;

    // With `keepOpen`, standard input stays open after the input, as a
    // co-process's pipe does while it waits for the answer.
    Run run(const QStringList &arguments, const QByteArray &input = {}, const QString &program = QStringLiteral(CLI_PATH),
            bool keepOpen = false)
    {
        // A fresh process for every run: the arguments go as they are, without a shell, unless the
        // program itself is a shell.
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(program, arguments);
        // The whole input is queued before the end of input is signalled; an empty input still
        // leaves standard input open until closeWriteChannel.
        process.write(input);
        // Closing only after the queued bytes are written gives the program a normal end of input;
        // without it, reads past the picture would wait until the timeout.
        if (!keepOpen)
            process.closeWriteChannel();
        // A run still going after 60 s yields a default Run (exit code -1, no output) rather than
        // blocking the suite.
        if (!process.waitForFinished(60000))
            return {};
        // A crash is mapped to -1 so that it never matches an expected status; a signal seen
        // inside a bash script arrives instead as bash's own normal exit code, such as 141.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Absolute path of a name inside the shared folder, for the checks made by the test itself
    // rather than by the program.
    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    // Fixtures shared by the later slots. good.bmp has three distinct colours in its three
    // columns, which --check reports as "3 colours, 4-bit"; src/sub exists only so that
    // "src/sub/../good.bmp" names a real path.
    void initTestCase()
    {
        // Every later path is built on this folder, so nothing else is worth running without it.
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("out")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("src/sub")));
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/good.bmp")),
                               MakeSource({.width = 3, .height = 2, .pixel = [](int x, int) { return DistinctColour(x); }})));
        // Not a BMP at all: the source of every "File Not BMP" line below.
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/bad.bmp")), "not a picture"));
        // The darkest colour second: the DOS placement cannot be made.
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/dark-second.bmp")),
                               MakeSource({.width = 2, .height = 1, .pixel = [](int x, int) { return x ? Bgr{} : Bgr{255, 255, 255}; }})));
        // An output of 1 MB, more than a pipe holds.
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/large.bmp")), MakeSource({.width = 1000, .height = 1000, .pixel = [](int x, int y) { return DistinctColour((x + y) % 2); }})));
        // A plain file where a folder is expected, for the "is not a folder" complaint.
        QVERIFY(WriteFileBytes(path(QStringLiteral("afile")), "x"));
    }

    // Each row is an argument list the program must reject before converting anything, and a piece
    // of text its error output must contain; only a substring is matched, so "--dest" or "FILE"
    // just checks that the missing part is named.
    void usageErrors_data()
    {
        // Arguments exactly as typed, relative to the shared folder.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("complaint");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("--dest"),
                                                       QStringLiteral("out"), QStringLiteral("src/good.bmp")}
                                        << QByteArray("Unknown option '--frobnicate'.");
        // No destination option at all: one of --dest, --output and --check is required.
        QTest::newRow("missing --dest") << QStringList{QStringLiteral("src/good.bmp")} << QByteArray("--dest");
        QTest::newRow("no FILE") << QStringList{QStringLiteral("--dest"), QStringLiteral("out")} << QByteArray("FILE");
        QTest::newRow("DIR missing") << QStringList{QStringLiteral("--dest"), QStringLiteral("nowhere"), QStringLiteral("src/good.bmp")}
                                     << QByteArray("'nowhere' does not exist.");
        QTest::newRow("DIR is a file") << QStringList{QStringLiteral("--dest"), QStringLiteral("afile"), QStringLiteral("src/good.bmp")}
                                       << QByteArray("'afile' is not a folder");
        QTest::newRow("bad placement") << QStringList{QStringLiteral("--placement"), QStringLiteral("left"), QStringLiteral("--dest"),
                                                      QStringLiteral("out"), QStringLiteral("src/good.bmp")}
                                       << QByteArray("none, dos or boot");
        // An option at the end with nothing after it is a usage error, not a file named "--dest".
        QTest::newRow("--dest without value") << QStringList{QStringLiteral("src/good.bmp"), QStringLiteral("--dest")}
                                              << QByteArray("dest");
        QTest::newRow("--output with --dest") << QStringList{"-o", "out/x.bmp", "--dest", "out", "src/good.bmp"}
                                              << QByteArray("one at a time");
        QTest::newRow("--check with --dest") << QStringList{"--check", "--dest", "out", "src/good.bmp"}
                                             << QByteArray("one at a time");
        QTest::newRow("two FILEs, --output") << QStringList{"-o", "out/x.bmp", "src/good.bmp", "src/bad.bmp"}
                                             << QByteArray("exactly one FILE");
        // "--dest -" writes to standard output, which can take only one picture.
        QTest::newRow("two FILEs, --dest -") << QStringList{"--dest", "-", "src/good.bmp", "src/bad.bmp"}
                                             << QByteArray("exactly one FILE");
        // Standard input has no name from which a file inside DIR could be named.
        QTest::newRow("standard input into DIR") << QStringList{"--dest", "out", "-"} << QByteArray("Standard input");
        QTest::newRow("value for a switch") << QStringList{"--check=yes", "src/good.bmp"}
                                            << QByteArray("Unexpected value after '--check'.");
        QTest::newRow("-o without value") << QStringList{"src/good.bmp", "-o"} << QByteArray("Missing value after '-o'.");
        // Reading standard input twice would give the second FILE nothing, so the repeat is
        // refused whichever spelling of standard input is used.
        QTest::newRow("standard input twice") << QStringList{"--check", "-", "-"} << QByteArray("read only once");
        QTest::newRow("- and /dev/stdin") << QStringList{"--check", "-", "/dev/stdin"} << QByteArray("read only once (- is /dev/stdin)");
        QTest::newRow("/dev/fd/0 and -") << QStringList{"--check", "/dev/fd/0", "-"} << QByteArray("read only once (/dev/fd/0 is -)");
        // An empty --output is refused rather than treated as a file name.
        QTest::newRow("empty --output") << QStringList{"-o", "", "src/good.bmp"} << QByteArray("empty");
        QTest::newRow("a FILE that starts with a dash")
            << QStringList{"--check", "-dash.bmp"}
            << QByteArray("Unknown option '-dash.bmp' (put -- before file names that start with a dash).");
        // All unknown options are gathered into one line rather than stopping at the first.
        QTest::newRow("two unknown options") << QStringList{"--frob", "-z", "--check", "src/good.bmp"}
                                             << QByteArray("Unknown options: --frob, -z.");
        QTest::newRow("--null without --check") << QStringList{"--null", "--dest", "out", "src/good.bmp"}
                                                << QByteArray("--null goes with --check");
        // --jobs takes 1 to 64.
        QTest::newRow("--jobs 0") << QStringList{"--jobs", "0", "--check", "src/good.bmp"}
                                  << QByteArray("--jobs must be a number from 1 to 64, not '0'.");
        // 0 and 65 lie just outside the accepted range of 1 to 64; the in-range ends are run in
        // optionsTakeEffect.
        QTest::newRow("--jobs 65") << QStringList{"-j", "65", "--check", "src/good.bmp"}
                                   << QByteArray("--jobs must be a number from 1 to 64, not '65'.");
    }
    // A usage error exits with 2, unlike a refused picture (1), prints the usage, and writes
    // nothing.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, complaint);
        const Run result = run(arguments);
        // Status 2 tells a wrong command line apart from a picture that could not be converted.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(complaint), result.err.constData());
        QVERIFY(result.err.contains("Usage: bmp24to8-cli"));
        // Holds only because this slot runs before mixedBatch, the first slot that writes into
        // out.
        QVERIFY(QDir(path(QStringLiteral("out"))).isEmpty());
    }

    // --help and --version both print to standard output and exit with 0.
    void helpAndVersion()
    {
        // No destination is needed: --help answers before the rule that one of --dest, --output
        // and --check is given applies.
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        // The usage names the program, not the path it was started from, and
        // says that a destination (or --check) is required.
        QVERIFY2(help.out.startsWith("Usage: bmp24to8-cli [options] --dest DIR FILE...\n"), help.out.constData());
        // The sentence that explains the "missing --dest" usage error.
        QVERIFY(help.out.contains("One of --dest, --output and --check is required."));
        for (const char *word : {"--no-four-bit", "--placement", "--dest", "FILE"})
            QVERIFY2(help.out.contains(word), word);
        // The manual page names every option that --help lists, and --help
        // every option that the manual, the README and the Windows README.txt
        // name: the four cannot drift apart.
        // (Not CMake's own, which the README's installing shows.)
        static const QRegularExpression longOption(QStringLiteral("(?<!cmake )--[a-z][a-z-]*[a-z]"));
        // Gathers the long options named in a text into a set, so that order and repeats do not
        // matter.
        const auto optionsIn = [](const QByteArray &text) {
            QSet<QString> options;
            for (const QRegularExpressionMatch &match : longOption.globalMatch(QString::fromUtf8(text)))
                options << match.captured();
            return options;
        };
        // The reference set: what the program itself advertises.
        const QSet<QString> helpOptions = optionsIn(help.out);
        for (const char *document : {MAN_PAGE, README, WINDOWS_README}) {
            QFile file(QString::fromUtf8(document));
            QVERIFY2(file.open(QIODevice::ReadOnly), document);
            // Manual pages write a hyphen as "\-"; undone, their options match the same pattern as
            // the others.
            const QSet<QString> documented = optionsIn(file.readAll().replace("\\-", "-"));
            // Only the manual must name every option --help names; each of the three documents may
            // name no option --help lacks.
            if (QByteArray(document) == MAN_PAGE)
                QVERIFY2(documented.contains(helpOptions), qPrintable(QStringList((helpOptions - documented).values()).join(u' ')));
            // The failure message names the document and the options it names beyond --help's.
            QVERIFY2(helpOptions.contains(documented), qPrintable(QLatin1String(document) + u' ' + QStringList((documented - helpOptions).values()).join(u' ')));
        }
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The version line is the program's name, a space and identity::kVersion, built from its
        // data and size, then a newline.
        QCOMPARE(version.out, "bmp24to8-cli " + QByteArray(identity::kVersion.data(), identity::kVersion.size()) + "\n");
    }

    // Failures are reported one line each, with the source path as typed, and
    // the good files are still converted.
    void mixedBatch()
    {
        // Starts from an empty out, so the checks that a file exists or is absent see only this
        // run.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir(dir_.path()).mkdir(QStringLiteral("out"));
        // Three FILEs: one not a BMP, one good reached through "sub/..", and one that does not
        // exist; the good one in the middle must still be written.
        const Run result = run({QStringLiteral("--no-four-bit"), QStringLiteral("--placement"), QStringLiteral("none"),
                                QStringLiteral("--dest"), QStringLiteral("out"), QStringLiteral("src/bad.bmp"),
                                QStringLiteral("src/sub/../good.bmp"), QStringLiteral("src/missing.bmp")});
        // Any refused FILE makes the run exit with 1, though the good one was written.
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        // One line per refusal, in the order given, with the path as typed; the missing file also
        // carries the system's reason in parentheses.
        QCOMPARE(result.err, QByteArray("File Not BMP - src/bad.bmp\nCannot open file - src/missing.bmp (No such file or directory)\n"));
        // A refused picture leaves no partial file in DIR.
        QVERIFY(!QFile::exists(path(QStringLiteral("out/bad.bmp"))));
        const SampleSource good{.width = 3, .height = 2, .pixel = [](int x, int) { return DistinctColour(x); }};
        // CompareWithSource answers with an empty text when the output shows the same pixels as
        // the source described by good.
        QCOMPARE(CompareWithSource(path(QStringLiteral("out/good.bmp")), good), QString());
        // 8-bit output: 1078 bytes of headers and palette (14 + 40 + 256 × 4), then 3 pixels
        // padded to 4 bytes per row × 2 rows = 8.
        QCOMPARE(ReadFileBytes(path(QStringLiteral("out/good.bmp"))).size(), 1078 + 8);
    }

    // Absolute paths work as well; out/good.bmp, written by mixedBatch, is replaced without any
    // complaint.
    void allConvertedIsQuiet()
    {
        const Run result = run({QStringLiteral("--dest"), path(QStringLiteral("out")), path(QStringLiteral("src/good.bmp"))});
        QCOMPARE(result.exitCode, 0);
        // Success prints nothing on either stream.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out, QByteArray());
    }

    // The same 4 × 4 picture of one dark colour under each placement and depth; bits is what the
    // output's header says.
    void optionsTakeEffect_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("bits");     // 0 when refused
        // With no options the program uses four-bit and the boot placement, which cannot place
        // this picture, so it is refused with a hint.
        QTest::newRow("defaults: four-bit, boot placement refuses all black") << QStringList() << 1 << 0;
        QTest::newRow("dos placement") << QStringList{QStringLiteral("--placement"), QStringLiteral("dos")} << 0 << 4;
        QTest::newRow("dos placement, 8-bit") << QStringList{QStringLiteral("--placement"), QStringLiteral("dos"),
                                                             QStringLiteral("--no-four-bit")} << 0 << 8;
        QTest::newRow("none, 8-bit") << QStringList{QStringLiteral("--no-four-bit"), QStringLiteral("--placement"),
                                                    QStringLiteral("none")} << 0 << 8;
        QTest::newRow("dos placement, 64 jobs") << QStringList{"--jobs", "64", "--placement", "dos"} << 0 << 4;
        QTest::newRow("dos placement, 1 job") << QStringList{"-j", "1", "--placement", "dos"} << 0 << 4;
    }
    // Each row converts the same picture into out/black.bmp and checks the status, the lines and
    // the depth written.
    void optionsTakeEffect()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(int, bits);
        // Written again for every row, so the row does not depend on another slot having left it
        // there.
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/black.bmp")), MakeSource({.width = 4, .height = 4})));
        const QString output = path(QStringLiteral("out/black.bmp"));
        // The output left by an earlier row is removed, so a refusal can be told from a file left
        // behind.
        QFile::remove(output);
        const Run result = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("out"), QStringLiteral("src/black.bmp")});
        QCOMPARE(result.exitCode, exitCode);
        if (bits == 0) {
            // The refusal line, then the hint naming the placement that does convert it.
            QCOMPARE(result.err, QByteArray("Try different optimization - src/black.bmp\n"
                                            "bmp24to8-cli: hint: --placement dos converts such a picture, as --placement none does\n"));
            QVERIFY(!QFile::exists(output));
            return;
        }
        QCOMPARE(result.err, QByteArray());
        // Byte 28 is the bits-per-pixel field of the classic BMP info header (14 bytes of file
        // header, then 14 more).
        QCOMPARE(int(ReadFileBytes(output).at(28)), bits);
    }

    // A file name that starts with a dash follows "--"; a refused file in the
    // middle of a batch does not stop the files after it.
    void awkwardNamesAndABadFileMidBatch()
    {
        // A folder of its own, so the listing at the end shows only this batch.
        QDir(path(QStringLiteral("out3"))).removeRecursively();
        QDir(dir_.path()).mkdir(QStringLiteral("out3"));
        // 20 × 20 pixels, each a colour of its own: 400 colours, more than an 8-bit palette holds,
        // so the picture is refused.
        const SampleSource many{.width = 20, .height = 20, .pixel = [](int x, int y) { return DistinctColour(x + 20 * y); }};
        // Without "--", this name would be read as an unknown option.
        QVERIFY(WriteFileBytes(path(QStringLiteral("-first one.bmp")), MakeSource({.width = 2, .height = 2})));
        QVERIFY(WriteFileBytes(path(QStringLiteral("many colours.bmp")), MakeSource(many)));
        QVERIFY(WriteFileBytes(path(QStringLiteral("žluťoučký.bmp")), MakeSource({.width = 3, .height = 1})));
        // The refused picture sits between two convertible ones.
        const Run result = run({QStringLiteral("--placement"), QStringLiteral("dos"), QStringLiteral("--dest"), QStringLiteral("out3"),
                                QStringLiteral("--"), QStringLiteral("-first one.bmp"), QStringLiteral("many colours.bmp"),
                                QStringLiteral("žluťoučký.bmp")});
        QCOMPARE(result.exitCode, 1);
        // Decoded as local 8-bit text because the expected line is compared as text.
        QCOMPARE(QString::fromLocal8Bit(result.err),
                 QStringLiteral("Too many different colors at 8. row and 17. column of many colours.bmp Lossless conversion not possible.\n"));
        // Both neighbours of the refused picture are written under their own names, and the
        // refused one leaves no file.
        QCOMPARE(QDir(path(QStringLiteral("out3"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("-first one.bmp"), QStringLiteral("žluťoučký.bmp")}));
    }

    // "<good>" stands for the bytes good.bmp converts to under the default options, computed in
    // process by the test itself.
    void streamsOutputAndCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");         // a file sent to standard input
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");        // "<good>": the converted good.bmp
        QTest::addColumn<QByteArray>("err");
        // "- -": a picture read from standard input and written to standard output.
        QTest::newRow("pipe to standard output") << QStringList{"--dest", "-", "-"} << "src/good.bmp" << 0
                                                 << QByteArray("<good>") << QByteArray();
        QTest::newRow("file to standard output") << QStringList{"--dest", "-", "src/good.bmp"} << "" << 0
                                                 << QByteArray("<good>") << QByteArray();
        QTest::newRow("refused: nothing on standard output") << QStringList{"--dest", "-", "src/bad.bmp"} << "" << 1
                                                             << QByteArray() << QByteArray("File Not BMP - src/bad.bmp\n");
        // A picture read from standard input is named "-" in messages.
        QTest::newRow("refused from standard input") << QStringList{"--dest", "-", "-"} << "src/bad.bmp" << 1
                                                     << QByteArray() << QByteArray("File Not BMP - -\n");
        QTest::newRow("--output") << QStringList{"-o", "out/output.bmp", "src/good.bmp"} << "" << 0 << QByteArray()
                                  << QByteArray();
        // --check prints one line per accepted picture on standard output and refusals on standard
        // error, in the order of the FILEs, and writes no file.
        QTest::newRow("--check") << QStringList{"--check", "src/good.bmp", "src/bad.bmp", "src/black.bmp"} << "" << 1
                                 << QByteArray("src/good.bmp: 3 colours, 4-bit\n")
                                 << QByteArray("File Not BMP - src/bad.bmp\nTry different optimization - src/black.bmp\n"
                                               "bmp24to8-cli: hint: --placement dos converts such a picture, as --placement none does\n");
        QTest::newRow("--output=PATH") << QStringList{"--output=out/output.bmp", "src/good.bmp"} << "" << 0 << QByteArray()
                                       << QByteArray();
        QTest::newRow("-oPATH") << QStringList{"-oout/output.bmp", "src/good.bmp"} << "" << 0 << QByteArray() << QByteArray();
        QTest::newRow("--dest=- --placement=boot") << QStringList{"--dest=-", "--placement=boot", "src/good.bmp"} << "" << 0
                                                   << QByteArray("<good>") << QByteArray();
        // After "--", "--version" is a file name and is looked for as a file.
        QTest::newRow("-- ends the options") << QStringList{"--check", "--", "--version"} << "" << 1 << QByteArray()
                                             << QByteArray("Cannot open file - --version (No such file or directory)\n");
        // 17 colours is one more than 4 bits hold, and 256 the most 8 bits hold: both are accepted
        // and reported as 8-bit though 4-bit is the default.
        for (const int colours : {17, 256})
            QTest::addRow("--check, %d colours, 4-bit wanted", colours)
                << QStringList{"--check", QStringLiteral("src/c%1.bmp").arg(colours)} << "" << 0
                << QStringLiteral("src/c%1.bmp: %1 colours, 8-bit\n").arg(colours).toUtf8() << QByteArray();
        // One colour gives the singular "colour".
        QTest::newRow("--check, one colour") << QStringList{"--check", "--placement", "dos", "src/black.bmp"} << "" << 0
                                             << QByteArray("src/black.bmp: 1 colour, 4-bit\n") << QByteArray();
        // The darkest colour comes second: the DOS placement cannot be made,
        // the boot-screen one can; said once for the run.
        QTest::newRow("DOS placement cannot be made") << QStringList{"--check", "--placement", "dos", "src/dark-second.bmp", "src/dark-second.bmp"}
            << "" << 1 << QByteArray()
            << QByteArray("Try different optimization - src/dark-second.bmp\n"
                          "bmp24to8-cli: hint: --placement boot converts such a picture, as --placement none does\n"
                          "Try different optimization - src/dark-second.bmp\n");
        // The path is echoed exactly as typed, even when it names standard input.
        QTest::newRow("--check, /dev/stdin") << QStringList{"--check", "/dev/stdin"} << "src/good.bmp" << 0
                                             << QByteArray("/dev/stdin: 3 colours, 4-bit\n") << QByteArray();
        QTest::newRow("--check, 8-bit, standard input") << QStringList{"--check", "--no-four-bit", "-"} << "src/good.bmp" << 0
                                                        << QByteArray("-: 3 colours, 8-bit\n") << QByteArray();
        // NUL-ended lines for scripts, every line, the last too; refusals on
        // standard error stay lines.
        for (const char *option : {"-0", "--null"})
            QTest::addRow("--check %s", option) << QStringList{"--check", option, "--placement", "dos", "src/good.bmp", "src/bad.bmp", "src/black.bmp"} << ""
                                                << 1 << QByteArray("src/good.bmp: 3 colours, 4-bit\0src/black.bmp: 1 colour, 4-bit\0", 62)
                                                << QByteArray("File Not BMP - src/bad.bmp\n");
    }
    // Runs one row and checks the status, both streams and what appears in out.
    void streamsOutputAndCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // The pictures the rows name are written for every row.
        QVERIFY(WriteFileBytes(path(QStringLiteral("src/black.bmp")), MakeSource({.width = 4, .height = 4})));
        for (const int colours : {17, 256})
            QVERIFY(WriteFileBytes(path(QStringLiteral("src/c%1.bmp").arg(colours)),
                                   MakeSource({.width = 16, .height = 16, .pixel = [=](int x, int y) { return DistinctColour((x + 16 * y) % colours); }})));
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir(dir_.path()).mkdir(QStringLiteral("out"));
        // The program's defaults (four-bit, boot placement), converted in process to give the
        // bytes that "<good>" stands for.
        FakeHost defaults;
        defaults.fourBit = true;
        defaults.placement = PalettePlacement::BootScreen;
        QByteArray good;
        QCOMPARE(ConvertBytes(ReadFileBytes(path(QStringLiteral("src/good.bmp"))), good, defaults), ConvertOutcome::Written);

        // A row with no input file sends empty input, and standard input is closed.
        const Run result = run(arguments, input.isEmpty() ? QByteArray() : ReadFileBytes(path(input)));
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.err, err);
        QCOMPARE(result.out, out == "<good>" ? good : out);
        const QStringList written = QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
        // Only rows naming out/output.bmp may leave a file; every other row, those writing to
        // standard output included, must leave out empty.
        const bool toOutput = arguments.join(QLatin1Char(' ')).contains(QStringLiteral("out/output.bmp"));
        QCOMPARE(written, toOutput ? QStringList{QStringLiteral("output.bmp")} : QStringList());
        // The file written by --output holds the same bytes as the same picture sent to standard
        // output.
        if (!written.isEmpty())
            QCOMPARE(ReadFileBytes(path(QStringLiteral("out/output.bmp"))), good);
    }

    // Each row is a bash script that runs the program with its standard streams closed, full or
    // cut off, with the status the run must end with and its error output.
    void standardOutputFailures_data()
    {
        QTest::addColumn<QString>("script");    // for bash, with the program as $0
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        // "&-" closes standard output, so the first write fails with a bad descriptor.
        QTest::newRow("--check, closed") << "\"$0\" --check src/good.bmp >&-" << 1
                                         << QByteArray("bmp24to8-cli: write error: Bad file descriptor\n");
        // Writes to /dev/full always fail with "No space left on device".
        QTest::newRow("--check, full") << "\"$0\" --check src/good.bmp >/dev/full" << 1
                                       << QByteArray("bmp24to8-cli: write error: No space left on device\n");
        // More lines than a pipe holds: the reader is gone before the last of them.
        QTest::newRow("--check, reader gone, SIGPIPE ignored")
            << "files=$(yes src/good.bmp | head -5000); trap '' PIPE; \"$0\" --check $files | head -1 >/dev/null; exit ${PIPESTATUS[0]}"
            << 1 << QByteArray("bmp24to8-cli: write error: Broken pipe\n");
        // --help and --version check their own writes as well.
        QTest::newRow("--help, full") << "\"$0\" --help >/dev/full" << 1
                                      << QByteArray("bmp24to8-cli: write error: No space left on device\n");
        QTest::newRow("--version, closed") << "\"$0\" --version >&-" << 1
                                           << QByteArray("bmp24to8-cli: write error: Bad file descriptor\n");
        // A picture for standard output, by either option, on whatever thread
        // writes it: a reader that goes away ends the run by the signal,
        // leaving no file behind; ignored, the signal becomes the same write
        // error as any other output's.
        for (const char *option : {"--dest", "-o"}) {
            // Both spellings for standard output, written to a full device.
            QTest::addRow("%s -, full", option) << QStringLiteral("\"$0\" %1 - src/good.bmp >/dev/full").arg(QLatin1String(option)) << 1
                                                << QByteArray("bmp24to8-cli: write error: No space left on device\n");
            // One job and two, so the picture is written both on the main thread and by a worker.
            for (const char *jobs : {"1", "2"}) {
                // head takes 10 bytes and exits; PIPESTATUS[0] gives the program's status, not
                // head's. If a file named "-" is left in the working folder, the status becomes 99
                // and the row fails.
                const QString pipeline = QStringLiteral("\"$0\" -j %1 %2 - src/large.bmp | head -c 10 >/dev/null; s=${PIPESTATUS[0]}; "
                                                        "[ -e - ] && s=99; exit $s").arg(QLatin1String(jobs), QLatin1String(option));
                // 141 is how bash reports a process ended by SIGPIPE (128 + 13); nothing is
                // printed.
                QTest::addRow("%s -, -j %s, reader gone", option, jobs) << pipeline << 141 << QByteArray();
                // A signal the shell ignores stays ignored in the program it starts, so the write
                // fails instead and is reported.
                QTest::addRow("%s -, -j %s, reader gone, SIGPIPE ignored", option, jobs)
                    << QStringLiteral("trap '' PIPE; ") + pipeline << 1 << QByteArray("bmp24to8-cli: write error: Broken pipe\n");
            }
        }
        // The shell hands over a /dev/fd path that can be read only once, as it is produced.
        QTest::newRow("a process substitution is read") << "\"$0\" --check <(cat src/good.bmp) >/dev/null" << 0 << QByteArray();
        // As Unix tools end when their reader goes: by the signal.
        QTest::newRow("--check, reader gone") << "files=$(yes src/good.bmp | head -5000); \"$0\" --check $files | head -1 >/dev/null; exit ${PIPESTATUS[0]}"
                                              << 141 << QByteArray();
        // With standard input closed, "-" cannot be opened; the line carries no system reason.
        QTest::newRow("standard input closed") << "\"$0\" --check - <&-" << 1 << QByteArray("Cannot open file - -\n");
        // cat runs in the background because opening the named pipe blocks until the program opens
        // it to read; the status is saved before wait and rm, which would otherwise replace it.
        QTest::newRow("a named pipe is read")
            << "rm -f pipe && mkfifo pipe && { cat src/good.bmp >pipe & } && \"$0\" --check pipe >/dev/null; s=$?; wait; rm pipe; exit $s"
            << 0 << QByteArray();
    }
    // Standard output is a file that can fail: a lost line fails the run.
    void standardOutputFailures()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        const Run result = run({QStringLiteral("-c"), script, QStringLiteral(CLI_PATH)}, {}, QStringLiteral("/bin/bash"));
        // The error text is compared first, so a failure shows what was printed rather than only
        // the status.
        QCOMPARE(result.err, err);
        QCOMPARE(result.exitCode, exitCode);
    }

    // Two FILEs of one run never write the same file: the first is converted,
    // the later ones are refused before anything is converted.
    void duplicateDestinations()
    {
        // Starts from no dup folder at all, so the link checks below do not meet links left by an
        // earlier run.
        QDir(path(QStringLiteral("dup"))).removeRecursively();
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("dup/a")) && QDir(dir_.path()).mkpath(QStringLiteral("dup/b")));
        QDir(dir_.path()).mkpath(QStringLiteral("dup/out"));
        // Two sources named x.bmp that differ: a 1 × 1 and a 2 × 2 picture.
        QVERIFY(WriteFileBytes(path(QStringLiteral("dup/a/x.bmp")), MakeSource({.width = 1, .height = 1})));
        QVERIFY(WriteFileBytes(path(QStringLiteral("dup/b/x.bmp")), MakeSource({.width = 2, .height = 2})));
        // The refused ones come last, one of them a different picture: converted
        // all the same, it would be the file left behind.
        const Run result = run({"--no-four-bit", "--placement", "none", "--dest", "dup/out", "dup/a/x.bmp", "dup/a/../a/x.bmp", "dup/b/x.bmp"});
        QCOMPARE(result.exitCode, 1);
        // One line for each refused FILE, naming the destination rather than the source.
        QCOMPARE(result.err, QByteArray("Duplicate destination - dup/out/x.bmp\nDuplicate destination - dup/out/x.bmp\n"));
        QCOMPARE(QDir(path(QStringLiteral("dup/out"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.bmp")});
        // 1 × 1 at 8 bits: 1 byte padded to 4 after 1078 bytes of headers and palette, so the
        // first FILE's picture is the one kept.
        QCOMPARE(ReadFileBytes(path(QStringLiteral("dup/out/x.bmp"))).size(), 1078 + 4);   // the 1 x 1 picture
#ifdef Q_OS_UNIX
        // A link in the destination folder leads to a file that another FILE writes.
        QVERIFY(QFile::link(QStringLiteral("x.bmp"), path(QStringLiteral("dup/out/y.bmp"))));
        QVERIFY(WriteFileBytes(path(QStringLiteral("dup/b/y.bmp")), MakeSource({.width = 3, .height = 3})));
        // b/x.bmp writes x.bmp; b/y.bmp would write y.bmp, which is x.bmp through the link, so it
        // is refused.
        const Run linked = run({"--no-four-bit", "--placement", "none", "--dest", "dup/out", "dup/b/x.bmp", "dup/b/y.bmp"});
        QCOMPARE(linked.err, QByteArray("Duplicate destination - dup/out/y.bmp\n"));
        QCOMPARE(linked.exitCode, 1);
        // x.bmp now holds the 2 × 2 picture: 2 bytes padded to 4 per row × 2 rows = 8.
        QCOMPARE(ReadFileBytes(path(QStringLiteral("dup/out/x.bmp"))).size(), 1078 + 8);   // the 2 x 2 picture
        // A link to a file not written yet: the first FILE writes that file,
        // the second would overwrite it through the link.
        QVERIFY(QFile::link(QStringLiteral("w.bmp"), path(QStringLiteral("dup/out/z.bmp"))));
        QVERIFY(QFile::copy(path(QStringLiteral("dup/a/x.bmp")), path(QStringLiteral("dup/a/w.bmp"))));
        QVERIFY(QFile::copy(path(QStringLiteral("dup/b/y.bmp")), path(QStringLiteral("dup/b/z.bmp"))));
        // a/w.bmp is the 1 × 1 picture and writes w.bmp; b/z.bmp, the 3 × 3 picture, would reach
        // the same file through z.bmp.
        const Run dangling = run({"--no-four-bit", "--placement", "none", "--dest", "dup/out", "dup/a/w.bmp", "dup/b/z.bmp"});
        QCOMPARE(dangling.err, QByteArray("Duplicate destination - dup/out/z.bmp\n"));
        QCOMPARE(dangling.exitCode, 1);
        // The first FILE's picture stays: 1 × 1 at 8 bits is 1078 + 4 bytes.
        QCOMPARE(ReadFileBytes(path(QStringLiteral("dup/out/w.bmp"))).size(), 1078 + 4);   // the first picture
#endif
    }

#ifdef Q_OS_UNIX
    // Names are bytes: one in Latin-1 is converted under the same bytes, and a
    // message names it with the bytes that were typed.
    void namesThatAreNotUtf8()
    {
        // Its own folder, which becomes the working folder of the run through "cd latin".
        QDir(dir_.path()).mkpath(QStringLiteral("latin"));
        // The folder as bytes, so it can be joined with a name that is not UTF-8.
        const QByteArray folder = QFile::encodeName(path(QStringLiteral("latin")));
        // "\xe9" is é in Latin-1: a byte that on its own is not valid UTF-8.
        const QByteArray name = "caf\xe9.bmp";
        QFile source;
        // POSIX open takes the name's bytes unchanged; a QString path would be encoded first.
        const int fd = ::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // QFile takes over the descriptor and closes it along with itself.
        QVERIFY(fd >= 0 && source.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        source.write(MakeSource({.width = 2, .height = 2}));
        source.close();
        // The shell hands the program the raw bytes, as a terminal would.
        const Run result = run({QStringLiteral("-c"), QStringLiteral("cd latin && exec \"$0\" --placement dos --dest . "
                                                                     "\"$(printf 'caf\\351.bmp')\" \"$(printf 'gon\\351.bmp')\""),
                                QStringLiteral(CLI_PATH)},
                               {}, QStringLiteral("/bin/sh"));
        // The missing file is named with the very bytes that were typed.
        QCOMPARE(result.err, QByteArray("Cannot open file - gon\xe9.bmp (No such file or directory)\n"));
        QCOMPARE(result.exitCode, 1);
        // The result is checked through POSIX stat with the raw bytes.
        struct stat status;
        QCOMPARE(::stat((folder + "/" + name).constData(), &status), 0);
        // With "--dest ." the output replaces the source. 4-bit: 14 + 40 + 16 × 4 = 118 bytes of
        // headers and palette, then 2 pixels in 1 byte padded to 4 per row × 2 rows = 8.
        QCOMPARE(status.st_size, 118 + 8);   // replaced by its 4-bit form under the same name
        QCOMPARE(::unlink((folder + "/" + name).constData()), 0);   // Qt could not remove it
    }
#endif

    // Each row builds a picture with a larger header from the same classic picture and says
    // whether --newer-headers is given, and what the program must print.
    void newerHeaders_data()
    {
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<quint32>("colourSpace");
        QTest::addColumn<bool>("option");
        QTest::addColumn<quint32>("compression");
        QTest::addColumn<QByteArray>("err");   // empty when converted to the classic twin's bytes
        // Values written into the colour-space field at byte 70; calibrated is 0.
        const quint32 srgb = 0x73524742, windows = 0x57696E20, embedded = 0x4D424544, linked = 0x4C494E4B, calibrated = 0;
        // Refused even with the option: only sRGB or the system's colours convert without loss.
        const QByteArray lost = "The picture's colour profile or colour space would be lost (only sRGB is converted) - newer.bmp\n";
        const QByteArray mismatch = "Sorry, only Windows BMP's are currently supported. Send me some OS/2 bitmaps and I will add "
                                    "their support. (Header size mismatch) - newer.bmp\n";
        // Both accepted colour spaces, and both header sizes, convert to the classic picture's
        // bytes.
        QTest::newRow("124 bytes, sRGB") << 124 << srgb << true << 0u << QByteArray();
        QTest::newRow("108 bytes, the system's colours") << 108 << windows << true << 0u << QByteArray();
        QTest::newRow("124 bytes, an embedded profile") << 124 << embedded << true << 0u << lost;
        QTest::newRow("124 bytes, a linked profile") << 124 << linked << true << 0u << lost;
        QTest::newRow("108 bytes, calibrated") << 108 << calibrated << true << 0u << lost;
        // The hint follows the header-size complaint only when adding the option would convert the
        // picture.
        QTest::newRow("124 bytes, without the option")
            << 124 << srgb << false << 0u
            << mismatch + "bmp24to8-cli: hint: --newer-headers converts pictures with the newer 124-byte header when their colours are plain sRGB\n";
        // The hint only where following it converts the picture.
        QTest::newRow("124 bytes, an embedded profile, without the option") << 124 << embedded << false << 0u << mismatch;
        // A compressed picture with the newer header gets no hint, since the option would not
        // convert it.
        QTest::newRow("108 bytes, compressed, without the option") << 108 << srgb << false << 1u << mismatch;
        // A 64-byte header is refused even with the option.
        QTest::newRow("64 bytes (OS/2), with the option") << 64 << srgb << true << 0u << mismatch;
    }
    // The newer headers that today's tools write are read on request, when
    // nothing would be lost; an output has the classic header as always.
    void newerHeaders()
    {
        QFETCH(int, headerSize);
        QFETCH(quint32, colourSpace);
        QFETCH(bool, option);
        QFETCH(quint32, compression);
        QFETCH(QByteArray, err);
        // 5 × 3 pixels, whose colours come from the product x × y.
        const QByteArray classic = MakeSource({.width = 5, .height = 3, .pixel = [](int x, int y) { return DistinctColour(x * y); }});
        QByteArray newer = classic;
        // Zeros fill the header from 40 bytes to headerSize after byte 54, pushing the
        // palette-free pixel data back.
        newer.insert(54, QByteArray(headerSize - 40, '\0'));
        // The file size at byte 2, the offset of the pixels at byte 10 (14 + headerSize) and the
        // header size at byte 14 are rewritten to match the inserted bytes.
        PutDWord(newer, 2, quint32(newer.size()));
        PutDWord(newer, 10, quint32(14 + headerSize));
        PutDWord(newer, 14, quint32(headerSize));
        // Byte 70 is inside the header only when it is 108 bytes or more; a 64-byte header keeps
        // the classic picture's pixel bytes there.
        if (headerSize >= 108)
            PutDWord(newer, 70, colourSpace);
        // Set in every row; the "compressed" row puts 1 there, the others 0.
        PutDWord(newer, 30, compression);
        QVERIFY(WriteFileBytes(path(QStringLiteral("newer.bmp")), newer) && WriteFileBytes(path(QStringLiteral("classic.bmp")), classic));
        const QStringList options = option ? QStringList{QStringLiteral("--newer-headers")} : QStringList();
        // Converted to standard output, so the bytes can be compared without a file.
        const Run converted = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("newer.bmp")});
        QCOMPARE(converted.err, err);
        // From a pipe, which is read past the picture's own header before its
        // pixels are reached: the same bytes, the same lines.
        const Run piped = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("-")}, newer);
        QCOMPARE(piped.out, converted.out);
        // The same lines, naming "-" instead of the file.
        QCOMPARE(piped.err, QByteArray(err).replace("newer.bmp", "-"));
        // With or without the option, a classic picture read from a pipe gives the same bytes as
        // it does from a file.
        const Run classicPiped = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("-")}, classic);
        QCOMPARE(classicPiped.out, run({QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("classic.bmp")}).out);
        // Converted exactly when nothing is printed, and a refusal writes nothing to standard
        // output.
        QCOMPARE(converted.exitCode, err.isEmpty() ? 0 : 1);
        if (err.isEmpty())
            QCOMPARE(converted.out, run({QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("classic.bmp")}).out);
        else
            QCOMPARE(converted.out, QByteArray());
    }

    // The longer the header the options allow, the more a reader could be tempted to read before
    // knowing the picture's size.
    void smallPictureFromAnOpenPipe_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("no options") << QStringList();
        QTest::newRow("newer headers (up to 138 bytes of header)") << QStringList{QStringLiteral("--newer-headers")};
        QTest::newRow("any BMP (up to 1162 bytes of header)") << QStringList{QStringLiteral("--any-bmp")};
    }
    // A picture shorter than the largest header the options allow is answered
    // while the pipe stays open: only what its header says is read.
    void smallPictureFromAnOpenPipe()
    {
        QFETCH(QStringList, options);
        // 2 × 1 pixels: a whole file shorter than the largest header --any-bmp accepts.
        const QByteArray picture = MakeSource({.width = 2, .height = 1, .pixel = [](int x, int) { return DistinctColour(x); }});
        QVERIFY(WriteFileBytes(path(QStringLiteral("small.bmp")), picture));
        const Run fromFile = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("small.bmp")});
        // keepOpen: no end of input ever arrives, so the program must stop after the size its
        // header gives; otherwise the run times out and returns exit code -1.
        const Run piped = run(options + QStringList{QStringLiteral("--dest"), QStringLiteral("-"), QStringLiteral("-")}, picture,
                              QStringLiteral(CLI_PATH), true);
        QCOMPARE(piped.exitCode, 0);
        // The bytes match what the same picture gives when read from a file.
        QCOMPARE(piped.out, fromFile.out);
    }

    void unwritableDestinationNamesTheDestination()
    {
        // A folder named good.bmp stands where the output would be written, so creating the file
        // fails.
        QDir(dir_.path()).mkpath(QStringLiteral("out2/good.bmp"));   // a folder where the file would go
        const Run result = run({QStringLiteral("--dest"), QStringLiteral("out2"), QStringLiteral("src/good.bmp")});
        QCOMPARE(result.exitCode, 1);
        // The line names the destination, not the source, with the system's reason.
        QCOMPARE(result.err, QByteArray("Cannot write file - out2/good.bmp (Is a directory)\n"));
    }
};

// A test main without a GUI application, since the tests only run processes and read files.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
