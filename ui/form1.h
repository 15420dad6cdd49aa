// The main window in Qt: the control table's controls at their places, the
// error list window and the fade. It draws and forwards: what its controls do
// is the window logic's.
#pragma once

#include "errorlistwindow.h"
#include "fade.h"
#include "opacity.h"
#include "windowlogic.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QTimer;

// What the window needs from the system around it; tests put fakes in its place.
struct WindowServices
{
    quint32 versionValue = CurrentVersionValue();
    OpacityLayer opacity = ApplyWindowOpacity;
    std::function<void()> beep;
    // A modal message box with an OK button only, no icon and the program's title.
    std::function<void(QWidget *parent, const QString &text)> message;
    // The clock that paces the progress texts and the passes of the event loop.
    windowlogic::Clock clock = std::chrono::steady_clock::now;

    WindowServices();
};

class Form1 : public QWidget, private windowlogic::WindowView
{
    Q_OBJECT

public:
    explicit Form1(WindowServices services = WindowServices());
    ~Form1() override;

    windowlogic::WindowLogic &logic() { return logic_; }
    // The error list window while it exists.
    ErrorListWindow *errorList() const { return vypis; }
    QWidget *control(windowlogic::ControlId id) const { return controls_[size_t(id - windowlogic::Check2)]; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void transTimer1Tick();
    void lineUpErrorList(int checksLeft);

    // The window logic's view of this window.
    bool isOn(windowlogic::ControlId id) const override;
    void setText(windowlogic::ControlId box, const std::string &text) override;
    void setEnabled(windowlogic::ControlId id, bool enabled) override { control(id)->setEnabled(enabled); }
    void focus(windowlogic::ControlId id) override;
    void showFolders(windowlogic::ControlId list, const std::vector<windowlogic::FolderEntry> &entries, int current) override;
    void showFiles(const std::vector<std::string> &names, int highlighted) override;
    int highlightedFile() const override;
    void showDrives(windowlogic::ControlId list, const std::vector<std::string> &drives, int chosen) override;
    void showMessage(const std::string &text) override;
    void beep() override { services_.beep(); }
    windowlogic::ListState errorListState() const override;
    windowlogic::ScreenGeometry screen() const override;
    void showErrorList(const windowlogic::ListPlace &place) override;
    void restoreErrorList() override;
    void raiseErrorList() override { vypis->raise(); }
    void appendErrorText(const std::string &entry) override;
    void clearErrorText() override;
    bool yield() override;

    std::array<QWidget *, windowlogic::kControls.size()> controls_{};
    QTimer *transTimer1;
    WindowServices services_;
    windowlogic::WindowLogic logic_;
    windowlogic::Fade fade_;
    QPointer<ErrorListWindow> vypis;
    std::unique_ptr<windowlogic::MakeTrans> makeTrans;
    bool ending_ = false;
};
