// The main window's logic against a fake window: the fade's arithmetic, the
// file list's masks and order, and the progress written at a pace a person
// can read, every step's and every file's last text included.
#include "fade.h"
#include "names.h"
#include "testbmp.h"
#include "windowlogic.h"

#include "bmp24to8/platform.h"
#include "devicelabel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <unistd.h>

using namespace windowlogic;
using std::chrono::milliseconds;

namespace {

// A window whose clock moves on by `rowTime` at every pass of its event loop
// (the engine asks for one after every row), recording what the logic shows.
class FakeView final : public WindowView
{
public:
    // The controls that are on at the start, matching the window's starting state; any control not
    // listed here reads as off.
    std::map<ControlId, bool> on = {{Check1, true}, {Option3, true}};
    std::vector<std::string> files;
    int highlighted = -1;
    // Filled by showFolders from the highlighted row, so it holds the folder that each list
    // currently shows.
    std::map<ControlId, std::string> folders;   // each folder list's current folder
    // How far the clock moves at each pass of the event loop, which stands for the time one row of
    // a picture takes.
    milliseconds rowTime{1};
    // Starts at one second, so every "@ms" stamp is at least 1000.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1)};
    int yields = 0;
    // Once set, yield returns false, which tells the logic that the window is closing.
    bool ending = false;
    // Runs at each pass after the clock has moved, so a test can act in the middle of a run, for
    // instance press Abort.
    std::function<void()> onYield;
    ListState list = ListState::Absent;
    // The main window's frame at 464, 321, 352 by 405 pixels, its client area starting at 464,
    // 345, then the two values that errorListPlace sets as the frame's extra width and height (8
    // and 28 there), and a 1280 by 1024 screen.
    ScreenGeometry geometry{{464, 321, 352, 405}, 464, 345, 0, 24, {0, 0, 1280, 1024}};
    ListPlace placed;
    std::string errorText;
    // Only texts written into Text2 land here; every other box's texts go to current.
    QStringList progress;   // each text written into the progress box, "@ms" after it
    QStringList current;
    QStringList events;     // messages, the list, beeps, locking, focus, drives

    bool isOn(ControlId id) const override { return on.count(id) && on.at(id); }
    // Stamps each text with the fake clock in milliseconds, so the tests can measure how far apart
    // two texts were written.
    void setText(ControlId box, const std::string &text) override
    {
        const auto at = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
        (box == Text2 ? progress : current) << QString::fromStdString(text) + QStringLiteral(" @%1").arg(at);
    }
    void setEnabled(ControlId id, bool enabled) override
    {
        events << QStringLiteral("%1 %2").arg(enabled ? u"on" : u"off").arg(QLatin1String(ControlOf(id).name));
    }
    void focus(ControlId id) override { events << QStringLiteral("focus %1").arg(QLatin1String(ControlOf(id).name)); }
    // entries.at throws for a row outside the list, so a bad highlighted row fails loudly instead
    // of reading past the end.
    void showFolders(ControlId id, const std::vector<FolderEntry> &entries, int row) override
    {
        folders[id] = entries.at(size_t(row)).path;
    }
    void showFiles(const std::vector<std::string> &names, int row) override
    {
        files = names;
        highlighted = row;
    }
    int highlightedFile() const override { return highlighted; }
    std::map<ControlId, std::vector<std::string>> drives;   // each drive list's entries
    // The panes test sets this itself before DriveChosen, as a real drop-down list already shows
    // the user's choice when it reports it.
    std::map<ControlId, int> driveRow;                      // and the chosen one, which the user changes too
    void showDrives(ControlId id, const std::vector<std::string> &texts, int chosen) override
    {
        drives[id] = texts;
        driveRow[id] = chosen;
    }
    void showMessage(const std::string &text) override { events << QString::fromStdString(text); }
    void beep() override { events << QStringLiteral("beep"); }
    ListState errorListState() const override { return list; }
    ScreenGeometry screen() const override { return geometry; }
    void showErrorList(const ListPlace &place) override
    {
        events << QStringLiteral("list shown");
        placed = place;
        // Later entries find the list shown and do not show it again.
        list = ListState::Shown;
    }
    void restoreErrorList() override
    {
        events << QStringLiteral("list restored");
        list = ListState::Shown;
    }
    void raiseErrorList() override {}
    void appendErrorText(const std::string &entry) override { errorText += entry; }
    void clearErrorText() override
    {
        events << QStringLiteral("cleared");
        errorText.clear();
        // A clear with no list makes one hidden, as the real window does; an existing list keeps
        // its state.
        if (list == ListState::Absent)
            list = ListState::Hidden;
    }
    bool yield() override
    {
        // The clock moves before onYield runs, so a move made there sees the time of this pass.
        now += rowTime;
        ++yields;
        if (onYield)
            onYield();
        return !ending;
    }
};

// cleanPath turns an empty name into the folder itself, folds "./" and ".." steps and drops any
// trailing slash.
QString pathIn(const QTemporaryDir &dir, const char *name = "")
{
    return QDir::cleanPath(dir.filePath(QString::fromUtf8(name)));
}

// Paths are handed to the logic as UTF-8 strings.
std::string native(const QString &path)
{
    return path.toStdString();
}

} // namespace

class TestWindowLogic : public QObject
{
    Q_OBJECT

private slots:
    void windowsVersion_data()
    {
        // The value packs a major number in its low byte, a minor number in the next and a build
        // in the top 16 bits.
        QTest::addColumn<quint32>("value");
        QTest::addColumn<float>("version");
        // The expected numbers equal the major number followed by value >> 8 written as decimal
        // digits after the point: 1 | 2600 << 8 is 665601, giving 5.665601; 2 | 9200 << 8 is
        // 2355202, giving 6.2355202.
        QTest::newRow("5.1 build 2600") << quint32(5 | 1 << 8 | 2600 << 16) << 5.665601f;
        QTest::newRow("6.2 build 9200") << quint32(6 | 2 << 8 | 9200 << 16) << 6.2355202f;
        QTest::newRow("4.0 build 1381") << quint32(4 | 0 << 8 | 1381 << 16) << 4.353536f;
        // With the top bits set, the expected result is negative.
        QTest::newRow("top bits set: C0000A04") << 0xC0000A04u << -252.0f;
        // Nothing above the low byte leaves the plain major number, 5.0.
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
        // A low byte of 4 cannot fade whatever the higher bits hold, and neither can a low byte of
        // 5 under a set top bit.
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
        // tick.alpha is recorded as -1 when the tick sets no alpha, and a nudge is noted by the
        // tick's number counted from 1.
        for (Fade::Tick tick; !tick.stop;) {
            tick = fade.NextTick();
            alphas << tick.alpha.value_or(-1);
            if (tick.nudge)
                nudges << int(alphas.size());
        }
        QCOMPARE(alphas.size(), 63);
        QCOMPARE(nudges, QList<int>{2});
        // Spot checks: the first tick is fully transparent, the 21st reaches 64, and from the 61st
        // on the window is opaque.
        for (const auto &[tick, alpha] : QList<QPair<int, int>>{{1, 0}, {3, 1}, {21, 64}, {32, 131}, {42, 192}, {60, 254}, {61, 255}, {63, 255}})
            QCOMPARE(alphas[tick - 1], alpha);
        // The alpha never drops between ticks.
        QVERIFY(std::is_sorted(alphas.cbegin(), alphas.cend()));
        const Fade::Tick still = Fade(4).NextTick();
        // A value that cannot fade gives a single tick that stops at once without an alpha.
        QVERIFY(still.stop && !still.alpha);
        // AlphaByte cuts a fraction off (64.5 gives 64) and holds anything above 255 at 255.
        QCOMPARE(AlphaByte(64.5), quint8(64));
        QCOMPARE(AlphaByte(300), quint8(255));
    }

    void makeTransWithoutAmountAppliesTheRemembered()
    {
        QList<int> applied;
        MakeTrans trans([&](void *, int alpha) { applied << alpha; });
        trans.Load();
        // Load starts the remembered alpha at 255, fully opaque.
        QCOMPARE(trans.lastAlpha, quint8(255));
        trans.MakeWindowTransparent(nullptr);
        trans.MakeWindowTransparent(nullptr, 64.5);
        trans.MakeWindowTransparent(nullptr);
        // A call without an amount applies the remembered alpha; a call with 64.5 applies 64 and
        // remembers it for the next call.
        QCOMPARE(applied, (QList<int>{255, 64, 64}));
        QCOMPARE(trans.lastAlpha, quint8(64));
    }

    void patterns_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("listed");
        // Masks are matched against the whole name, ignoring letter case, several of them
        // separated by ";", each one trimmed of spaces and tabs, and no mask at all lists every
        // file.
        QTest::newRow("letter case aside") << QByteArray("A.BMP") << QByteArray("*.bmp") << true;
        QTest::newRow("second mask") << QByteArray("x.dib") << QByteArray("*.bmp;*.dib") << true;
        QTest::newRow("neither mask") << QByteArray("x.png") << QByteArray("*.bmp;*.dib") << false;
        QTest::newRow("masks trimmed") << QByteArray("x.dib") << QByteArray(" *.bmp ;\t*.dib ") << true;
        QTest::newRow("no mask lists all") << QByteArray("x.png") << QByteArray(" ; ") << true;
        QTest::newRow("empty lists all") << QByteArray("x") << QByteArray("") << true;
        QTest::newRow("? is one character") << QByteArray("ab.bmp") << QByteArray("?.bmp") << false;
        // "?" takes one character, so a two-byte UTF-8 letter counts as one, and so does a single
        // byte that is not UTF-8.
        QTest::newRow("? takes a letter of two bytes") << QByteArray("\xc3\xa9.bmp") << QByteArray("?.bmp") << true;
        QTest::newRow("? takes a byte outside UTF-8") << QByteArray("\xff.bmp") << QByteArray("?.bmp") << true;
        // Sets take ranges and a leading "!" to negate; an unclosed "[" is matched as a plain
        // bracket, and a "]" right after "[" belongs to the set.
        QTest::newRow("set") << QByteArray("b1.bmp") << QByteArray("[a-c]*") << true;
        QTest::newRow("set, last of a range") << QByteArray("C1.bmp") << QByteArray("[a-c]*") << true;
        QTest::newRow("negated set") << QByteArray("b1.bmp") << QByteArray("[!a-c]*") << false;
        QTest::newRow("unclosed bracket is a bracket") << QByteArray("[x") << QByteArray("[x") << true;
        QTest::newRow("a set's first member may be ]") << QByteArray("]") << QByteArray("[]]") << true;
        QTest::newRow("[] opens a set that a later ] closes") << QByteArray("a") << QByteArray("[]a]") << true;
        // The case folding reaches past ASCII: Latin-1, Latin Extended-A, Greek and Cyrillic
        // capitals each match their small letters, and a capital with no pair in the name matches
        // nothing else.
        QTest::newRow("accented capitals") << QByteArray("\xc3\xa9t\xc3\xa9.bmp") << QByteArray("\xc3\x89T\xc3\x89*") << true;
        QTest::newRow("Cyrillic capitals") << QByteArray("\xd0\xb6.bmp") << QByteArray("\xd0\x96.BMP") << true;
        QTest::newRow("whole name") << QByteArray("a.bmp.txt") << QByteArray("*.bmp") << false;
        QTest::newRow("Latin Extended-A, the first pair") << QByteArray("\xc4\x81.bmp") << QByteArray("\xc4\x80.BMP") << true;
        QTest::newRow("Latin Extended-A, n with caron") << QByteArray("\xc5\x88.bmp") << QByteArray("\xc5\x87*") << true;
        QTest::newRow("Latin Extended-A, eng after the shift") << QByteArray("\xc5\x8b.bmp") << QByteArray("\xc5\x8a*") << true;
        QTest::newRow("Latin Extended-A, z with caron") << QByteArray("\xc5\xbe.bmp") << QByteArray("\xc5\xbd*") << true;
        QTest::newRow("y with diaeresis") << QByteArray("\xc3\xbf.bmp") << QByteArray("\xc5\xb8*") << true;
        QTest::newRow("capital y with diaeresis is not z with acute") << QByteArray("\xc5\xba.bmp") << QByteArray("\xc5\xb8*") << false;
        QTest::newRow("Greek, last capital") << QByteArray("\xcf\x8b.bmp") << QByteArray("\xce\xab*") << true;
        QTest::newRow("Cyrillic, first capital") << QByteArray("\xd1\x90.bmp") << QByteArray("\xd0\x80*") << true;
        // The rows from here check how stars take and give back characters; the last one is a name
        // of 60 letters that cannot match, so the matcher has to give up only after backing off
        // every star.
        QTest::newRow("a star takes nothing") << QByteArray("a.bmp") << QByteArray("a*.bmp") << true;
        QTest::newRow("stars at both ends") << QByteArray("xaby") << QByteArray("*ab*") << true;
        QTest::newRow("a star backs up past a set") << QByteArray("aXbaXc") << QByteArray("*[X]c") << true;
        QTest::newRow("a later star takes over") << QByteArray("abcabd") << QByteArray("*b*d") << true;
        QTest::newRow("no match after many tries") << QByteArray(60, 'a') << QByteArray("*a*a*a*a*a*a*ab") << false;
    }
    void patterns()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, pattern);
        QFETCH(bool, listed);
        QCOMPARE(MatchesPattern(name.toStdString(), pattern.toStdString()), listed);
    }

    // Ten stars against a long name answer at once: every split is not tried.
    void manyStars()
    {
        // With 200 letters and ten stars, trying every way of splitting the name would not finish
        // in a second; the time limit rules that out.
        const std::string name(200, 'a');
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!MatchesPattern(name, "*a*a*a*a*a*a*a*a*a*ab"));
        QVERIFY(MatchesPattern(name, "*a*a*a*a*a*a*a*a*a*a"));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void order()
    {
        std::vector<std::string> names = {"b.bmp", "\xc3\x89t\xc3\xa9.bmp", "B.bmp", "a.bmp", "\xc3\xa9" "a.bmp", "A2.bmp"};
        // Names compare ignoring case ("a.bmp" before "A2.bmp", since "." sorts before "2"), a
        // capital goes first when names differ only in case, and non-ASCII letters follow ASCII
        // ones, themselves ordered ignoring case.
        std::sort(names.begin(), names.end(), NameBefore);
        const std::vector<std::string> sorted = {"a.bmp", "A2.bmp", "B.bmp", "b.bmp", "\xc3\xa9" "a.bmp", "\xc3\x89t\xc3\xa9.bmp"};
        QCOMPARE(names, sorted);
    }

    // The panes on real folders: what each list shows after each of the
    // user's moves, "Open with" and Reload, the link pressed or not.
    void panes_data()
    {
        QTest::addColumn<bool>("link");
        // In moves, "+n" and "-n" after dir1 or dir2 pick the nth subfolder or the folder n levels
        // up; drive numbers count rows of the fake drives: 0 the temporary folder, 1 sub, 2 gone,
        // 3 a.bmp.
        QTest::addColumn<QString>("moves");    // ","-separated: drive1 N, drive2 N (rows of: the folder, sub, gone, a.bmp), newdrive, folder1 P, folder2 P, dir1 ROW, dir2 ROW, mask M, link, unlink, rm P, add P, open P, reload, pick N
        QTest::addColumn<QString>("dir1");
        QTest::addColumn<QString>("dir2");
        QTest::addColumn<QString>("files");    // the file list, "*" before the highlighted name
        QTest::addColumn<QString>("drive1");   // its entries, "*" before the chosen one, %1 the folder
        // The drive list as shown: the four roots, sub with its label, and a "*" before the chosen
        // row.
        const QString atStart = QStringLiteral("*%1|%1/sub [Label]|%1/gone|%1/a.bmp");
        const QString onSub = QStringLiteral("%1|*%1/sub [Label]|%1/gone|%1/a.bmp");
        const QString onGone = QStringLiteral("%1|%1/sub [Label]|*%1/gone|%1/a.bmp");
        const QString all = QStringLiteral("a.bmp B.BMP zz.Bmp");
        // An empty folder stands for the temporary folder itself; the default mask lists the three
        // .bmp names and leaves out c.txt and .hidden.bmp.
        QTest::newRow("start") << false << "" << "" << "" << all << atStart;
        QTest::newRow("a drive's root") << false << "drive1 1" << "sub" << "" << "s.bmp" << onSub;
        // Choosing the row that is already chosen leaves the folder list in Zed.
        QTest::newRow("the same drive again") << false << "folder1 Zed,drive1 0" << "Zed" << "" << "" << atStart;
        // gone does not exist, so the folders stay, yet the drive list keeps showing the user's
        // choice.
        QTest::newRow("a drive that cannot be read") << false << "drive1 2" << "" << "" << all << onGone;
        // A drive whose root is a file changes no folder either, even with the link pressed; the
        // list stays on the row the user chose.
        QTest::newRow("a drive that is a file") << true << "drive1 3" << "" << "" << all << atStart.mid(1).replace(QStringLiteral("|%1/a.bmp"), QStringLiteral("|*%1/a.bmp"));
        // A row past the drives marks no row as chosen and changes nothing else.
        QTest::newRow("no such drive") << false << "drive1 4" << "" << "" << all << atStart.mid(1);
        // Choosing a drive for the destination moves only Dir2 and leaves the source drive list as
        // it was.
        QTest::newRow("the destination's drive") << true << "drive2 1" << "" << "sub" << all << atStart;
        QTest::newRow("the source moves a linked destination") << true << "folder1 sub" << "sub" << "sub" << "s.bmp" << atStart;
        QTest::newRow("a subfolder opened") << false << "dir1 +0" << "sub" << "" << "s.bmp" << atStart;
        // The temporary folder's subfolders sort as sub, sub2, Zed and ~locked, so "+2" opens Zed,
        // whose only content is a hidden folder.
        QTest::newRow("the last subfolder") << false << "dir1 +2" << "Zed" << "" << "" << atStart;
        QTest::newRow("an ancestor opened") << false << "folder1 sub,dir1 -1" << "" << "" << all << atStart;
        QTest::newRow("the destination's subfolder") << true << "dir2 +0" << "" << "sub" << all << atStart;
        // A row past the end of the folder list changes nothing.
        QTest::newRow("a row beyond the list") << false << "dir1 +9" << "" << "" << all << atStart;
        QTest::newRow("the link pressed") << false << "folder1 sub,link" << "sub" << "sub" << "s.bmp" << atStart;
        // With the link released, moving the source leaves Dir2 in the temporary folder.
        QTest::newRow("the link released") << true << "unlink,folder1 sub" << "sub" << "" << "s.bmp" << atStart;
        // The mask is read as typed, so "*.b" matches none of the names.
        QTest::newRow("a mask as typed") << false << "mask *.b" << "" << "" << "" << atStart;
        QTest::newRow("two masks") << false << "mask *.txt; *.BMP" << "" << "" << "a.bmp B.BMP c.txt zz.Bmp" << atStart;
        // "pick 1" highlights B.BMP; after 0.bmp is added and the list reloaded, the highlight
        // follows the name to its new row 2.
        QTest::newRow("Reload keeps the highlight") << false << "pick 1,add 0.bmp,reload" << "" << "" << "0.bmp a.bmp *B.BMP zz.Bmp" << atStart;
        // The highlighted file is gone after the reload, so nothing is highlighted.
        QTest::newRow("Reload without the highlighted file") << false << "pick 2,rm zz.Bmp,reload" << "" << "" << "a.bmp B.BMP" << atStart;
        // After its folder is removed, Reload takes the source to the nearest folder above it that
        // still exists, and the linked destination follows.
        QTest::newRow("Reload after the folder went") << true << "folder1 sub/deep,rm sub/deep,reload" << "sub" << "sub" << "s.bmp" << atStart;
        QTest::newRow("Reload after the destination went") << false << "folder2 sub/deep,rm sub/deep,reload" << "" << "sub" << all << atStart;
        // Opening a picture opens its folder, highlights the picture and moves the drive list to
        // the drive that holds it.
        QTest::newRow("open a picture") << false << "open sub/s.bmp" << "sub" << "" << "*s.bmp" << onSub;
        QTest::newRow("open a folder") << true << "open sub" << "sub" << "sub" << "s.bmp" << onSub;
        QTest::newRow("open a folder given relative") << false << "open ./sub/../sub" << "sub" << "" << "s.bmp" << onSub;
        // Of several paths, the first that exists wins and the rest are ignored.
        QTest::newRow("open the first that is there") << false << "open gone|sub/s.bmp|Zed" << "sub" << "" << "*s.bmp" << onSub;
        // sub2 only starts with the same letters as the drive sub, so the drive list stays on the
        // drive of the temporary folder.
        QTest::newRow("open a folder beside a drive's root") << false << "open sub2" << "sub2" << "" << "" << atStart;
        // A path that is neither a folder nor a file in one leaves everything as it was.
        QTest::newRow("open what is neither") << false << "open /dev/null" << "" << "" << all << atStart;
        // After "/" appears as a new first drive, Drive2's row 1 still means sub, the row the list
        // showed, while Drive1 ends up listing "/" first with the temporary folder's row chosen
        // below it.
        QTest::newRow("a drive list keeps its rows when the drives change") << false << "newdrive,open Zed,drive2 1" << "Zed" << "sub" << ""
                                                                             << "/|*%1|%1/sub [Label]|%1/gone|%1/a.bmp";
        // The locked folder cannot be opened, so the next path, sub, is taken.
        QTest::newRow("open a folder that cannot be read") << false << "open ~locked|sub" << "sub" << "" << "s.bmp" << onSub;
    }
    void panes()
    {
        QFETCH(bool, link);
        QFETCH(QString, moves);
        QFETCH(QString, dir1);
        QFETCH(QString, dir2);
        QFETCH(QString, files);
        QFETCH(QString, drive1);
        QTemporaryDir dir;
        // The hidden names check that dot-names are left out of both lists; Zed and sub2 hold
        // nothing visible.
        for (const char *name : {"a.bmp", "B.BMP", "c.txt", "zz.Bmp", ".hidden.bmp", "sub/s.bmp", "sub/deep/d.bmp", "Zed/.x/y.bmp", "sub2/.keep"}) {
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(pathIn(dir, name)).path()));
            QVERIFY(WriteFileBytes(pathIn(dir, name), "x"));
        }
        // A folder its owner may not list or enter; the super-user may, and
        // skips the row that needs it (tools/test-as-user.sh runs it).
        if (moves.contains(QLatin1String("~locked")) && geteuid() == 0)
            QSKIP("the super-user may enter any folder");
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("~locked")));
        // With no permissions at all, its owner can neither list nor enter it.
        QVERIFY(QFile::setPermissions(pathIn(dir, "~locked"), {}));
        // Hands the permissions back at the end, so the temporary folder can remove the locked
        // folder.
        const auto unlock = qScopeGuard([&] { QFile::setPermissions(pathIn(dir, "~locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        FakeView view;
        view.on[Check2] = link;
        // Drives whose roots are the row's folders.
        bool driveAdded = false;   // a drive that comes later, first in the system's order
        // The logic reads the drives through this function, so a drive added by "newdrive" appears
        // the next time the logic reads them.
        const auto drives = [&dir, &driveAdded] {
            std::vector<platform::Drive> made;
            if (driveAdded)
                made.push_back({"/", ""});
            for (const char *root : {"", "sub", "gone", "a.bmp"})
                made.push_back({native(pathIn(dir, root)), *root == 's' ? "Label" : ""});
            return made;
        };
        WindowLogic logic(view, std::chrono::steady_clock::now, drives);
        logic.Start(native(dir.path()));
        for (const QString &move : moves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString verb = move.section(QLatin1Char(' '), 0, 0);
            const QString what = move.section(QLatin1Char(' '), 1);
            const std::string path = native(pathIn(dir, qPrintable(what)));
            // A folder list's row: "+n" the nth subfolder, "-n" n folders up.
            const auto row = [&](ControlId list) {
                const int n = what.mid(1).toInt();
                return what.startsWith(QLatin1Char('+')) ? logic.folders(list).current() + 1 + n : logic.folders(list).current() - n;
            };
            if (verb == QLatin1String("drive1") || verb == QLatin1String("drive2"))
            {
                const ControlId list = verb.endsWith(QLatin1Char('1')) ? Drive1 : Drive2;
                // Set first, as a real drop-down list already shows the new row when it reports
                // the choice.
                view.driveRow[list] = what.toInt();   // what the list shows once the user has chosen
                logic.DriveChosen(list, what.toInt());
            }
            else if (verb == QLatin1String("folder1") || verb == QLatin1String("folder2"))
                logic.OpenFolder(verb.endsWith(QLatin1Char('1')) ? Dir1 : Dir2, path);
            else if (verb == QLatin1String("dir1") || verb == QLatin1String("dir2"))
                logic.FolderChosen(verb.endsWith(QLatin1Char('1')) ? Dir1 : Dir2, row(verb.endsWith(QLatin1Char('1')) ? Dir1 : Dir2));
            else if (verb == QLatin1String("mask"))
                logic.MaskChanged(what.toStdString());
            else if (verb == QLatin1String("link") || verb == QLatin1String("unlink")) {
                view.on[Check2] = verb == QLatin1String("link");
                logic.LinkPressed();
            } else if (verb == QLatin1String("rm"))
                QVERIFY(QFileInfo(pathIn(dir, qPrintable(what))).isDir() ? QDir(pathIn(dir, qPrintable(what))).removeRecursively()
                                                                           : QFile::remove(pathIn(dir, qPrintable(what))));
            else if (verb == QLatin1String("add"))
                QVERIFY(WriteFileBytes(pathIn(dir, qPrintable(what)), "x"));
            else if (verb == QLatin1String("newdrive"))
                driveAdded = true;
            else if (verb == QLatin1String("pick"))
                view.highlighted = what.toInt();
            else if (verb == QLatin1String("reload"))
                logic.Reload();
            else if (verb == QLatin1String("open")) {
                std::vector<std::string> paths;
                for (const QString &one : what.split(QLatin1Char('|')))
                    paths.push_back(one.startsWith(QLatin1Char('/')) ? native(one) : native(pathIn(dir, qPrintable(one))));
                logic.OpenWith(paths);
            }
        }
        QCOMPARE(QString::fromStdString(view.folders[Dir1]), pathIn(dir, qPrintable(dir1)));
        QCOMPARE(QString::fromStdString(view.folders[Dir2]), pathIn(dir, qPrintable(dir2)));
        // The logic's own state has to agree with what the view was told to show.
        QCOMPARE(logic.folders(Dir1).path(), view.folders[Dir1]);
        QCOMPARE(logic.files().folder(), view.folders[Dir1]);
        QStringList shown;
        for (size_t i = 0; i < view.files.size(); ++i)
            shown << (int(i) == view.highlighted ? QStringLiteral("*") : QString()) + QString::fromStdString(view.files[i]);
        QCOMPARE(shown.join(QLatin1Char(' ')), files);
        QStringList driveList;
        for (size_t i = 0; i < view.drives[Drive1].size(); ++i)
            driveList << (int(i) == view.driveRow[Drive1] ? QStringLiteral("*") : QString()) + QString::fromStdString(view.drives[Drive1][i]);
        // %1 in the expected text stands for the temporary folder's path.
        QCOMPARE(driveList.join(QLatin1Char('|')), drive1.arg(dir.path()));
    }

    // A folder list: the ancestors from the root, the current folder
    // highlighted, then the subfolders in the list's order, hidden ones left out.
    void folderList()
    {
        QTemporaryDir dir;
        for (const char *name : {"b", "C", "a", ".hidden", "\xc3\x89t\xc3\xa9"})
            QVERIFY(QDir(dir.path()).mkpath(QString::fromUtf8(name)));
        QVERIFY(WriteFileBytes(pathIn(dir, "file"), "x"));
        FolderPane pane;
        // The trailing "/./" has to be cleaned away, or the rows would not end at the temporary
        // folder.
        QVERIFY(pane.Open(native(dir.path()) + "/./"));
        QStringList shown;
        for (const FolderEntry &entry : pane.entries())
            shown << QStringLiteral("%1%2").arg(QString(entry.level, QLatin1Char(' ')), QString::fromStdString(entry.name));
        const QStringList parts = dir.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QStringList expected = {QStringLiteral("/")};
        // The root sits at level 0 and each part of the path one level deeper, so the temporary
        // folder itself sits at level parts.size().
        for (qsizetype i = 0; i < parts.size(); ++i)
            expected << QString(i + 1, QLatin1Char(' ')) + parts[i];
        const QString below(parts.size() + 1, QLatin1Char(' '));
        // Subfolders follow one level below, ordered ignoring case, with the hidden folder and the
        // plain file left out.
        expected << below + QStringLiteral("a") << below + QStringLiteral("b") << below + QStringLiteral("C") << below + QStringLiteral("Été");
        QCOMPARE(shown, expected);
        // The current row is the temporary folder's own row, directly after its ancestors.
        QCOMPARE(pane.current(), int(parts.size()));
        QCOMPARE(QString::fromStdString(pane.entries().back().path), pathIn(dir, "\xc3\x89t\xc3\xa9"));
        QCOMPARE(QString::fromStdString(pane.entries().front().path), QStringLiteral("/"));
        QVERIFY(pane.Open("/"));
        QCOMPARE(pane.current(), 0);
        // Opened at the root, the root is current and its first subfolder sits at level 1.
        QCOMPARE(pane.entries().at(1).level, 1);
    }

    // The error list: made hidden by a clear, shown where it belongs at the
    // first entry, restored where it was once put away, each entry the line
    // and CR LF CR LF.
    void errorList_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("events");
        // The list is shown when it is absent or hidden, restored when minimised and left alone
        // when shown, and only at the first of the two entries.
        QTest::newRow("absent") << int(ListState::Absent) << QStringList{QStringLiteral("list shown")};
        QTest::newRow("hidden after a clear") << int(ListState::Hidden) << QStringList{QStringLiteral("list shown")};
        QTest::newRow("shown") << int(ListState::Shown) << QStringList{};
        QTest::newRow("minimised") << int(ListState::Minimised) << QStringList{QStringLiteral("list restored")};
    }
    void errorList()
    {
        QFETCH(int, state);
        QFETCH(QStringList, events);
        FakeView view;
        view.list = ListState(state);
        WindowLogic logic(view);
        logic.AppendError("first");
        logic.AppendError(" two\nlines ");
        QCOMPARE(view.events, events);
        QCOMPARE(view.errorText, std::string("first\r\n\r\n two\nlines \r\n\r\n"));
        // Only a list that was absent or hidden is given a place; the comparison relies on Absent
        // and Hidden coming before Shown in the enumeration.
        QCOMPARE(view.placed, state < int(ListState::Shown) ? PlaceErrorList(view.geometry) : ListPlace());
        logic.ClearErrorList();
        QCOMPARE(view.errorText, std::string());
        QCOMPARE(view.list, ListState::Shown);
        FakeView fresh;
        // A clear with no list makes one, hidden.
        WindowLogic(fresh).ClearErrorList();
        QCOMPARE(fresh.list, ListState::Hidden);
    }

    // Where the list appears: beside the main window where the screen has
    // room, else over it but off what a run shows, on the screen, made
    // smaller only when nothing else fits; at 96 dots per inch and scaled.
    void errorListPlace_data()
    {
        QTest::addColumn<Rect>("screen");
        // In screen pixels, as left, top, width, height; a scale of one fifteenth is 15 twips per
        // pixel.
        QTest::addColumn<Rect>("main");       // its frame; the client area 24 pixels below its top
        QTest::addColumn<double>("scale");    // pixels per twip
        QTest::addColumn<QString>("where");   // right, left, below, above, or inside
        QTest::addColumn<bool>("smaller");
        const double one = 1.0 / 15;
        // The list goes to the right of the main window with a gap of 120 twips, 8 pixels at this
        // scale, and tops aligned.
        QTest::newRow("right") << Rect{0, 0, 1280, 1024} << Rect{464, 300, 352, 405} << one << "right" << false;
        QTest::newRow("left, the main window at the right edge") << Rect{0, 0, 1280, 1024} << Rect{928, 300, 352, 405} << one << "left" << false;
        QTest::newRow("just room on the right") << Rect{0, 0, 1000, 1024} << Rect{0, 0, 352, 405} << one << "right" << false;
        QTest::newRow("a pixel short on the right") << Rect{0, 0, 1000, 1024} << Rect{329, 0, 352, 405} << one << "left" << false;
        QTest::newRow("below") << Rect{0, 0, 700, 1024} << Rect{200, 0, 352, 405} << one << "below" << false;
        QTest::newRow("above") << Rect{0, 0, 700, 1024} << Rect{200, 600, 352, 405} << one << "above" << false;
        QTest::newRow("800 x 600") << Rect{0, 0, 800, 600} << Rect{224, 97, 352, 405} << one << "inside" << false;
        // 0.1 pixel per twip is one and a half times the 1/15 scale.
        QTest::newRow("1366 x 768 at 144 dpi") << Rect{0, 0, 1366, 768} << Rect{419, 80, 528, 608} << 0.1 << "inside" << false;
        // At twice the usual scale, nothing of full size fits, so the list is made smaller.
        QTest::newRow("1280 x 1024 at scale 2") << Rect{0, 0, 1280, 1024} << Rect{288, 130, 704, 786} << 2 * one << "inside" << true;
        // The screen begins at x 64, so the list has to keep clear of the panel to its left.
        QTest::newRow("a screen with a panel at its left") << Rect{64, 0, 736, 600} << Rect{288, 97, 352, 405} << one << "inside" << false;
        QTest::newRow("640 x 480") << Rect{0, 0, 640, 480} << Rect{144, 37, 352, 405} << one << "inside" << true;
        // Where the list has to lie over the main window, "left of them" and "above them" keep it
        // to the left of, or above, every guarded control.
        QTest::newRow("a low screen, the main window at its right edge") << Rect{0, 0, 600, 240} << Rect{248, 0, 352, 405} << one
                                                                         << "left of them" << true;
        QTest::newRow("most room above them") << Rect{0, 0, 700, 300} << Rect{174, 60, 352, 405} << one << "above them" << true;
        QTest::newRow("the main window past the screen's bottom") << Rect{0, 0, 700, 300} << Rect{174, 200, 352, 405} << one
                                                                  << "above them" << false;
        QTest::newRow("as much room left and right of them") << Rect{0, 0, 681, 400} << Rect{100, -100, 352, 405} << one
                                                                << "left of them" << true;
    }
    void errorListPlace()
    {
        QFETCH(Rect, screen);
        QFETCH(Rect, main);
        QFETCH(double, scale);
        QFETCH(QString, where);
        QFETCH(bool, smaller);
        // The client area begins 4 pixels right of the frame and 24 below its top; the frame adds
        // 8 pixels of width and 28 of height.
        const ScreenGeometry geometry{main, main.left + 4, main.top + 24, 8, 28, screen, scale};
        const ListPlace place = PlaceErrorList(geometry);
        const Rect &list = place.frame;
        // Twips become pixels rounded to the nearest pixel.
        const auto px = [scale](int twips) { return int(std::lround(twips * scale)); };
        QVERIFY(screen.contains(list));
        QCOMPARE(list.width, place.clientWidth + 8);
        QCOMPARE(list.height, place.clientHeight + 28);
        // The list counts as smaller exactly when either of its client sizes falls below the full
        // size in pixels.
        QCOMPARE(place.clientWidth < px(kListWidth) || place.clientHeight < px(kListHeight), smaller);
        // The gap between the two windows is 120 twips, 8 pixels at the usual scale.
        const int gap = px(120);
        if (where == QLatin1String("right"))
            QCOMPARE(list, (Rect{main.right() + gap, main.top, list.width, list.height}));
        else if (where == QLatin1String("left"))
            QCOMPARE(list, (Rect{main.left - gap - list.width, main.top, list.width, list.height}));
        else if (where == QLatin1String("below"))
            QCOMPARE(list, (Rect{main.left, main.bottom() + gap, list.width, list.height}));
        else if (where == QLatin1String("above"))
            QCOMPARE(list, (Rect{main.left, main.top - gap - list.height, list.width, list.height}));
        // Never over the progress, the current file, Abort, Reload or the commands.
        for (const ControlId id : kGuarded) {
            const Control &control = ControlOf(id);
            if (where == QLatin1String("left of them"))
                QVERIFY2(list.right() <= geometry.clientLeft + px(control.left), control.name);
            if (where == QLatin1String("above them"))
                QVERIFY2(list.bottom() <= geometry.clientTop + px(control.top), control.name);
            // A guarded control's place on the screen is the client origin plus its table position
            // in pixels.
            const Rect guarded{geometry.clientLeft + px(control.left), geometry.clientTop + px(control.top), px(control.width),
                               px(control.height)};
            // Touching edges count as apart; only an actual overlap fails.
            const bool apart = list.right() <= guarded.left || guarded.right() <= list.left || list.bottom() <= guarded.top
                || guarded.bottom() <= list.top;
            QVERIFY2(apart, control.name);
        }
    }

    // The commands against a folder of pictures, with the user's moves at
    // passes of the event loop: the counter, the files written, the error
    // list, locking and the beep.
    void commands_data()
    {
        // Sources are written as f0.bmp, f1.bmp and so on in the order of the letters.
        QTest::addColumn<QString>("sources");     // "g" a picture, "b" not a picture, "m" too many colours
        QTest::addColumn<QString>("command");     // single or all
        QTest::addColumn<int>("highlighted");
        // A counter text starts the countdown when the current-file box shows it, an empty text
        // before "+" starts it at the first pass, and "+n" waits n passes more.
        QTest::addColumn<QString>("moveAt");      // the counter at which the move comes, "+n" passes later
        QTest::addColumn<QString>("move");        // abort, reload (after removing the last two), close
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("errors");      // each entry's start
        QTest::addColumn<QString>("end");         // how the command ends: "message ...", beep, none
        // Without a highlighted file, or with one past the list, the single command shows only a
        // message.
        QTest::newRow("no highlighted file") << "gg" << "single" << -1 << "" << "" << "" << "" << "" << "message Select a file first";
        QTest::newRow("highlight past the list") << "gg" << "single" << 2 << "" << "" << "" << "" << "" << "message Select a file first";
        QTest::newRow("no files") << "" << "all" << -1 << "" << "" << "" << "" << "" << "message No files in directory. You may change file mask.";
        // The single command's counter is the file's name, not "k of n files".
        QTest::newRow("the highlighted file") << "gg" << "single" << 1 << "" << "" << "f1.bmp" << "f1" << "" << "beep";
        QTest::newRow("the last file") << "ggg" << "single" << 2 << "" << "" << "f2.bmp" << "f2" << "" << "beep";
        QTest::newRow("one of one") << "g" << "all" << -1 << "" << "" << "1 of 1 files" << "f0" << "" << "beep";
        // f1 is not a picture and f2 has too many colours; both get entries, and the run still
        // goes on to write f3.
        QTest::newRow("every file, some refused") << "gbmg" << "all" << -1 << "" << "" << "4 of 4 files" << "f0 f3"
                                                  << "File Not BMP - f1|Too many different colors" << "beep";
        QTest::newRow("every file refused") << "bb" << "all" << -1 << "" << "" << "2 of 2 files" << "" << "File Not BMP - f0|File Not BMP - f1" << "beep";
        // Abort at the pass where "2 of 4 files" is shown stops the run before file three starts,
        // and adds no entry.
        QTest::newRow("Abort between files") << "gggg" << "all" << -1 << "2 of 4 files" << "abort" << "2 of 4 files" << "f0 f1" << "" << "beep";
        // One pass later the counter already shows file three; that file is not written and gets
        // an "Aborted by user" entry.
        QTest::newRow("Abort in file three") << "gggg" << "all" << -1 << "2 of 4 files+1" << "abort" << "3 of 4 files" << "f0 f1"
                                             << "Aborted by user - f2" << "beep";
        QTest::newRow("Abort in the single file") << "gg" << "single" << 0 << "+1" << "abort" << "f0.bmp" << "" << "Aborted by user - f0" << "beep";
        QTest::newRow("Abort in the last file") << "gg" << "all" << -1 << "1 of 2 files+1" << "abort" << "2 of 2 files" << "f0"
                                                << "Aborted by user - f1" << "beep";
        // Removing f3 and f4 mid-run still ends the counter at 5 of 5, yet only f0 to f2 are
        // written, and nothing is added to the error list.
        QTest::newRow("Reload with fewer files") << "ggggg" << "all" << -1 << "1 of 5 files" << "reload" << "5 of 5 files" << "f0 f1 f2" << "" << "beep";
        // Closing makes yield return false; the run stops at the file it was on, and nothing is
        // unlocked, focused or beeped.
        QTest::newRow("closing in file two") << "ggg" << "all" << -1 << "1 of 3 files+1" << "close" << "1 of 3 files" << "f0" << "" << "none";
        QTest::newRow("closing between files") << "ggg" << "all" << -1 << "1 of 3 files" << "close" << "1 of 3 files" << "f0" << "" << "none";
    }
    void commands()
    {
        QFETCH(QString, sources);
        QFETCH(QString, command);
        QFETCH(int, highlighted);
        QFETCH(QString, moveAt);
        QFETCH(QString, move);
        QFETCH(QString, counter);
        QFETCH(QString, written);
        QFETCH(QString, errors);
        QFETCH(QString, end);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("src")) && QDir(dir.path()).mkpath(QStringLiteral("dst")));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            // Each picture's 12 colour indices are shifted by its place in the folder, so no two
            // are alike; tooMany uses 400 indices.
            const SampleSource picture{.width = 7, .height = 6, .pixel = [i](int x, int y) { return DistinctColour(int(x + y + i) % 12); }};
            const SampleSource tooMany{.width = 20, .height = 20, .pixel = [](int x, int y) { return DistinctColour(x + 20 * y); }};
            const QChar kind = sources[i];
            QVERIFY(WriteFileBytes(pathIn(dir, qPrintable(QStringLiteral("src/f%1.bmp").arg(i))),
                                   kind == QLatin1Char('b') ? QByteArray("not a picture") : MakeSource(kind == QLatin1Char('m') ? tooMany : picture)));
        }
        FakeView view;
        // A clock that has always moved on: every text is written, and the moves come at the rows named.
        WindowLogic logic(view, [&view] { return view.now += std::chrono::seconds(1); });
        logic.Start(native(pathIn(dir, "src")));
        logic.OpenFolder(Dir2, native(pathIn(dir, "dst")));
        view.highlighted = highlighted;
        // An entry from before checks that a command ending in a message leaves the error list
        // alone, while a real run clears it.
        logic.AppendError("from before");
        view.events.clear();
        // A marker that stays last when a command writes no counter at all.
        view.current << QStringLiteral("untouched");
        int passesLeft = -1;
        bool moved = false;
        view.onYield = [&] {
            if (moved)
                return;
            const QString shown = view.current.last().section(QLatin1String(" @"), 0, 0);
            // The countdown starts only once, at the first pass that meets the condition.
            if (passesLeft < 0 && !moveAt.isEmpty() && (moveAt.section(QLatin1Char('+'), 0, 0).isEmpty() || shown == moveAt.section(QLatin1Char('+'), 0, 0)))
                passesLeft = moveAt.section(QLatin1Char('+'), 1).toInt();
            // For "+1" the matching pass sets the count to 1 and returns after counting it down to
            // 0; the next pass acts. Without "+", the matching pass itself acts.
            if (passesLeft < 0 || passesLeft-- != 0)
                return;
            moved = true;
            if (move == QLatin1String("abort"))
                logic.Abort();
            else if (move == QLatin1String("close"))
                view.ending = true;
            else if (move == QLatin1String("reload")) {
                QVERIFY(QFile::remove(pathIn(dir, "src/f3.bmp")) && QFile::remove(pathIn(dir, "src/f4.bmp")));
                logic.Reload();
            }
        };
        command == QLatin1String("single") ? logic.ProcessSingleFile() : logic.ConvertAllFiles();

        QCOMPARE(view.current.last().section(QLatin1String(" @"), 0, 0), counter.isEmpty() ? QStringLiteral("untouched") : counter);
        QStringList outputs = QDir(pathIn(dir, "dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        outputs.replaceInStrings(QStringLiteral(".bmp"), QString());
        QCOMPARE(outputs.join(QLatin1Char(' ')), written);
        QString entries = QString::fromStdString(view.errorText);
        // Folder paths and ".bmp" are stripped, so an entry reads "File Not BMP - f1".
        entries.replace(pathIn(dir, "src") + QLatin1Char('/'), QString()).replace(QStringLiteral(".bmp"), QString());
        const QStringList lines = entries.split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
        QStringList starts;
        for (const QString &line : lines)
            starts << line.left(line.startsWith(QLatin1String("Too many")) ? 25 : line.size());
        if (end.startsWith(QLatin1String("message"))) {
            // Nothing but the message: no locking, the list as it was, no beep.
            QCOMPARE(view.events, QStringList{end.mid(8)});
            QCOMPARE(view.errorText, std::string("from before\r\n\r\n"));
            return;
        }
        QCOMPARE(starts.join(QLatin1Char('|')), errors);
        QStringList locking;
        for (const ControlId id : kLocked)
            locking << QStringLiteral("off %1").arg(QLatin1String(ControlOf(id).name));
        // The single command locks the controls before clearing the list, while the all-files
        // command clears it first.
        const QStringList start = command == QLatin1String("single") ? locking + QStringList{QStringLiteral("cleared")}
                                                                     : QStringList{QStringLiteral("cleared")} + locking;
        QCOMPARE(view.events.mid(0, start.size()), start);
        // replaceInStrings changes locking in place, turning each "off" into "on" for the controls
        // unlocked at the end.
        QStringList finish = locking.replaceInStrings(QStringLiteral("off "), QStringLiteral("on "));
        finish << QStringLiteral("focus %1").arg(command == QLatin1String("single") ? u"Command1" : u"Command2") << QStringLiteral("beep");
        const QStringList after = view.events.mid(start.size());
        QCOMPARE(view.list, ListState::Shown);   // shown before the run, cleared, and never hidden
        // Only unlocking, focus and beep events are compared; a closed window must produce none of
        // them.
        QCOMPARE(after.filter(QRegularExpression(QStringLiteral("^(on|focus|beep)"))), end == QLatin1String("beep") ? finish : QStringList());
        // An Abort stays requested after the run it stopped, until a new command starts.
        QCOMPARE(logic.abortRequested(), move == QLatin1String("abort"));
    }

    // A new command forgets an Abort pressed while nothing ran.
    void abortWhileIdle()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.bmp", "b.bmp"})
            QVERIFY(WriteFileBytes(pathIn(dir, name), MakeSource({.width = 3, .height = 2, .pixel = [](int x, int) { return DistinctColour(x); }})));
        FakeView view;
        WindowLogic logic(view);
        logic.Start(native(dir.path()));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        logic.OpenFolder(Dir2, native(pathIn(dir, "out")));
        logic.Abort();
        view.highlighted = 0;
        // The Abort pressed while idle is forgotten once the command starts.
        logic.ProcessSingleFile();
        QVERIFY(!logic.abortRequested());
        logic.Abort();
        logic.ConvertAllFiles();
        // The second Abort, also pressed while idle, does not stop the run, which converts both
        // files.
        QCOMPARE(view.current.last().section(QLatin1String(" @"), 0, 0), QStringLiteral("2 of 2 files"));
        QCOMPARE(QString::fromStdString(view.errorText), QString());
    }

    // At one row every `rowTime`, each box gets a text at most every 40 ms,
    // and its last text when the run ends; the event loop is passed at most
    // every millisecond, yet always after a step's last row, the reordering
    // and each file.
    void textsAndPassesAtAPace_data()
    {
        QTest::addColumn<int>("rowTime");
        QTest::addColumn<int>("least");   // progress texts written for the two files of 300 rows
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("yields");
        // Per file: after the reading's last row, the reordering, the packing's last row and the file; and the first row.
        QTest::newRow("rows faster than a pass") << 0 << 2 << 2 << 2 * 4 + 1;
        // Every row read or packed, the reordering and each file.
        QTest::newRow("fast rows") << 1 << 1204 / 40 << 1204 / 40 + 2 << 2 * 602;
        QTest::newRow("rows slower than the pace") << 50 << 2 * 201 << 2 * 203 << 2 * 602;
    }
    void textsAndPassesAtAPace()
    {
        QFETCH(int, rowTime);
        QFETCH(int, least);
        QFETCH(int, most);
        QFETCH(int, yields);
        QTemporaryDir dir;
        const SampleSource picture{.width = 5, .height = 300, .pixel = [](int x, int y) { return DistinctColour((x + y) % 9); }};
        for (const char *name : {"a.bmp", "b.bmp"})
            QVERIFY(WriteFileBytes(dir.filePath(QLatin1String(name)), MakeSource(picture)));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        FakeView view;
        view.rowTime = milliseconds(rowTime);
        // Only yield moves this clock, so time passes as rows are worked through.
        WindowLogic logic(view, [&view] { return view.now; });
        logic.Start(native(dir.path()));
        logic.OpenFolder(Dir2, native(pathIn(dir, "out")));
        logic.ConvertAllFiles();
        QCOMPARE(view.errorText, std::string());
        const QString written = view.progress.join(QLatin1Char(','));
        QVERIFY2(view.progress.size() >= least && view.progress.size() <= most, qPrintable(written));
        QCOMPARE(view.yields, yields);
        for (const QStringList &box : {view.progress, view.current}) {
            // 40 ms apart, but for the run's last text.
            for (qsizetype i = 1; i + 1 < box.size(); ++i)
                QVERIFY2(box[i].section(QLatin1Char('@'), 1).toInt() - box[i - 1].section(QLatin1Char('@'), 1).toInt() >= 40, qPrintable(box.join(QLatin1Char(','))));
        }
        QVERIFY2(view.progress.last().startsWith(QStringLiteral("100 % 4-bit @")), qPrintable(written));
        QVERIFY(view.current.last().startsWith(QStringLiteral("2 of 2 files @")));
        // Rows slower than the pace show every step's last text.
        for (const QString &last : {QStringLiteral("100 %"), QStringLiteral("Compatibility"), QStringLiteral("100 % 4-bit")})
            QVERIFY2(written.count(QRegularExpression(QStringLiteral("(^|,)%1 @").arg(last))) == (rowTime > 40 ? 2 : last.endsWith(QLatin1String("4-bit")) ? 1 : 0)
                         || rowTime == 1, qPrintable(written));
    }

    // The control table holds together: one keyboard position each, every
    // control inside the window, one row per identifier, nine distinct
    // controls locked, none of them Abort, Reload, the link or an option; and
    // every control stands where the window's drawing puts it.
    void controlTable()
    {
        std::vector<int> tabs;
        for (const Control &control : kControls) {
            tabs.push_back(control.tab);
            // Table positions are in twips, inside a main window of 5280 by 5715 twips.
            QVERIFY2(control.left >= 0 && control.top >= 0 && control.left + control.width <= kMainWidth
                         && control.top + control.height <= kMainHeight, control.name);
            // ControlOf has to return this very row of the table, not a copy.
            QCOMPARE(&ControlOf(control.id), &control);
        }
        std::sort(tabs.begin(), tabs.end());
        // Sorted, the tab positions run 0, 1, 2 and so on without gaps or repeats.
        for (size_t i = 0; i < tabs.size(); ++i)
            QCOMPARE(tabs[i], int(i));
        std::vector<ControlId> locked(kLocked.begin(), kLocked.end());
        std::sort(locked.begin(), locked.end());
        // adjacent_find on the sorted list finds any control that appears twice in kLocked.
        QVERIFY(std::adjacent_find(locked.begin(), locked.end()) == locked.end());
        for (const ControlId free : {Command3, Command4, Check2, Option1, Option2, Option3})
            QVERIFY(std::find(locked.begin(), locked.end(), free) == locked.end());
        QCOMPARE(ByTab().front().id, Drive1);
        // Each control's place and keyboard position as the window is drawn
        // to be: left, top, width, height in twips, then the tab position.
        const QStringList places = {
            "Check2 2520 1080 255 615 17", "Option3 120 5400 5055 255 16", "Option2 120 5160 5055 255 15",
            "Option1 3120 4920 2055 255 14", "Command4 1920 2415 615 285 12", "Check1 2760 4440 1575 375 11",
            "Command3 4440 4440 735 375 10", "Text3 2760 4080 2415 285 9", "Command2 2760 3480 2415 495 8",
            "Text2 3120 3120 1695 285 7", "Dir2 2760 480 2415 1890 6", "Drive2 2760 120 2415 315 5",
            "Command1 2760 2520 2415 495 4", "Text1 120 2400 1815 285 3", "File1 120 2760 2415 2040 2",
            "Dir1 120 480 2415 1890 1", "Drive1 120 120 2415 315 0", "Label1 120 4920 2895 255 13"};
        // Compared in table order, so the table's own order is checked as well.
        for (size_t i = 0; i < kControls.size(); ++i) {
            const Control &c = kControls[i];
            QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6").arg(QLatin1String(c.name)).arg(c.left).arg(c.top).arg(c.width).arg(c.height).arg(c.tab),
                     places[qsizetype(i)]);
        }
        // The fonts: the window's own, the small serif one, the bold one of the two boxes.
        QStringList fonts;
        for (const Font font : {Font::Dialog, Font::Small, Font::Bold})
            fonts << QStringLiteral("%1 %2%3").arg(QLatin1String(FontOf(font).face)).arg(FontOf(font).hundredthsOfPoints).arg(FontOf(font).bold ? " bold" : "");
        // Sizes are in hundredths of a point, for example 825 for 8.25 points.
        QCOMPARE(fonts, (QStringList{"MS Sans Serif 825", "MS Serif 675", "MS Sans Serif 975 bold"}));
        QCOMPARE(ControlOf(Text2).font, Font::Bold);
        QCOMPARE(ControlOf(Text3).font, Font::Bold);
        QCOMPARE(ControlOf(Check1).font, Font::Small);
        QCOMPARE(ControlOf(Command4).font, Font::Small);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8").arg(kMainWidth).arg(kMainHeight).arg(kListWidth).arg(kListHeight)
                     .arg(kListTextLeft).arg(kListTextTop).arg(kListTextWidth).arg(kListTextHeight),
                 QStringLiteral("5280 5715 4680 3270 120 120 4455 3015"));
        // The text box of the error list fits inside the list's client area.
        QVERIFY(kListTextLeft + kListTextWidth <= kListWidth && kListTextTop + kListTextHeight <= kListHeight);
    }

#ifndef _WIN32
    // The drives: sorted, each once, without the system's own mounts; a
    // label from its link's name, escapes read back.
    void drives()
    {
        const std::vector<platform::Drive> drives = platform::Drives();
        QVERIFY(!drives.empty());
        for (size_t i = 0; i < drives.size(); ++i) {
            const std::string &root = drives[i].root;
            // A strictly rising order also proves that no root appears twice.
            QVERIFY2(i == 0 || drives[i - 1].root < root, root.c_str());
            // rfind with a start of 0 tests whether root begins with the mount and a slash, which
            // catches every mount below it.
            for (const std::string system : {"/proc", "/sys", "/dev"})
                QVERIFY2(root != system && root.rfind(system + "/", 0) != 0, root.c_str());
        }
        QCOMPARE(platform::LabelFromLinkName("My\\x20Photos"), std::string("My Photos"));
        // "\x" followed by two hex digits becomes that byte; an incomplete or non-hex escape is
        // kept as written.
        QCOMPARE(platform::LabelFromLinkName("\\x41\\x2fB"), std::string("A/B"));
        QCOMPARE(platform::LabelFromLinkName("plain"), std::string("plain"));
        QCOMPARE(platform::LabelFromLinkName("end\\x2"), std::string("end\\x2"));
        QCOMPARE(platform::LabelFromLinkName("not\\xzz"), std::string("not\\xzz"));
    }
#endif

    // The options as the engine reads them, from the controls' states.
    void options_data()
    {
        QTest::addColumn<bool>("check1");
        QTest::addColumn<int>("selected");   // 1 to 3: Option1 to Option3
        QTest::addColumn<int>("placement");
        QTest::newRow("start") << true << 3 << int(bmp24to8::PalettePlacement::BootScreen);
        QTest::newRow("None.") << false << 1 << int(bmp24to8::PalettePlacement::None);
        QTest::newRow("DOS") << true << 2 << int(bmp24to8::PalettePlacement::Dos);
    }
    void options()
    {
        QFETCH(bool, check1);
        QFETCH(int, selected);
        QFETCH(int, placement);
        FakeView view;
        view.on = {{Check1, check1}, {Option1, selected == 1}, {Option2, selected == 2}, {Option3, selected == 3}};
        // The logic only reads the controls here, so a const WindowLogic is enough.
        const WindowLogic logic(view);
        QCOMPARE(logic.fourBitWanted(), check1);
        QCOMPARE(int(logic.palettePlacement()), placement);
        // What the window starts with.
        for (const Control &control : kControls)
            QCOMPARE(control.on, control.id == Check1 || control.id == Option3);
    }
};

// No widgets are made, so a QCoreApplication without a GUI is enough.
QTEST_GUILESS_MAIN(TestWindowLogic)
#include "tst_windowlogic.moc"
