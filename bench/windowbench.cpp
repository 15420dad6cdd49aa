// The window's cost next to the command line's.
//
//   windowbench SOURCE DESTINATION_FOLDER
//     converts one file as "Process a single file" does, on the offscreen
//     platform;
//   windowbench --batch SOURCE_FOLDER DESTINATION_FOLDER
//     shows the window on the display ($DISPLAY), lets it fade in, presses
//     "Convert ALL files" and prints the milliseconds from the press to the
//     closing beep;
//   windowbench --logic SOURCE_FOLDER DESTINATION_FOLDER
//     the same batch through the window logic alone, behind a view that
//     draws nothing, which tells the window's own share.
#include "filelist.h"
#include "form1.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool openFolders(Form1 &form, const QString &source, const QString &destination)
{
    form.logic().OpenFolder(windowlogic::Dir2, destination.toStdString());
    return form.logic().OpenWith({source.toStdString()}).missing.empty()
        && form.logic().folders(windowlogic::Dir2).path() == QFileInfo(destination).absoluteFilePath().toStdString();
}

int batch(const QString &source, const QString &destination)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point pressed;
    Clock::time_point beeped;
    WindowServices services;
    services.beep = [&] { beeped = Clock::now(); };
    Form1 form(services);
    if (!openFolders(form, source, destination))
        return 1;
    // The fade's timer stops once the window is opaque; the batch starts then.
    auto *fade = form.findChild<QTimer *>(QStringLiteral("transTimer1"));
    while (fade->isActive() || !form.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pressed = Clock::now();
    form.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(beeped - pressed).count());
    return form.errorList() && !form.errorList()->text().isEmpty() ? 1 : 0;
}

// A view that shows nothing and passes no events.
class NoView final : public windowlogic::WindowView
{
public:
    bool isOn(windowlogic::ControlId id) const override { return id == windowlogic::Check1 || id == windowlogic::Option3; }
    void setText(windowlogic::ControlId, const std::string &) override {}
    void setEnabled(windowlogic::ControlId, bool) override {}
    void focus(windowlogic::ControlId) override {}
    void showFolders(windowlogic::ControlId, const std::vector<windowlogic::FolderEntry> &, int) override {}
    void showFiles(const std::vector<std::string> &, int) override {}
    int highlightedFile() const override { return -1; }
    void showDrives(windowlogic::ControlId, const std::vector<std::string> &, int) override {}
    void showMessage(const std::string &) override {}
    void beep() override { beeped = std::chrono::steady_clock::now(); }
    windowlogic::ListState errorListState() const override { return windowlogic::ListState::Shown; }
    windowlogic::ScreenGeometry screen() const override { return {}; }
    void showErrorList(const windowlogic::ListPlace &) override {}
    void restoreErrorList() override {}
    void raiseErrorList() override {}
    void appendErrorText(const std::string &) override { failed = true; }
    void clearErrorText() override {}
    bool yield() override { return true; }

    std::chrono::steady_clock::time_point beeped;
    bool failed = false;
};

int logicAlone(const std::string &source, const std::string &destination)
{
    NoView view;
    windowlogic::WindowLogic logic(view);
    logic.Start(source);
    logic.OpenFolder(windowlogic::Dir2, destination);
    const auto pressed = std::chrono::steady_clock::now();
    logic.ConvertAllFiles();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(view.beeped - pressed).count());
    return view.failed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--logic") == 0)
        return logicAlone(argv[2], argv[3]);
    const bool batchMode = argc == 4 && std::strcmp(argv[1], "--batch") == 0;
    if (!batchMode)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (batchMode)
        return batch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc != 3)
        return 2;
    const QFileInfo source(QString::fromLocal8Bit(argv[1]));
    WindowServices services;
    services.beep = [] {};
    Form1 form(services);
    auto *files = form.findChild<FileList *>(QStringLiteral("File1"));
    if (!openFolders(form, source.absolutePath(), QString::fromLocal8Bit(argv[2])))
        return 1;
    const QList<QListWidgetItem *> items = files->findItems(source.fileName(), Qt::MatchExactly);
    if (items.isEmpty())
        return 1;
    files->setCurrentItem(items.first());
    form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    return form.errorList() && !form.errorList()->text().isEmpty() ? 1 : 0;
}
