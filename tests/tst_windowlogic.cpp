// The main window's logic against a fake window: the fade's arithmetic, the
// file list's masks and order, and the progress written at a pace a person
// can read, every step's and every file's last text included.
#include "fade.h"
#include "names.h"
#include "testbmp.h"
#include "windowlogic.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace windowlogic;
using std::chrono::milliseconds;

namespace {

// A window whose clock moves on by `rowTime` at every yield (the engine
// yields after every row), recording what is written into its boxes.
class FakeView final : public WindowView
{
public:
    std::string folder;
    std::vector<std::string> names;
    int highlighted = -1;
    milliseconds rowTime{1};
    std::chrono::steady_clock::time_point now{};
    QStringList progress;   // each text written into the progress box, "@ms" after it
    QStringList current;
    QStringList events;     // messages, errors, beeps, locking

    bool fourBitWanted() const override { return true; }
    bmp24to8::PalettePlacement palettePlacement() const override { return bmp24to8::PalettePlacement::BootScreen; }
    std::string sourceFolder() const override { return folder; }
    std::string destinationFolder() const override { return folder; }
    int listCount() const override { return int(names.size()); }
    int listIndex() const override { return highlighted; }
    std::string listName(int index) const override { return names.at(size_t(index)); }
    bool link = false;
    bool linked() const override { return link; }
    void openFolder(Pane pane, const std::string &path) override
    {
        events << QStringLiteral("%1 in %2").arg(QString::fromStdString(path)).arg(int(pane));
    }
    void setText(Box box, const std::string &text) override
    {
        const auto at = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
        (box == Box::Progress ? progress : current) << QString::fromStdString(text) + QStringLiteral(" @%1").arg(at);
    }
    void setControlsEnabled(bool enabled) override { events << (enabled ? QStringLiteral("unlock") : QStringLiteral("lock")); }
    void focusCommand(Command) override {}
    void showMessage(const std::string &text) override { events << QString::fromStdString(text); }
    void beep() override { events << QStringLiteral("beep"); }
    void errorAdded(const std::string &line) override { events << QString::fromStdString(line); }
    void errorsCleared() override { events << QStringLiteral("cleared"); }
    bool yield() override
    {
        now += rowTime;
        return true;
    }
};

} // namespace

class TestWindowLogic : public QObject
{
    Q_OBJECT

private slots:
    void windowsVersion_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<float>("version");
        QTest::newRow("5.1 build 2600") << quint32(5 | 1 << 8 | 2600 << 16) << 5.665601f;
        QTest::newRow("6.2 build 9200") << quint32(6 | 2 << 8 | 9200 << 16) << 6.2355202f;
        QTest::newRow("4.0 build 1381") << quint32(4 | 0 << 8 | 1381 << 16) << 4.353536f;
        QTest::newRow("top bits set: C0000A04") << 0xC0000A04u << -252.0f;
        QTest::newRow("5 and nothing else") << 5u << 5.0f;
    }
    void windowsVersion()
    {
        QFETCH(quint32, value);
        QFETCH(float, version);
        QCOMPARE(WindowsVersion(value), version);
    }

    void fadeThresholdIsFive()
    {
        QVERIFY(Fade(5).canFade());
        QVERIFY(!Fade(4 | 255u << 8 | 65535u << 16).canFade());
        QVERIFY(!Fade(0x80000005u).canFade());
    }

    // 63 ticks along a raised cosine, rising only, the jump off the screen at
    // the second; without fading, one tick that only shows the window.
    void fadeTicks()
    {
        Fade fade(6 | 1 << 8);
        QList<int> alphas;
        QList<int> nudges;
        for (Fade::Tick tick; !tick.stop;) {
            tick = fade.NextTick();
            alphas << tick.alpha.value_or(-1);
            if (tick.nudge)
                nudges << int(alphas.size());
        }
        QCOMPARE(alphas.size(), 63);
        QCOMPARE(nudges, QList<int>{2});
        for (const auto &[tick, alpha] : QList<QPair<int, int>>{{1, 0}, {3, 1}, {21, 64}, {32, 131}, {42, 192}, {60, 254}, {61, 255}, {63, 255}})
            QCOMPARE(alphas[tick - 1], alpha);
        QVERIFY(std::is_sorted(alphas.cbegin(), alphas.cend()));
        const Fade::Tick still = Fade(4).NextTick();
        QVERIFY(still.stop && !still.alpha);
        QCOMPARE(AlphaByte(64.5), quint8(64));
        QCOMPARE(AlphaByte(300), quint8(255));
    }

    void patterns_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("listed");
        QTest::newRow("letter case aside") << QByteArray("A.BMP") << QByteArray("*.bmp") << true;
        QTest::newRow("second mask") << QByteArray("x.dib") << QByteArray("*.bmp;*.dib") << true;
        QTest::newRow("neither mask") << QByteArray("x.png") << QByteArray("*.bmp;*.dib") << false;
        QTest::newRow("masks trimmed") << QByteArray("x.dib") << QByteArray(" *.bmp ;\t*.dib ") << true;
        QTest::newRow("no mask lists all") << QByteArray("x.png") << QByteArray(" ; ") << true;
        QTest::newRow("empty lists all") << QByteArray("x") << QByteArray("") << true;
        QTest::newRow("? is one character") << QByteArray("ab.bmp") << QByteArray("?.bmp") << false;
        QTest::newRow("? takes a letter of two bytes") << QByteArray("\xc3\xa9.bmp") << QByteArray("?.bmp") << true;
        QTest::newRow("? takes a byte outside UTF-8") << QByteArray("\xff.bmp") << QByteArray("?.bmp") << true;
        QTest::newRow("set") << QByteArray("b1.bmp") << QByteArray("[a-c]*") << true;
        QTest::newRow("set, last of a range") << QByteArray("C1.bmp") << QByteArray("[a-c]*") << true;
        QTest::newRow("negated set") << QByteArray("b1.bmp") << QByteArray("[!a-c]*") << false;
        QTest::newRow("unclosed bracket is a bracket") << QByteArray("[x") << QByteArray("[x") << true;
        QTest::newRow("accented capitals") << QByteArray("\xc3\xa9t\xc3\xa9.bmp") << QByteArray("\xc3\x89T\xc3\x89*") << true;
        QTest::newRow("Cyrillic capitals") << QByteArray("\xd0\xb6.bmp") << QByteArray("\xd0\x96.BMP") << true;
        QTest::newRow("whole name") << QByteArray("a.bmp.txt") << QByteArray("*.bmp") << false;
    }
    void patterns()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, pattern);
        QFETCH(bool, listed);
        QCOMPARE(MatchesPattern(name.toStdString(), pattern.toStdString()), listed);
    }

    void order()
    {
        std::vector<std::string> names = {"b.bmp", "\xc3\x89t\xc3\xa9.bmp", "B.bmp", "a.bmp", "\xc3\xa9" "a.bmp", "A2.bmp"};
        std::sort(names.begin(), names.end(), NameBefore);
        const std::vector<std::string> sorted = {"a.bmp", "A2.bmp", "B.bmp", "b.bmp", "\xc3\xa9" "a.bmp", "\xc3\x89t\xc3\xa9.bmp"};
        QCOMPARE(names, sorted);
    }

    // What each pane shows after a drive or folder is chosen, or the link pressed.
    void folderPanes_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("action");   // 0: source drive, 1: destination drive, 2: source folder, 3: link
        QTest::addColumn<QStringList>("opened");   // "path in pane": 0 source folders, 1 destination folders, 2 files
        const auto opened = [](std::initializer_list<const char *> list) {
            QStringList texts;
            for (const char *text : list)
                texts << QLatin1String(text);
            return texts;
        };
        QTest::newRow("source drive") << true << 0 << opened({"/d in 0"});
        QTest::newRow("destination drive, linked") << true << 1 << opened({"/d in 1"});
        QTest::newRow("source folder") << false << 2 << opened({"/d in 2"});
        QTest::newRow("source folder, linked") << true << 2 << opened({"/d in 2", "/d in 1"});
        QTest::newRow("link pressed") << true << 3 << opened({"/src in 1"});
        QTest::newRow("link released") << false << 3 << opened({});
    }
    void folderPanes()
    {
        QFETCH(bool, link);
        QFETCH(int, action);
        QFETCH(QStringList, opened);
        FakeView view;
        view.link = link;
        view.folder = "/src";
        WindowLogic logic(view);
        if (action < 2)
            logic.DriveChosen(action == 0 ? Pane::SourceFolders : Pane::DestinationFolders, "/d");
        else if (action == 2)
            logic.SourceFolderShown("/d");
        else
            logic.LinkPressed();
        QCOMPARE(view.events, opened);
    }

    // At one row every `rowTime`, the progress box gets a text at most every
    // 40 ms, yet every step's last text and every file's last one are written.
    void progressAtAHumanPace_data()
    {
        QTest::addColumn<int>("rowTime");
        QTest::addColumn<int>("least");   // progress texts written for the two files of 300 rows
        QTest::addColumn<int>("most");
        QTest::newRow("fast rows") << 1 << 6 << 2 * (600 / 40 + 1 + 3);
        QTest::newRow("rows slower than the pace") << 50 << 2 * 150 << 1000;
    }
    void progressAtAHumanPace()
    {
        QFETCH(int, rowTime);
        QFETCH(int, least);
        QFETCH(int, most);
        QTemporaryDir dir;
        const SampleSource picture{.width = 5, .height = 300, .pixel = [](int x, int y) { return DistinctColour((x + y) % 9); }};
        for (const char *name : {"a.bmp", "b.bmp"})
            QVERIFY(WriteFileBytes(dir.filePath(QLatin1String(name)), MakeSource(picture)));
        FakeView view;
        view.folder = dir.path().toStdString();
        view.names = {"a.bmp", "b.bmp"};
        view.rowTime = milliseconds(rowTime);
        WindowLogic logic(view, [&view] { return view.now; });
        logic.ConvertAllFiles();
        QCOMPARE(view.events, (QStringList{QStringLiteral("cleared"), QStringLiteral("lock"), QStringLiteral("unlock"), QStringLiteral("beep")}));
        const QString written = view.progress.join(QLatin1Char(','));
        QVERIFY2(view.progress.size() >= least && view.progress.size() <= most, qPrintable(written));
        // Each file's reading ends at 100 %, its reordering shows, its packing ends at 100 %.
        for (const QString &last : {QStringLiteral("100 %"), QStringLiteral("Compatibility"), QStringLiteral("100 % 4-bit")})
            QVERIFY2(written.count(QRegularExpression(QStringLiteral("(^|,)%1 @").arg(last))) == 2, qPrintable(written));
        QVERIFY2(view.progress.last().startsWith(QStringLiteral("100 % 4-bit @")), qPrintable(written));
        QCOMPARE(view.current.size(), 2);
        QVERIFY(view.current.last().startsWith(QStringLiteral("2 of 2 files @")));
    }
};

QTEST_GUILESS_MAIN(TestWindowLogic)
#include "tst_windowlogic.moc"
