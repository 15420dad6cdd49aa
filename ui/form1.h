// The main window: source drive, folder, mask and file list on the left; the
// destination drive and folder, the conversion buttons, progress, the current
// file, the four-bit option and Abort on the right; the palette placement along
// the bottom. It shows and forwards: what its commands do is the window
// logic's, which reads the options from its controls and writes its texts.
#pragma once

#include "errorlistwindow.h"
#include "fade.h"
#include "opacity.h"
#include "windowlogic.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DriveList;

class FileList;
class FolderList;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class WrappingCheckBox;

// What the window needs from the system around it; tests put fakes in its place.
struct WindowServices
{
    quint32 versionValue = CurrentVersionValue();
    OpacityLayer opacity = ApplyWindowOpacity;
    std::function<void()> beep;
    // A modal message box with an OK button only, no icon and the program's title.
    std::function<void(QWidget *parent, const QString &text)> message;
    // The clock that paces the progress texts.
    windowlogic::PacedText::Clock clock = std::chrono::steady_clock::now;

    WindowServices();
};

class Form1 : public QWidget, private windowlogic::WindowView
{
    Q_OBJECT

public:
    explicit Form1(WindowServices services = WindowServices());
    ~Form1() override;

    // The options as the engine reads them: the four-bit box, ticked or
    // greyed, asks for four-bit output; "None." (Option1), the DOS placement
    // (Option2), or else the boot-screen placement (Option3).
    bool fourBitWanted() const override;
    bmp24to8::PalettePlacement palettePlacement() const override;
    bool abortRequested() const { return logic_.abortRequested(); }

    // The error list: appending shows the window; clearing empties it, creating
    // it hidden when it does not exist, and never shows or hides it.
    void AppendError(const QString &message);
    void ClearErrorList();
    // The error list window while it exists.
    ErrorListWindow *errorList() const { return vypis; }

    // Starts the source side at a path the program was given ("Open with"):
    // a file's folder with the file highlighted, or a folder. False, changing
    // nothing, when the path is neither.
    bool startAt(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void prepareFade();
    ErrorListWindow *errorListWindow();
    // Where the error list's frame goes when it appears; `listSize` is made
    // smaller where a small screen leaves no room for the whole list.
    QPoint errorListPosition(QSize &listSize) const;
    // Shows the list where errorListPosition puts it.
    void placeErrorList();
    void lineUpErrorList(int checksLeft);

    void reload();
    void transTimer1Tick();

    // The window logic's view of this window.
    std::string sourceFolder() const override;
    std::string destinationFolder() const override;
    int listCount() const override;
    int listIndex() const override;
    std::string listName(int index) const override;
    bool linked() const override;
    void openFolder(windowlogic::Pane pane, const std::string &path) override;
    void setText(windowlogic::Box box, const std::string &text) override;
    void setControlsEnabled(bool enabled) override;
    void focusCommand(windowlogic::Command command) override;
    void showMessage(const std::string &text) override;
    void beep() override;
    void errorAdded(const std::string &line) override;
    void errorsCleared() override;
    bool yield() override;

    QPushButton *Check2;
    QRadioButton *Option3;
    QRadioButton *Option2;
    QRadioButton *Option1;
    QPushButton *Command4;
    WrappingCheckBox *Check1;
    QPushButton *Command3;
    QLineEdit *Text3;
    QPushButton *Command2;
    QLineEdit *Text2;
    FolderList *Dir2;
    DriveList *Drive2;
    QPushButton *Command1;
    QLineEdit *Text1;
    FileList *File1;
    FolderList *Dir1;
    DriveList *Drive1;
    QLabel *Label1;

    QTimer *transTimer1;

    WindowServices services_;
    windowlogic::WindowLogic logic_;
    windowlogic::Fade fade_;
    QPointer<ErrorListWindow> vypis;
    std::unique_ptr<MakeTrans> makeTrans;
    bool ending_ = false;
};
