#include "windowlogic.h"

#include "convertfile.h"

namespace windowlogic {

using namespace bmp24to8;

void PacedText::Show(const Progress &progress)
{
    // The step's last text is written before the next step's first.
    if (progress.step != step_)
        Flush();
    step_ = progress.step;
    const std::string text = ProgressText(progress);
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

WindowLogic::WindowLogic(WindowView &view, PacedText::Clock clock)
    : view_(view), progress_(view, Box::Progress, std::move(clock))
{
}

void WindowLogic::ProcessSingleFile()
{
    abortRequested_ = false;
    const int index = view_.listIndex();
    if (index == -1) {
        view_.showMessage(kSelectAFile);
        return;
    }
    view_.setControlsEnabled(false);
    ClearErrorList();
    const std::string name = view_.listName(index);
    view_.setText(Box::Current, name);
    if (!convert(name, FolderPath(view_.sourceFolder()), FolderPath(view_.destinationFolder())))
        return;
    finish(Command::SingleFile);
}

void WindowLogic::ConvertAllFiles()
{
    abortRequested_ = false;
    if (view_.listCount() == 0) {
        view_.showMessage(kNoFiles);
        return;
    }
    ClearErrorList();
    view_.setControlsEnabled(false);
    const std::string sourceFolder = FolderPath(view_.sourceFolder());
    const std::string destinationFolder = FolderPath(view_.destinationFolder());
    // The number of files is fixed when the batch starts; a Reload during the
    // batch changes which name stands at a position, not how many are done.
    const int total = view_.listCount();
    for (int i = 0; i < total; ++i) {
        // A position the list no longer has (files deleted, then Reload) is skipped but counted.
        if (i < view_.listCount() && !convert(view_.listName(i), sourceFolder, destinationFolder))
            return;
        view_.setText(Box::Current, CounterText(i + 1, total));
        if (!view_.yield())
            return;
        if (abortRequested_)
            break;
    }
    finish(Command::AllFiles);
}

bool WindowLogic::convert(const std::string &name, const std::string &sourceFolder, const std::string &destinationFolder)
{
    const std::string source = sourceFolder + name;
    const std::string destination = destinationFolder + name;
    const Problem problem = files::ConvertFile(source, destination, *this);
    progress_.Flush();
    if (problem.failure == Failure::Interrupted)
        return false;   // the program is ending: nothing more happens here
    if (problem)
        AppendError(FailureLine(problem, source, destination));
    return true;
}

void WindowLogic::finish(Command command)
{
    view_.setControlsEnabled(true);
    view_.focusCommand(command);
    view_.beep();
}

void WindowLogic::SourceFolderShown(const std::string &path)
{
    view_.openFolder(Pane::SourceFiles, path);
    if (view_.linked())
        view_.openFolder(Pane::DestinationFolders, path);
}

void WindowLogic::LinkPressed()
{
    if (view_.linked())
        view_.openFolder(Pane::DestinationFolders, view_.sourceFolder());
}

void WindowLogic::AppendError(const std::string &line)
{
    errorText_ += line + "\r\n\r\n";
    view_.errorAdded(line);
}

void WindowLogic::ClearErrorList()
{
    errorText_.clear();
    view_.errorsCleared();
}

std::string CounterText(int done, int total)
{
    return std::to_string(done) + " of " + std::to_string(total) + " files";
}

std::string FolderPath(const std::string &path)
{
#ifdef _WIN32
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    return !path.empty() && path.back() == kSeparator ? path : path + kSeparator;
}

} // namespace windowlogic
