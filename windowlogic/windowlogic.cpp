#include "windowlogic.h"

#include "convertfile.h"

#include "bmp24to8/platform.h"

namespace windowlogic {

using namespace bmp24to8;

void PacedText::Show(const std::string &text)
{
    if (clock_() - written_ >= kTextPace)
        write(text);
    else
        held_ = text;
}

void PacedText::Flush()
{
    if (!held_.empty())
        write(held_);
}

void PacedText::write(const std::string &text)
{
    view_.setText(box_, text);
    written_ = clock_();
    held_.clear();
}

WindowLogic::WindowLogic(WindowView &view, Clock clock, DriveSource drives)
    : view_(view), clock_(clock), progress_(view, Text2, clock), counter_(view, Text3, clock), driveSource_(std::move(drives))
{
}

void WindowLogic::Start(const std::string &folder)
{
    file1_.SetPattern(ControlOf(Text1).caption);
    openFolders(Dir2, folder);
    openSource(folder);
    const std::vector<platform::Drive> drives = driveSource_();
    showDriveOf(Drive1, dir1_.path(), drives);
    showDriveOf(Drive2, dir2_.path(), drives);
}

Opened WindowLogic::OpenWith(const std::vector<std::string> &paths)
{
    Opened result;
    for (const std::string &path : paths) {
        const std::string absolute = platform::AbsolutePath(path);
        const bool isFile = platform::IsRegularFile(absolute);
        if ((isFile || platform::IsFolder(absolute)) && openSource(isFile ? ParentFolder(absolute) : absolute)) {
            showDriveOf(Drive1, dir1_.path(), driveSource_());
            if (isFile)
                showFiles(file1_.Find(BaseName(absolute)));
            result.opened = path;
            break;
        }
        result.missing.push_back(path);
    }
    for (const std::string &path : result.missing)
        AppendError(FailureLine({Failure::CannotOpen}, path, {}));
    return result;
}

void WindowLogic::ProcessSingleFile()
{
    abortRequested_ = false;
    const int index = view_.highlightedFile();
    if (index < 0 || index >= int(file1_.names().size())) {
        view_.showMessage(kSelectAFile);
        return;
    }
    lock(true);
    ClearErrorList();
    const std::string name = file1_.names()[size_t(index)];
    view_.setText(Text3, name);
    if (!convert(name, FolderPath(dir1_.path()), FolderPath(dir2_.path())))
        return;
    finish(Command1);
}

void WindowLogic::ConvertAllFiles()
{
    abortRequested_ = false;
    if (file1_.names().empty()) {
        view_.showMessage(kNoFiles);
        return;
    }
    ClearErrorList();
    lock(true);
    const std::string sourceFolder = FolderPath(dir1_.path());
    const std::string destinationFolder = FolderPath(dir2_.path());
    // The number of files is fixed when the batch starts; a Reload during the
    // batch changes which name stands at a position, not how many are done.
    const int total = int(file1_.names().size());
    for (int i = 0; i < total; ++i) {
        // A position the list no longer has (files deleted, then Reload) is skipped but counted.
        if (size_t(i) < file1_.names().size() && !convert(file1_.names()[size_t(i)], sourceFolder, destinationFolder))
            return;
        counter_.Show(CounterText(i + 1, total));
        yieldDue_ = true;
        if (!yield())
            return;
        if (abortRequested_)
            break;
    }
    finish(Command2);
}

bool WindowLogic::convert(const std::string &name, const std::string &sourceFolder, const std::string &destinationFolder)
{
    const std::string source = sourceFolder + name;
    const std::string destination = destinationFolder + name;
    const Problem problem = files::ConvertFile(source, destination, *this);
    if (problem.failure == Failure::Interrupted)
        return false;   // the program is ending: nothing more happens here
    if (problem)
        AppendError(FailureLine(problem, source, destination));
    return true;
}

void WindowLogic::finish(ControlId command)
{
    // The boxes end with the run's last texts.
    progress_.Flush();
    counter_.Flush();
    lock(false);
    view_.focus(command);
    view_.beep();
}

void WindowLogic::lock(bool locked)
{
    for (const ControlId control : kLocked)
        view_.setEnabled(control, !locked);
}

void WindowLogic::Reload()
{
    // A source folder that gave way to an ancestor moves the file list and a
    // linked destination with it, as any other change of the source folder.
    const std::string source = dir1_.path();
    if (dir1_.Reload() && dir1_.path() != source)
        openSource(dir1_.path());
    else
        view_.showFolders(Dir1, dir1_.entries(), dir1_.current());
    if (dir2_.Reload())
        view_.showFolders(Dir2, dir2_.entries(), dir2_.current());
    const int highlighted = view_.highlightedFile();
    const std::string name = highlighted >= 0 && size_t(highlighted) < file1_.names().size() ? file1_.names()[size_t(highlighted)] : "";
    if (file1_.Reload())
        showFiles(file1_.Find(name));
}

void WindowLogic::MaskChanged(const std::string &mask)
{
    file1_.SetPattern(mask);
    showFiles(-1);
}

void WindowLogic::DriveChosen(ControlId driveList, int row)
{
    DriveRows &shown = driveRows(driveList);
    if (row == shown.chosen || row < 0 || size_t(row) >= shown.drives.size())
        return;
    // A drive that cannot be read changes nothing but the drive list.
    shown.chosen = row;
    OpenFolder(driveList == Drive1 ? Dir1 : Dir2, shown.drives[size_t(row)].root);
}

void WindowLogic::OpenFolder(ControlId folderList, const std::string &folder)
{
    if (folderList == Dir1)
        openSource(folder);
    else
        openFolders(Dir2, folder);
}

void WindowLogic::showDriveOf(ControlId driveList, const std::string &folder, std::vector<platform::Drive> drives)
{
    std::vector<std::string> texts;
    for (const platform::Drive &drive : drives)
        texts.push_back(DriveText(drive));
    DriveRows &shown = driveRows(driveList);
    shown.chosen = DriveOf(drives, folder);
    shown.drives = std::move(drives);
    view_.showDrives(driveList, texts, shown.chosen);
}

void WindowLogic::FolderChosen(ControlId folderList, int row)
{
    const std::vector<FolderEntry> &entries = folders(folderList).entries();
    if (row < 0 || size_t(row) >= entries.size())
        return;
    OpenFolder(folderList, entries[size_t(row)].path);
}

void WindowLogic::LinkPressed()
{
    if (view_.isOn(Check2))
        openFolders(Dir2, dir1_.path());
}

bool WindowLogic::openFolders(ControlId list, const std::string &folder)
{
    FolderPane &pane = list == Dir1 ? dir1_ : dir2_;
    if (!pane.Open(folder))
        return false;
    view_.showFolders(list, pane.entries(), pane.current());
    return true;
}

bool WindowLogic::openSource(const std::string &folder)
{
    if (!openFolders(Dir1, folder))
        return false;
    if (file1_.Open(dir1_.path()))
        showFiles(-1);
    if (view_.isOn(Check2))
        openFolders(Dir2, dir1_.path());
    return true;
}

void WindowLogic::AppendError(const std::string &line)
{
    // Put away by the user, the list comes back with a new entry, where it
    // was: nothing else on the screen would say that a file failed.
    switch (view_.errorListState()) {
    case ListState::Absent:
    case ListState::Hidden: view_.showErrorList(ErrorListPlace()); break;
    case ListState::Minimised: view_.restoreErrorList(); break;
    case ListState::Shown: break;
    }
    // In front whenever something is added, yet the keyboard stays where it
    // is: Abort and the other keys keep working during a run.
    view_.raiseErrorList();
    view_.appendErrorText(line + "\r\n\r\n");
}

void WindowLogic::ClearErrorList()
{
    view_.clearErrorText();
}

PalettePlacement WindowLogic::palettePlacement() const
{
    if (view_.isOn(Option1))
        return PalettePlacement::None;
    return view_.isOn(Option2) ? PalettePlacement::Dos : PalettePlacement::BootScreen;
}

void WindowLogic::showProgress(const Progress &progress)
{
    progress_.Show(ProgressText(progress));
    // A step's last row and the reordering are always followed by a pass of
    // the event loop: a click made while a step ran is served before the next
    // step, whatever the clock says.
    if (progress.percent == 100 || progress.step == Step::Reordering)
        yieldDue_ = true;
}

bool WindowLogic::yield()
{
    // A pass after every row would cost more than the conversion itself; one
    // every millisecond still serves a click sooner than a person can tell.
    const auto now = clock_();
    if (!yieldDue_ && now - yielded_ < kYieldPace)
        return true;
    yieldDue_ = false;
    yielded_ = now;
    return view_.yield();
}

std::string CounterText(int done, int total)
{
    return std::to_string(done) + " of " + std::to_string(total) + " files";
}

} // namespace windowlogic
