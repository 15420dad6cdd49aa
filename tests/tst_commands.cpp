// The conversion commands of the main window, clicked as a user clicks them, on
// real temporary folders: single file, batch, Abort, Reload, and closing the
// window in the middle of a run.
#include "qtconvert.h"
#include "errorlistwindow.h"
#include "fakehost.h"
#include "filelist.h"
#include "folderlist.h"
#include "controls.h"
#include "form1.h"
#include "nativepath.h"
#include "testbmp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bmp24to8;
#endif

namespace {

SampleSource picture(int seed, int colours = 12, int height = 6)
{
    // Colour index of pixel (x, y) is (3x + 5y + seed) mod colours, so neighbouring pictures
    // differ. For example, seed 1 at x = 2, y = 1 gives (6 + 5 + 1) mod 12 = 0.
    return {.width = 7, .height = height, .pixel = [=](int x, int y) { return DistinctColour((x * 3 + y * 5 + seed) % colours); }};
}

// Every one of the 400 pixels gets its own colour, more than an 8-bit palette can hold, so the
// engine refuses the file.
SampleSource tooManyColours()
{
    return {.width = 20, .height = 20, .pixel = [](int x, int y) { return DistinctColour(x + 20 * y); }};
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private:
    // Recreated by init for each test function, with empty src and dst folders inside.
    std::unique_ptr<QTemporaryDir> dir_;
    // Created only by openForm, after the test has written its sources, so the file list sees them
    // when the folder opens.
    std::unique_ptr<Form1> form_;
    // Counts calls to the beep service. No sound is played.
    int beeps_ = 0;
    // Collects the text of every message box instead of showing it, so tests can compare it.
    QStringList messages_;

    // An empty name gives the source folder itself. Paths use native separators, like the paths
    // the window writes into its error texts.
    QString src(const QString &name = {}) const { return QDir::toNativeSeparators(dir_->filePath(QStringLiteral("src/") + name)); }
    QString dst(const QString &name = {}) const { return QDir::toNativeSeparators(dir_->filePath(QStringLiteral("dst/") + name)); }

    template <typename T>
    T *control(const char *name) const { return Control<T>(form_.get(), name); }

    // QVERIFY here returns only from this helper, so a failed write is recorded but the test goes
    // on.
    void addSource(const QString &name, const QByteArray &bytes) { QVERIFY(WriteFileBytes(src(name), bytes)); }

    // Opens the window on the src folder, checks that the folder reported as opened is the one
    // asked for, then makes dst the destination.
    void openForm()
    {
        WindowServices services;
        services.beep = [this] { ++beeps_; };
        services.message = [this](QWidget *, const QString &text) { messages_ << text; };
        // A clock that has always moved on: every progress text is written,
        // so that a test can act in the middle of a file's reading.
        services.clock = [time = std::chrono::steady_clock::time_point()]() mutable { return time += std::chrono::seconds(1); };
        form_ = std::make_unique<Form1>(services);
        // The expected value goes through the same NativeString conversion, so the comparison does
        // not depend on how the path is encoded.
        QCOMPARE(form_->logic().OpenWith({qtfiles::NativeString(src())}).opened, qtfiles::NativeString(src()));
        destination(dst());
    }

    // What the engine writes for a source with the window's start-up options.
    QByteArray expectedOutput(const QByteArray &source)
    {
        // Uses a scratch folder of its own, so computing the expectation never touches src or dst.
        QTemporaryDir scratch;
        const QString in = scratch.filePath(QStringLiteral("in.bmp"));
        const QString out = scratch.filePath(QStringLiteral("out.bmp"));
        WriteFileBytes(in, source);
        FakeHost host;
        host.fourBit = true;
        host.placement = PalettePlacement::BootScreen;
        ConvertFile(in, out, host);
        return ReadFileBytes(out);
    }

    // Dir2 is the destination folder control; Dir1 is the source folder control.
    void destination(const QString &folder) { form_->logic().OpenFolder(windowlogic::Dir2, qtfiles::NativeString(folder)); }
    void appendError(const char *line) { form_->logic().AppendError(line); }

    // The error list window may not exist yet; an empty string stands for that case.
    QString errorText() const { return form_->errorList() ? form_->errorList()->text() : QString(); }

    // A real mouse click, so the button's own signal handling runs just as it does for a user.
    void click(const char *button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    // The controls that must be disabled while a run is going and enabled again afterwards.
    // Command3, the Abort button, is not among them, because it has to stay clickable during a
    // run.
    static constexpr const char *kLocked[] = {"Drive1", "Drive2", "Dir1", "Dir2", "Text1", "File1", "Command1", "Command2", "Check1"};

    // True only when all nine controls are enabled at once.
    bool controlsEnabled() const
    {
        for (const char *name : kLocked)
            if (!control<QWidget>(name)->isEnabled())
                return false;
        return true;
    }

    // Runs `action` at the next yield after Text2 changes while Text3 reads `counter`.
    void duringFileAfter(const QString &counter, std::function<void()> action)
    {
        // The flag is shared by every copy of the lambda, so the action fires once, even though
        // the connection stays in place for the rest of the test.
        auto done = std::make_shared<bool>(false);
        connect(control<QLineEdit>("Text2"), &QLineEdit::textChanged, form_.get(), [=, this] {
            if (!*done && control<QLineEdit>("Text3")->text() == counter) {
                *done = true;
                // Deferring with a zero timer runs the action at the run's next event-loop pass,
                // not inside the textChanged emission.
                QTimer::singleShot(0, form_.get(), action);
            }
        });
    }

private slots:
    // Each test function starts with fresh src and dst folders and zeroed counters.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("src")));
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("dst")));
        beeps_ = 0;
        messages_.clear();
    }
    void cleanup()
    {
        // The window goes first, so no widget still refers to the folders when they are deleted.
        form_.reset();
        dir_.reset();
    }

    void singleFile()
    {
        const QByteArray bytes = MakeSource(picture(1));
        addSource(QStringLiteral("one.bmp"), bytes);
        addSource(QStringLiteral("two.bmp"), MakeSource(picture(2)));
        openForm();
        // Row 1 is two.bmp, as the later check on Text3 confirms. Highlighting it is what Command1
        // converts.
        control<FileList>("File1")->setCurrentRow(1);
        QCOMPARE(control<FileList>("File1")->listIndex(), 1);
        click("Command1");
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("two.bmp"));
        QCOMPARE(ReadFileBytes(dst(QStringLiteral("two.bmp"))), expectedOutput(MakeSource(picture(2))));
        // Only the highlighted file is converted; its neighbour gets no output.
        QVERIFY(!QFile::exists(dst(QStringLiteral("one.bmp"))));
        QCOMPARE(beeps_, 1);
        QVERIFY(controlsEnabled());
        // The error list exists but stays hidden after a run that produced no errors.
        QVERIFY(form_->errorList() && !form_->errorList()->isVisible());   // cleared, never shown
    }

    void nothingToConvert_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("message");
        // With *.bmp, a.bmp is listed but nothing is highlighted. With *.none, the list is empty,
        // so the batch command has nothing to do.
        QTest::newRow("no highlighted file") << QByteArray("Command1") << QStringLiteral("*.bmp") << QStringLiteral("Select a file first");
        QTest::newRow("empty list") << QByteArray("Command2") << QStringLiteral("*.none")
                                    << QStringLiteral("No files in directory. You may change file mask.");
    }
    // Only the message box: no beep, no locking, the error list keeps its text.
    void nothingToConvert()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, mask);
        QFETCH(QString, message);
        addSource(QStringLiteral("a.bmp"), MakeSource(picture(1)));
        openForm();
        control<QLineEdit>("Text1")->setText(mask);
        // Each appended error is followed by a blank line, "\r\n\r\n", as the expected text below
        // shows.
        appendError("from before");
        control<QLineEdit>("Text3")->setText(QStringLiteral("untouched"));
        click(button.constData());
        QCOMPARE(messages_, QStringList{message});
        QCOMPARE(beeps_, 0);
        QCOMPARE(errorText(), QStringLiteral("from before\r\n\r\n"));
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("untouched"));
        QVERIFY(controlsEnabled());
    }

    void batchWithBadFiles()
    {
        addSource(QStringLiteral("a.bmp"), MakeSource(picture(1)));
        addSource(QStringLiteral("b.bmp"), "not a picture");
        addSource(QStringLiteral("c.bmp"), MakeSource(tooManyColours()));
        // With 7 × 6 pixels the index reaches at most 18 + 25 + 4 = 47. That is below 200, so the
        // modulo never wraps, and the picture spreads over more values than the default twelve.
        addSource(QStringLiteral("d.bmp"), MakeSource(picture(4, 200)));
        openForm();
        appendError("from before");

        // Each of the nine controls, one by one, at every moment the window
        // handles events during the run.
        int samples = 0;
        QStringList enabledDuringRun;
        QTimer sampler;
        // A zero-interval timer fires on every event-loop pass. Because click blocks until the run
        // ends, each sample happens only where the run yields to events.
        connect(&sampler, &QTimer::timeout, this, [&] {
            ++samples;
            for (const char *name : kLocked) {
                if (control<QWidget>(name)->isEnabled() && !enabledDuringRun.contains(QLatin1String(name)))
                    enabledDuringRun << QLatin1String(name);
            }
        });
        sampler.start(0);
        click("Command2");
        sampler.stop();

        // A sample count above zero proves the run really yielded, so the empty list of enabled
        // controls below means something.
        QVERIFY(samples > 0);
        QCOMPARE(enabledDuringRun, QStringList());
        QVERIFY(controlsEnabled());
        // Both refused files still count, so the counter reaches 4 of 4.
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("4 of 4 files"));
        QCOMPARE(beeps_, 1);
        // Errors appear in list order: b.bmp, which is not a BMP, before c.bmp, which has too many
        // colours.
        QCOMPARE(errorText(), QStringLiteral("File Not BMP - %1\r\n\r\n"
                                             "Too many different colors at 8. row and 17. column of %2 Lossless conversion not possible.\r\n\r\n")
                                  .arg(src(QStringLiteral("b.bmp")), src(QStringLiteral("c.bmp"))));
        QVERIFY(form_->errorList()->isVisible());
        QCOMPARE(ReadFileBytes(dst(QStringLiteral("a.bmp"))), expectedOutput(MakeSource(picture(1))));
        QCOMPARE(ReadFileBytes(dst(QStringLiteral("d.bmp"))), expectedOutput(MakeSource(picture(4, 200))));
        QVERIFY(!QFile::exists(dst(QStringLiteral("b.bmp"))));
        QVERIFY(!QFile::exists(dst(QStringLiteral("c.bmp"))));
        // Exactly two entries, so the refused files leave no output and no partial files behind.
        QCOMPARE(QDir(dst()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    void abortDuringFileThreeOfTen()
    {
        // The two-digit zero padding makes the names f01 to f10. The list then keeps the numeric
        // order, and f03 really is the third file.
        for (int i = 1; i <= 10; ++i)
            addSource(QStringLiteral("f%1.bmp").arg(i, 2, 10, QLatin1Char('0')), MakeSource(picture(i)));
        openForm();
        duringFileAfter(QStringLiteral("2 of 10 files"), [this] { click("Command3"); });
        click("Command2");
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("3 of 10 files"));
        // The file in progress is reported as aborted and gets no output. Files after it are never
        // started.
        QCOMPARE(errorText(), QStringLiteral("Aborted by user - %1\r\n\r\n").arg(src(QStringLiteral("f03.bmp"))));
        QCOMPARE(QDir(dst()).entryList(QDir::Files), (QStringList{QStringLiteral("f01.bmp"), QStringLiteral("f02.bmp")}));
        QVERIFY(controlsEnabled());
        QCOMPARE(beeps_, 1);
    }

    void refusedFilesLeaveTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Abort") << false;
        QTest::newRow("closing the window") << true;
    }
    // A batch of files that are all refused at once still lets the window
    // handle Abort and closing between them.
    void refusedFilesLeaveTheWindowResponsive()
    {
        // Every source is refused at once, so these tests check that the window still yields
        // between files that fail immediately.
        QFETCH(bool, close);
        for (int i = 1; i <= 10; ++i)
            addSource(QStringLiteral("bad%1.bmp").arg(i, 2, 10, QLatin1Char('0')), "not a picture");
        openForm();
        // The window is shown so that closing it, as the last window, ends the event loop.
        form_->show();
        bool acted = false;
        connect(control<QLineEdit>("Text3"), &QLineEdit::textChanged, form_.get(), [&, this] {
            if (!acted) {
                acted = true;
                // Both branches are void, so the conditional works as a plain choice of action.
                QTimer::singleShot(0, form_.get(), [&, this] { close ? (void)form_->close() : click("Command3"); });
            }
        });
        if (close) {
            // The click is queued, so the run happens inside the event loop that closing the
            // window is expected to end.
            QTimer::singleShot(0, form_.get(), [this] { click("Command2"); });
            // A watchdog: if closing the window fails to stop the loop, exec returns 1 after ten
            // seconds and the comparison fails.
            QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
            QCOMPARE(QCoreApplication::exec(), 0);
        } else {
            click("Command2");
            QVERIFY(controlsEnabled());
        }
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("1 of 10 files"));
        // Abort lets exactly one refusal be reported before the run stops. Closing the window
        // reports none.
        QCOMPARE(errorText().count(QStringLiteral("File Not BMP")), close ? 0 : 1);
    }

#ifdef Q_OS_UNIX
    // A name that is not valid UTF-8 (Latin-1 from an old archive) is listed
    // and converted under the same bytes.
    void namesThatAreNotUtf8()
    {
        // Built from raw bytes, so the name reaches the file system unchanged, without passing
        // through QString.
        const QByteArray name = QFile::encodeName(src()) + "/caf\xe9.bmp";
        QFile file;
        // The plain POSIX open keeps the byte name exactly as given. AutoCloseHandle lets
        // file.close() close the descriptor.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(MakeSource(picture(5)));
        file.close();
        addSource(QStringLiteral("plain.bmp"), MakeSource(picture(6)));
        openForm();
        // Two entries show that the byte name is listed next to the plain one.
        QCOMPARE(control<FileList>("File1")->count(), 2);
        click("Command2");
        QCOMPARE(errorText(), QString());
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("2 of 2 files"));
        const QByteArray output = QFile::encodeName(dst()) + "/caf\xe9.bmp";
        struct stat status;
        // stat with the raw bytes confirms that the output exists under the same name. The size
        // comparison checks that it was converted.
        QCOMPARE(::stat(output.constData(), &status), 0);
        QCOMPARE(qint64(status.st_size), qint64(expectedOutput(MakeSource(picture(5))).size()));
        ::unlink(output.constData());   // Qt's own removal cannot name them
        ::unlink(name.constData());
    }
#endif

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("key");
        // Five buttons times two keys gives ten rows.
        for (const char *button : {"Command1", "Command2", "Command3", "Command4", "Check2"}) {
            QTest::addRow("%s, Enter", button) << QByteArray(button) << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", button) << QByteArray(button) << int(Qt::Key_Enter);
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QByteArray, button);
        QFETCH(int, key);
        openForm();
        auto *pressed = control<QPushButton>(button.constData());
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        pressed->setFocus();
        // Keypad Enter is sent with KeypadModifier, as a real keypad sends it.
        QTest::keyClick(pressed, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Exactly one click: the key press must not click twice or go to a default button instead.
        QCOMPARE(clicks.count(), 1);
    }

    void keyboardFocus_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("one file") << 1;
        QTest::newRow("three files") << 3;
    }
    // The keyboard starts at the first control; the first Down highlights the
    // first file; after a command the focus is back on its button.
    void keyboardFocus()
    {
        QFETCH(int, files);
        for (int i = 0; i < files; ++i)
            addSource(QStringLiteral("%1.bmp").arg(i), MakeSource(picture(i)));
        openForm();
        // Right after opening, the keyboard focus is on the first control, Drive1.
        QCOMPARE(form_->focusWidget(), control<QWidget>("Drive1"));
        auto *list = control<FileList>("File1");
        list->setFocus();
        // What a list does as it takes the focus in a shown window: the focus
        // frame on the first entry, nothing highlighted.
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        // The first Down from the focus frame highlights row 0 rather than moving on to row 1.
        // With one file, it also must not leave the list without a highlight.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->listIndex(), 0);
        for (const char *button : {"Command1", "Command2"}) {
            // Command1 converts the file highlighted by Down; Command2 converts the whole list.
            // Afterwards, the focus must be back on the button just used.
            click(button);
            QCOMPARE(form_->focusWidget(), control<QWidget>(button));
        }
        // Neither command found anything missing, so no message box appeared.
        QCOMPARE(messages_, QStringList());
    }

    void sourceFolderAsDestination()
    {
        const QByteArray bytes = MakeSource(picture(3));
        addSource(QStringLiteral("same.bmp"), bytes);
        openForm();
        // Destination and source are now the same folder, so the output replaces the source file.
        destination(src());
        control<FileList>("File1")->setCurrentRow(0);
        click("Command1");
        QCOMPARE(ReadFileBytes(src(QStringLiteral("same.bmp"))), expectedOutput(bytes));
        // A single entry shows that nothing is left beside the converted file.
        QCOMPARE(QDir(src()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    // Closing the window ends the program promptly: the file being converted is
    // dropped, nothing more is written or reported, the event loop ends with 0.
    void closingDuringBatch()
    {
        for (int i = 1; i <= 3; ++i)
            addSource(QStringLiteral("f%1.bmp").arg(i), MakeSource(picture(i, 12, 40)));
        openForm();
        form_->show();
        // Closes the window while the second file is in progress, after the counter shows the
        // first file done.
        duringFileAfter(QStringLiteral("1 of 3 files"), [this] { form_->close(); });
        QTimer::singleShot(0, form_.get(), [this] { click("Command2"); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
        // A result of 0 means the window's closing ended the loop, not the watchdog.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(QDir(dst()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("f1.bmp")});
        QCOMPARE(control<QLineEdit>("Text3")->text(), QStringLiteral("1 of 3 files"));
        // No beep and no error list are created after the window is closed.
        QCOMPARE(beeps_, 0);
        QVERIFY(!form_->errorList());
    }
};

// Creates the application object the widgets need, then runs each private slot between init and
// cleanup.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
