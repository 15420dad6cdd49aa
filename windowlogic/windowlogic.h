// What the main window does, whatever draws it: the two conversion commands
// with their locking, counter, messages, Abort and beep; the error list's
// text; the progress written at a pace a person can read; the folder panes'
// link. It is also the engine's host during a run, reading the options from
// the window as each step begins.
#pragma once

#include "windowview.h"

#include <chrono>
#include <functional>
#include <string>

namespace windowlogic {

// A box's text as the engine's progress changes it, written at most every
// kTextPace, except that the last text of each step is always written, as is
// the last one of each file (by Flush).
class PacedText
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kTextPace{40};

    PacedText(WindowView &view, Box box, Clock clock) : view_(view), box_(box), clock_(std::move(clock)) {}

    void Show(const bmp24to8::Progress &progress);
    // Writes the text held back, if any.
    void Flush();

private:
    void write(const std::string &text);

    WindowView &view_;
    Box box_;
    Clock clock_;
    std::chrono::steady_clock::time_point written_{};
    bmp24to8::Step step_ = bmp24to8::Step::Reading;
    std::string held_;   // the newest text not written yet, or empty
};

class WindowLogic final : public bmp24to8::ConversionHost
{
public:
    explicit WindowLogic(WindowView &view, PacedText::Clock clock = std::chrono::steady_clock::now);

    // "Process a single file": the highlighted file of the source list into
    // the destination folder.
    void ProcessSingleFile();
    // "Convert ALL files": every file of the source list, in order.
    void ConvertAllFiles();
    // Abort: the file being read stops at its next row, and no further file starts.
    void Abort() { abortRequested_ = true; }

    // The folder panes: a drive chosen opens its root in its folder list; the
    // source folder shown is listed in the file list and, while the link is
    // pressed, in the destination folder list too, as it is when the link is
    // pressed.
    void DriveChosen(Pane folders, const std::string &drive) { view_.openFolder(folders, drive); }
    void SourceFolderShown(const std::string &path);
    void LinkPressed();

    // The error list: one entry per failed file, each the line and CR LF CR LF.
    void AppendError(const std::string &line);
    void ClearErrorList();
    const std::string &errorText() const { return errorText_; }

    // The engine's view of the window.
    bool fourBitWanted() const override { return view_.fourBitWanted(); }
    bmp24to8::PalettePlacement palettePlacement() const override { return view_.palettePlacement(); }
    void showProgress(const bmp24to8::Progress &progress) override { progress_.Show(progress); }
    bool yield() override { return view_.yield(); }
    bool abortRequested() const override { return abortRequested_; }

private:
    // Converts one file; false when the program is ending, when nothing more
    // may happen here.
    bool convert(const std::string &name, const std::string &sourceFolder, const std::string &destinationFolder);
    // The end of a command: the controls unlocked, the keyboard back at the
    // command, the beep.
    void finish(Command command);

    WindowView &view_;
    PacedText progress_;
    bool abortRequested_ = false;
    std::string errorText_;
};

// The texts the commands show.
std::string CounterText(int done, int total);        // "3 of 10 files"
inline constexpr const char *kSelectAFile = "Select a file first";
inline constexpr const char *kNoFiles = "No files in directory. You may change file mask.";

// A folder path ending in exactly one separator; a root already has it.
std::string FolderPath(const std::string &path);

} // namespace windowlogic
