// The main window and the error list window, driven as a user would, on real
// temporary folders.
#include "errorlistwindow.h"
#include "filelist.h"
#include "folderlist.h"
#include "controls.h"
#include "form1.h"
#include "nativepath.h"
#include "testbmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QTimer>

using namespace bmp24to8;

namespace {

// Collects the text of each row from top to bottom, so a comparison also checks the order; an
// empty list gives an empty list of names.
QStringList entries(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Delivers every pending deferred deletion now, so an object handed to deleteLater, such as a
// window closed by the user, is gone before the next check looks for it.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test gets a fresh main window from init and loses it in cleanup, while the temporary folder
// and its files are made once and shared by all tests, including any folders a test adds to it.
class TestWindow : public QObject
{
    Q_OBJECT

private:
    // Holds a.bmp, B.BMP, c.txt and zz.Bmp, the folders pictures/inner and other, and a links
    // folder; it is also made the process's current folder, where each new window starts.
    QTemporaryDir dir_;
    // Rebuilt before every test, so a control's state, such as the link button being pressed,
    // never carries over from one test to the next.
    std::unique_ptr<Form1> form_;

    template <typename T>
    T *control(const char *name) const { return Control<T>(form_.get(), name); }
    // The path of a name inside the temporary folder in native separators, the form in which
    // path() reports a folder list's folder, so the two compare directly.
    QString sub(const char *name) const { return QDir::toNativeSeparators(dir_.filePath(QString::fromLatin1(name))); }
    windowlogic::WindowLogic &logic() const { return form_->logic(); }
    // A folder list's current folder as the logic holds it, converted from the native string back
    // to a QString.
    QString path(windowlogic::ControlId list) const { return qtfiles::PathFromNative(logic().folders(list).path()); }
    void appendError(const QString &line) const { logic().AppendError(qtfiles::NativeString(line)); }
    // True when "Open with" found the path, that is, when it reported nothing missing; the
    // "missing" row of startsAtAPathItWasGiven expects false.
    bool openSource(const QString &folder) const { return logic().OpenWith({qtfiles::NativeString(folder)}).missing.empty(); }

private slots:
    void initTestCase()
    {
        // Mixed-case extensions check that the default mask ignores letter case, and c.txt checks
        // that it leaves other names out.
        QVERIFY(dir_.isValid());
        for (const char *name : {"a.bmp", "B.BMP", "c.txt", "zz.Bmp"})
            QVERIFY(WriteFileBytes(dir_.filePath(QString::fromLatin1(name)), "x"));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("pictures/inner")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("other")));
        QVERIFY(WriteFileBytes(dir_.filePath(QStringLiteral("pictures/p.bmp")), "x"));
        // Links to a picture and to a folder are listed as what they lead to.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("links")));
        // The link targets are relative, resolved from inside the links folder, so they lead to
        // pictures/p.bmp and pictures/inner.
        QVERIFY(QFile::link(QStringLiteral("../pictures/p.bmp"), dir_.filePath(QStringLiteral("links/linked.bmp"))));
        QVERIFY(QFile::link(QStringLiteral("../pictures/inner"), dir_.filePath(QStringLiteral("links/linked folder"))));
        // Every window made after this opens in the temporary folder, as initialState checks for
        // both folder lists.
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    void init() { form_ = std::make_unique<Form1>(); }
    void cleanup() { form_.reset(); }

    void initialState()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Picture converter 24 to 8 bit BMP"));
        QCOMPARE(form_->size(), QSize(352, 381));
        // Equal minimum and maximum sizes keep the window from being resized; together with the
        // missing maximise button, it stays at 352 by 381.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(path(windowlogic::Dir1), QDir::toNativeSeparators(dir_.path()));
        QCOMPARE(path(windowlogic::Dir2), QDir::toNativeSeparators(dir_.path()));
        // Only the three .bmp names are listed, in an order that ignores case (a, B, zz), and
        // c.txt is left out by the default mask.
        QCOMPARE(entries(control<FileList>("File1")), (QStringList{QStringLiteral("a.bmp"), QStringLiteral("B.BMP"), QStringLiteral("zz.Bmp")}));
        // Nothing is highlighted at the start, so the single-file command has no file to work on
        // until the user picks one.
        QCOMPARE(control<FileList>("File1")->listIndex(), -1);
        // The current folder and its ancestors drawn open, its subfolders closed.
        auto *folders = control<FolderList>("Dir1");
        // Icons cannot be compared directly, so both are drawn at 16 pixels and the images are
        // compared.
        const auto drawn = [folders](int row, QStyle::StandardPixmap icon) {
            return folders->item(row)->icon().pixmap(16).toImage() == folders->style()->standardIcon(icon).pixmap(16).toImage();
        };
        QVERIFY(drawn(folders->currentRow(), QStyle::SP_DirOpenIcon));
        // The row after the current folder is its first subfolder, since the temporary folder has
        // subfolders (links, other, pictures).
        QVERIFY(drawn(folders->currentRow() + 1, QStyle::SP_DirClosedIcon));
        QVERIFY(!drawn(folders->currentRow() + 1, QStyle::SP_DirOpenIcon));
        QCOMPARE(control<FolderList>("Dir1")->currentItem()->text(), QFileInfo(dir_.path()).fileName());
        QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("*.bmp"));
        QCOMPARE(control<QLineEdit>("Text2")->text(), QStringLiteral("0 %"));
        QCOMPARE(control<QLineEdit>("Text3")->text(), QString());
        QCOMPARE(control<QCheckBox>("Check1")->checkState(), Qt::Checked);
        QVERIFY(control<QRadioButton>("Option3")->isChecked());
        QVERIFY(!control<QRadioButton>("Option1")->isChecked() && !control<QRadioButton>("Option2")->isChecked());
        QVERIFY(control<QPushButton>("Check2")->isCheckable() && !control<QPushButton>("Check2")->isChecked());
        // What the engine reads.
        QVERIFY(logic().fourBitWanted());
        QCOMPARE(logic().palettePlacement(), PalettePlacement::BootScreen);
        // A greyed four-bit box asks for four-bit output as a ticked one does.
        control<QCheckBox>("Check1")->setCheckState(Qt::PartiallyChecked);
        QVERIFY(logic().fourBitWanted());
        control<QCheckBox>("Check1")->setCheckState(Qt::Unchecked);
        QVERIFY(!logic().fourBitWanted());
        control<QRadioButton>("Option1")->setChecked(true);
        QCOMPARE(logic().palettePlacement(), PalettePlacement::None);
        control<QRadioButton>("Option2")->setChecked(true);
        QCOMPARE(logic().palettePlacement(), PalettePlacement::Dos);
        QVERIFY(!logic().abortRequested());
        // No error list window exists until the first error is appended or the list is cleared.
        QVERIFY(!form_->errorList());
    }

    // The Qt window makes each control as the control table says.
    void controls_data()
    {
        // One row per entry of the control table, named after the control, so a failure names the
        // control that differs.
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < windowlogic::kControls.size(); ++i)
            QTest::newRow(windowlogic::kControls[i].name) << int(i);
    }
    void controls()
    {
        QFETCH(int, row);
        const windowlogic::Control &table = windowlogic::kControls[size_t(row)];
        QWidget *widget = form_->findChild<QWidget *>(QLatin1String(table.name));
        QVERIFY(widget);
        QCOMPARE(widget, form_->control(table.id));
        // The table measures in twips and the window uses 15 twips per pixel, with integer
        // division; for example Drive1 at 120, 120, 2415 by 315 twips becomes 8, 8, 161 by 21
        // pixels.
        QCOMPARE(widget->geometry(), QRect(table.left / 15, table.top / 15, table.width / 15, table.height / 15));
        QCOMPARE(widget->toolTip(), QString::fromUtf8(table.toolTip));
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            QCOMPARE(button->isChecked(), table.on);
            // Everything built from the table as a button other than Kind::Button can be checked:
            // the check box, the options and Check2.
            QCOMPARE(button->isCheckable(), table.kind != windowlogic::Kind::Button);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            text = edit->text();
            // Only a box of kind ReadOnlyBox refuses typing; every other line edit accepts it.
            QCOMPARE(edit->isReadOnly(), table.kind == windowlogic::Kind::ReadOnlyBox);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
        }
        // Widgets that are neither buttons, line edits nor labels, such as the lists, compare
        // against an empty text, so their caption in the table has to be empty.
        QCOMPARE(text, QString::fromUtf8(table.caption));
        const windowlogic::FontLook font = windowlogic::FontOf(table.font);
        QCOMPARE(widget->font().family(), QString::fromLatin1(font.face));
        // The table gives sizes in hundredths of a point; 825, for example, becomes 8.25 points.
        QCOMPARE(widget->font().pointSizeF(), font.hundredthsOfPoints / 100.0);
        QCOMPARE(widget->font().bold(), font.bold);
    }

    void tabOrder()
    {
        // Labels take no focus, so they are left out of the expected order.
        QStringList expected;
        for (const windowlogic::Control &control : windowlogic::ByTab())
            if (control.kind != windowlogic::Kind::Label)
                expected << QLatin1String(control.name);
        QCOMPARE(expected.first(), QStringLiteral("Drive1"));
        QStringList order;
        QWidget *start = control<QWidget>("Drive1");
        QWidget *widget = start;
        // Walks the focus chain once around from Drive1, noting each control of the table the
        // first time it is reached; other widgets in the chain, and later visits, are skipped.
        do {
            if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != start);
        QCOMPARE(order, expected);
    }

    // Choosing the drive that is already chosen leaves the folders as they are.
    void sameDriveChosenAgain()
    {
        // Check2 starts released in a fresh window, so this single click presses it and Dir2
        // starts following Dir1.
        QVERIFY(control<QPushButton>("Check2")->isCheckable());
        QTest::mouseClick(control<QPushButton>("Check2"), Qt::LeftButton);   // Dir2 follows Dir1
        QVERIFY(openSource(sub("pictures")));
        auto *drive = control<QComboBox>("Drive1");
        emit drive->activated(drive->currentIndex());   // what a click on the open list sends
        // Choosing the current drive again leaves both folder lists on pictures rather than
        // sending them to the drive's root.
        QCOMPARE(path(windowlogic::Dir1), sub("pictures"));
        QCOMPARE(path(windowlogic::Dir2), sub("pictures"));
        QCOMPARE(entries(control<FileList>("File1")), QStringList{QStringLiteral("p.bmp")});
    }

    void driveChosenInItsOwnList_data()
    {
        QTest::addColumn<QByteArray>("drives");
        // Stored as plain ints and turned back into ControlId where they are used.
        QTest::addColumn<int>("mine");     // the folder list the drive opens in
        QTest::addColumn<int>("other");    // the folder list left alone
        QTest::newRow("source") << QByteArray("Drive1") << int(windowlogic::Dir1) << int(windowlogic::Dir2);
        QTest::newRow("destination") << QByteArray("Drive2") << int(windowlogic::Dir2) << int(windowlogic::Dir1);
    }
    // A drive chosen in one drive list opens in that list's folders only.
    void driveChosenInItsOwnList()
    {
        QFETCH(QByteArray, drives);
        QFETCH(int, mine);
        QFETCH(int, other);
        // The folders are unlinked first, so moving one folder list cannot drag the other along.
        if (control<QPushButton>("Check2")->isChecked())
            QTest::mouseClick(control<QPushButton>("Check2"), Qt::LeftButton);   // the folders unlinked
        QVERIFY(openSource(sub("pictures")));
        auto *list = control<QComboBox>(drives.constData());
        const QString before = path(windowlogic::ControlId(mine));
        const QString untouched = path(windowlogic::ControlId(other));
        // Another drive whose root can be read, as a user would pick.
        int row = -1;
        // Each drive entry reads as its root, optionally followed by " [label]"; the root is the
        // part before " [". The first other entry whose root can be read is chosen.
        for (int i = 0; i < list->count() && row < 0; ++i)
            if (i != list->currentIndex() && QDir(list->itemText(i).section(QStringLiteral(" ["), 0, 0)).isReadable())
                row = i;
        // With no second readable drive there is nothing to choose, so the row is skipped rather
        // than failed.
        if (row < 0)
            QSKIP("this machine shows one readable drive only");
        emit list->activated(row);
        // The chosen drive's root becomes this list's folder, while the other folder list keeps
        // the folder it had.
        QCOMPARE(path(windowlogic::ControlId(mine)), QDir::toNativeSeparators(list->itemText(row).section(QStringLiteral(" ["), 0, 0)));
        QVERIFY(path(windowlogic::ControlId(mine)) != before);
        QCOMPARE(path(windowlogic::ControlId(other)), untouched);
    }

    void tabEntersThePlacementAtTheSelectedOption_data()
    {
        QTest::addColumn<QByteArray>("selected");
        for (const char *option : {"Option1", "Option2", "Option3"})
            QTest::newRow(option) << QByteArray(option);
    }
    // As in any radio group: Tab and Shift+Tab enter and leave it at the
    // selected option, the arrow keys move the selection.
    void tabEntersThePlacementAtTheSelectedOption()
    {
        QFETCH(QByteArray, selected);
        // Focus and key clicks need a shown, active window; without it focusWidget would be null.
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        control<QRadioButton>(selected.constData())->setChecked(true);
        control<QWidget>("Command4")->setFocus();
        // In the tab order Command4 comes just before the options and Check2 just after them, so
        // one Tab from Command4 enters the group and a second leaves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(selected));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Check2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(selected));
        QVERIFY(control<QRadioButton>(selected.constData())->isChecked());   // Tab alone never changes it

        // Up from Option3 and Down from the other two move to a neighbouring option, which the
        // arrow key both focuses and selects.
        QTest::keyClick(QApplication::focusWidget(), selected == "Option3" ? Qt::Key_Up : Qt::Key_Down);
        const QString moved = QApplication::focusWidget()->objectName();
        QVERIFY(moved != QString::fromLatin1(selected) && control<QRadioButton>(qPrintable(moved))->isChecked());
        control<QWidget>("Command4")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // After the arrow key moved the selection, Tab from Command4 enters the group at the newly
        // selected option.
        QCOMPARE(QApplication::focusWidget()->objectName(), moved);
    }

    void startsAtAPathItWasGiven_data()
    {
        QTest::addColumn<QString>("path");
        // An empty folder means "Open with" reports the path as missing and Dir1 stays where it
        // was.
        QTest::addColumn<QString>("folder");        // empty: nothing changes
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("a picture") << "pictures/p.bmp" << "pictures" << "p.bmp";
        QTest::newRow("a folder") << "pictures/inner" << "pictures/inner" << "";
        QTest::newRow("missing") << "pictures/gone.bmp" << "" << "";
        QTest::newRow("a link to a picture") << "links/linked.bmp" << "links" << "linked.bmp";
        // A link to a folder opens the link's own path rather than its target, whereas a link to a
        // picture opens the folder that holds the link.
        QTest::newRow("a link to a folder") << "links/linked folder" << "links/linked folder" << "";
    }
    // "Open with": the picture's folder in the source lists, the picture
    // highlighted; a folder opens that folder.
    void startsAtAPathItWasGiven()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, highlighted);
        const QString before = this->path(windowlogic::Dir1);
        // openSource succeeds exactly when a folder is expected.
        QCOMPARE(openSource(dir_.filePath(path)), !folder.isEmpty());
        auto *files = control<FileList>("File1");
        QCOMPARE(this->path(windowlogic::Dir1), folder.isEmpty() ? before : sub(qPrintable(folder)));
        // The file list always shows the source folder list's folder.
        QCOMPARE(qtfiles::PathFromNative(logic().files().folder()), this->path(windowlogic::Dir1));
        QCOMPARE(files->listIndex() < 0 ? QString() : files->item(files->listIndex())->text(), highlighted);
        // The source drive list shows the drive that holds the temporary folder, compared by root
        // path.
        QCOMPARE(control<QComboBox>("Drive1")->currentText().section(QStringLiteral(" ["), 0, 0), QStorageInfo(dir_.path()).rootPath());
    }

    void accelerators()
    {
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // Through the window, as the platform delivers keys, so shortcuts apply.
        QTest::keyClick(form_->windowHandle(), Qt::Key_T, Qt::AltModifier);
        // A mnemonic presses the button visibly first, so the click comes a moment later.
        QTRY_COMPARE(control<QCheckBox>("Check1")->checkState(), Qt::Unchecked);
        // A second Alt+T toggles it back, so the mnemonic flips the state each time rather than
        // only setting it.
        QTest::keyClick(form_->windowHandle(), Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(control<QCheckBox>("Check1")->checkState(), Qt::Checked);
    }

    void maskFiltersAtEveryKeystroke()
    {
        QLineEdit *mask = control<QLineEdit>("Text1");
        FileList *files = control<FileList>("File1");
        mask->clear();
        // An empty mask lists all four files, c.txt included.
        QCOMPARE(entries(files).size(), 4);   // an empty mask lists every file
        // Each key re-filters the list at once. "*." matches only names ending in a dot, "*.bmp"
        // matches regardless of case, "*.bmp;" adds nothing for the empty mask after the
        // semicolon, and "*.bmp;*" lists every file.
        const QList<QPair<char, QStringList>> steps = {
            {'*', {"a.bmp", "B.BMP", "c.txt", "zz.Bmp"}},
            {'.', {}},   // names ending in a dot
            {'b', {}},
            {'m', {}},
            {'p', {"a.bmp", "B.BMP", "zz.Bmp"}},
            {';', {"a.bmp", "B.BMP", "zz.Bmp"}},
            {'*', {"a.bmp", "B.BMP", "c.txt", "zz.Bmp"}},
        };
        for (const auto &[key, names] : steps) {
            QTest::keyClick(mask, key);
            QCOMPARE(entries(files), names);
        }
    }

    void linkMovesTheDestination()
    {
        auto *source = control<FolderList>("Dir1");
        auto *link = control<QPushButton>("Check2");
        // Dir2 is first sent elsewhere, so pressing the link visibly moves it onto Dir1's folder.
        logic().OpenFolder(windowlogic::Dir2, qtfiles::NativeString(sub("other")));
        QCOMPARE(path(windowlogic::Dir2), sub("other"));

        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(link->isChecked());
        QCOMPARE(path(windowlogic::Dir2), path(windowlogic::Dir1));

        QVERIFY(openSource(sub("pictures")));
        QCOMPARE(path(windowlogic::Dir2), sub("pictures"));
        QCOMPARE(entries(control<FileList>("File1")), QStringList{QStringLiteral("p.bmp")});

        // Opening a subfolder from the keyboard follows the same way.
        source->setFocus();
        // The last row of the pictures list is its only subfolder, inner; Return opens it just as
        // a double-click would.
        source->setCurrentRow(source->count() - 1);
        QTest::keyClick(source, Qt::Key_Return);
        QCOMPARE(path(windowlogic::Dir1), sub("pictures/inner"));
        QCOMPARE(path(windowlogic::Dir2), sub("pictures/inner"));

        // Releasing the link leaves Dir2 where it is; it then stays put when the source moves.
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(!link->isChecked());
        QCOMPARE(path(windowlogic::Dir2), sub("pictures/inner"));
        QVERIFY(openSource(sub("other")));
        QCOMPARE(path(windowlogic::Dir2), sub("pictures/inner"));
    }

    void unreadableFolderChangesNothing_data()
    {
        QTest::addColumn<QString>("folder");
        // 0644 gives no search permission, so the folder cannot be entered; 0311 gives no read
        // permission, so it cannot be listed; 0 means no folder is made and the name is used as it
        // is.
        QTest::addColumn<int>("mode");   // of a folder made for the row; 0 for none
        QTest::newRow("missing") << QStringLiteral("no-such-folder") << 0;
        QTest::newRow("a file") << QStringLiteral("a.bmp") << 0;
        QTest::newRow("a folder that cannot be searched") << QStringLiteral("no-search") << 0644;
        QTest::newRow("a folder that cannot be read") << QStringLiteral("no-read") << 0311;
    }
    void unreadableFolderChangesNothing()
    {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        if (mode != 0) {
            QVERIFY(QDir(dir_.path()).mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(dir_.filePath(folder)).constData(), mode_t(mode)) == 0);
            // The super-user passes permission checks, so the folder would open and the row would
            // fail for a reason unrelated to the window.
            if (geteuid() == 0)
                QSKIP("the super-user may enter any folder; the row runs for ordinary users (tools/test-as-user.sh)");
        }
        const QString before = path(windowlogic::Dir1);
        const QStringList files = entries(control<FileList>("File1"));
        const QStringList folders = entries(control<FolderList>("Dir1"));
        // Whatever the reason the folder cannot be opened, the path, the files and the folders
        // have to stay exactly as they were.
        logic().OpenFolder(windowlogic::Dir1, qtfiles::NativeString(dir_.filePath(folder)));
        QCOMPARE(path(windowlogic::Dir1), before);
        QCOMPARE(entries(control<FileList>("File1")), files);
        QCOMPARE(entries(control<FolderList>("Dir1")), folders);
    }

    void errorList()
    {
        appendError(QStringLiteral("first"));
        ErrorListWindow *window = form_->errorList();
        // The first entry makes the list and shows it, as a top-level window without a parent.
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Error list"));
        QCOMPARE(window->size(), QSize(312, 218));
        QCOMPARE(window->parent(), nullptr);
        QCOMPARE(window->text(), QStringLiteral("first\r\n\r\n"));
        appendError(QStringLiteral("File Not BMP - /x/a.bmp"));
        appendError(QStringLiteral("first"));
        appendError(QStringLiteral(" two\nlines "));
        // Every entry, a repeated one too, is kept as given, spaces and inner newline included,
        // and followed by CR LF CR LF.
        QCOMPARE(window->text(), QStringLiteral("first\r\n\r\nFile Not BMP - /x/a.bmp\r\n\r\nfirst\r\n\r\n two\nlines \r\n\r\n"));
        auto *box = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
        QVERIFY(box->isReadOnly());
        // The box shows each CR LF as a single line break, while text() keeps the CR LF pairs.
        QCOMPARE(box->toPlainText(), QStringLiteral("first\n\nFile Not BMP - /x/a.bmp\n\nfirst\n\n two\nlines \n\n"));
        // A name's byte that is not UTF-8 is shown, and so copied, as the
        // replacement character, and kept as given.
        const QString latin1 = qtfiles::PathFromNative("caf\xe9.bmp");
        appendError(latin1);
        QVERIFY(window->text().endsWith(latin1 + QStringLiteral("\r\n\r\n")));
        // The window's text keeps the name as given, while the box shows the replacement character
        // in place of the byte.
        QVERIFY(box->toPlainText().endsWith(QStringLiteral("caf\uFFFD.bmp\n\n")));

        logic().ClearErrorList();
        QCOMPARE(window->text(), QString());
        // Clearing empties the list but does not hide it.
        QVERIFY(window->isVisible());

        // Closed by the user: the next clear makes it anew, hidden and empty.
        window->close();
        // Closing the window deletes it, so once deferred deletions run, the main window has no
        // error list.
        deleteClosedWindows();
        QVERIFY(!form_->errorList());
        logic().ClearErrorList();
        // A clear with no list makes a new one, hidden and empty, which the next entry then shows.
        QVERIFY(form_->errorList() && !form_->errorList()->isVisible());
        appendError(QStringLiteral("after"));
        QVERIFY(form_->errorList()->isVisible());
        QCOMPARE(form_->errorList()->text(), QStringLiteral("after\r\n\r\n"));
    }

    void closingTheMainWindowEndsTheProgram()
    {
        form_->show();
        appendError(QStringLiteral("open"));
        QPointer<ErrorListWindow> window = form_->errorList();
        // A zero-delay timer closes the main window only once the event loop below is running.
        QTimer::singleShot(0, form_.get(), &QWidget::close);
        // If closing the window failed to end the loop, this timer ends it after five seconds with
        // exit code 1, so the test fails instead of hanging.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        deleteClosedWindows();
        // Closing the main window took the open error list with it.
        QVERIFY(!window);
        QVERIFY(!form_->isVisible());
    }
};

// A full QApplication is needed, since the tests create and show widgets.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
