// The real program on a real X server (Xvfb, started here): the fade-in must
// reach the display by itself, with no input at all, and --help and --version
// must answer where there is no display.
#include "identity.h"
#include "xserver.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>


// Shares one Xvfb display through display_, which initTestCase sets and cleanupTestCase stops;
// missingPathIsReported and textWithoutADisplay do not use display_ at all.
class TestDisplay : public QObject
{
    Q_OBJECT

private:
    QProcess xvfb_;
    // Empty until initTestCase starts Xvfb; the fade-in test hands it to the program and to xprop
    // as DISPLAY.
    QString display_;

    // Returns whatever the tool wrote to standard output within ten seconds, so a tool that hangs
    // yields partial or empty text rather than an error.
    static QString run(const QString &program, const QStringList &arguments, const QString &display)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // A missing tool skips the whole case instead of failing it.
        const QString missing = MissingTool({QStringLiteral("Xvfb"), QStringLiteral("xwininfo"), QStringLiteral("xprop")});
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed (tools/setup.sh installs it)")));
        display_ = StartXvfb(xvfb_);
        QVERIFY2(!display_.isEmpty(), "Xvfb did not start");
    }

    void cleanupTestCase()
    {
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }

    // Nobody touches the mouse or the keyboard: the window's opacity must rise
    // step by step and end opaque (or with the property removed).
    void fadeInReachesTheDisplayWithoutInput()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        // Forces the X11 platform, so that the window and its opacity property live on the Xvfb
        // display whatever platform the environment would pick.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(QStringLiteral(APP_PATH), {});
        QVERIFY(program.waitForStarted());

        // Captures the hex id at the start of the xwininfo -tree line that carries the main
        // window's exact quoted title.
        static const QRegularExpression windowLine(QStringLiteral(R"((0x[0-9a-f]+) "Picture converter 24 to 8 bit BMP")"));
        QString failure;
        // A loaded machine (a sanitizer build, tests running side by side) may
        // take many seconds to show it.
        const QString window = WaitWhileRunning(program, [&] {
            // Polls the whole window tree; an empty capture keeps the wait going, and the first
            // non-empty id ends it.
            return windowLine.match(run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, display_)).captured(1);
        }, 60000, failure);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("the window never appeared: ") + failure));

        // Every change of the property, as the X server has it, until it is
        // opaque or the property is removed.
        QProcess spy;
        QProcessEnvironment spyEnvironment = QProcessEnvironment::systemEnvironment();
        spyEnvironment.insert(QStringLiteral("DISPLAY"), display_);
        spy.setProcessEnvironment(spyEnvironment);
        // With -spy, xprop prints the property once and again on every change, so changes gathers
        // its whole history as text.
        spy.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-spy"), QStringLiteral("_NET_WM_WINDOW_OPACITY")});
        QVERIFY(spy.waitForStarted());
        QByteArray changes;
        // Reads in 20 ms slices and yields "opaque" once any line so far shows the property gone
        // or at 4294967295, which is 0xFFFFFFFF, the value checked as fully opaque below.
        const auto opaque = [&] {
            spy.waitForReadyRead(20);
            changes += spy.readAllStandardOutput();
            return changes.contains("not found") || changes.contains("= 4294967295") ? QStringLiteral("opaque") : QString();
        };
        // The spy is killed before the verdict, so it is stopped whether or not the wait
        // succeeded.
        const bool ended = !WaitWhileRunning(program, opaque, 60000, failure).isEmpty();
        spy.kill();
        spy.waitForFinished();
        QVERIFY2(ended, qPrintable(failure + QStringLiteral("; seen: ") + QString::fromLatin1(changes)));
        program.kill();
        program.waitForFinished();

        QList<quint64> values;
        bool removed = false;
        static const QRegularExpression value(QStringLiteral(R"(= (\d+))"));
        // Each line either marks removal ("not found") or adds its "= N" number in arrival order;
        // for example, a line ending "= 1073741824" appends 1073741824.
        for (const QByteArray &line : changes.split('\n')) {
            if (line.contains("not found"))
                removed = true;
            else if (const QRegularExpressionMatch match = value.match(QString::fromLatin1(line)); match.hasMatch())
                values << match.captured(1).toULongLong();
        }
        const QString seen = QStringLiteral("seen: %1").arg(QString::fromLatin1(changes));
        // Passes if the property was removed at some point, or if the last value recorded is
        // exactly 0xFFFFFFFF.
        QVERIFY2(removed || (!values.isEmpty() && values.last() == 0xFFFFFFFFu), qPrintable(seen));
        // Non-decreasing is enough: a repeated value passes, and any drop fails.
        QVERIFY2(std::is_sorted(values.cbegin(), values.cend()), "the opacity went down");
        // Counts only values strictly between invisible and opaque; a single midway value, or a
        // jump straight from 0 to opaque, fails the next check.
        const auto partial = std::count_if(values.cbegin(), values.cend(), [](quint64 v) { return v > 0 && v < 0xFFFFFFFFu; });
        QVERIFY2(partial >= 2, qPrintable(QStringLiteral("only %1 steps between invisible and opaque").arg(partial)));
    }

    // A path that does not exist is set aside with a word on standard error,
    // and the window starts as usual.
    void missingPathIsReported()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start without any X server, since only standard
        // error is checked.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        // The missing path comes first and /tmp second; the expected message names /tmp as the
        // path opened instead.
        program.start(QStringLiteral(APP_PATH), {QStringLiteral("/no/such/picture.bmp"), QStringLiteral("/tmp")});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        QString failure;
        const QString heard = WaitWhileRunning(program, [&] {
            program.waitForReadyRead(20);
            said += program.readAllStandardError();
            // The whole line, newline included, must appear; partial reads accumulate in said
            // until it does or the wait ends.
            return said.contains("bmp24to8: /no/such/picture.bmp: no such file or folder; opening /tmp\n") ? QStringLiteral("said")
                                                                                                          : QString();
        }, 60000, failure);
        QVERIFY2(!heard.isEmpty(), qPrintable(failure + QStringLiteral("; said: ") + QString::fromLocal8Bit(said)));
        // The message alone is not enough: the program must still be running after it.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
    }

    void textWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("output");    // standard output's file, if not a pipe
        QTest::addColumn<QString>("answer");
        // kVersion is read by its data and size, so exactly its own bytes follow the program name.
        QTest::newRow("--version") << QStringLiteral("--version") << QString() << QStringLiteral("bmp24to8 ") + QString::fromUtf8(identity::kVersion.data(), identity::kVersion.size());
        QTest::newRow("--help") << QStringLiteral("--help") << QString() << QStringLiteral("Usage: bmp24to8 [options] [PATH]\n");
        // The /dev/full rows expect no answer: a write there fails with "No space left on device",
        // and only standard error and the exit code are checked.
        for (const char *option : {"--version", "--help"})
            QTest::addRow("%s into a full disk", option) << QString::fromLatin1(option) << QStringLiteral("/dev/full") << QString();
    }
    // Answered without a display; a standard output that cannot take the
    // answer fails the program with "write error".
    void textWithoutADisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, output);
        QFETCH(QString, answer);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all gone, a passing row shows that the
        // option is answered without any display.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        if (!output.isEmpty())
            program.setStandardOutputFile(output);
        program.start(QStringLiteral(APP_PATH), {option});
        QVERIFY(program.waitForFinished(10000));
        // Even the failed write must end as a normal exit, here with code 1, not as a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        if (!output.isEmpty()) {
            QCOMPARE(program.readAllStandardError(), QByteArray("bmp24to8: write error: No space left on device\n"));
            QCOMPARE(program.exitCode(), 1);
            return;
        }
        QCOMPARE(program.exitCode(), 0);
        // Uses contains, so text around the expected answer is accepted.
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardOutput()).contains(answer));
    }
};

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
