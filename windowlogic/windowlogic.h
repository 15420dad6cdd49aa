// What the main window does, whatever draws it: the two conversion commands
// with their locking, counter, messages, Abort and beep; the panes (drives,
// folders, mask, file list, the link, Reload, "Open with"); the error list's
// entries and where it appears; the options as the engine reads them; the
// progress written at a pace a person can read. It is also the engine's host
// during a run.
#pragma once

#include "windowview.h"

#include "bmp24to8/engine.h"
#include "bmp24to8/platform.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace windowlogic {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
// The system's drives, read afresh at each call.
using DriveSource = std::function<std::vector<platform::Drive>()>;

// A box's text written at a pace a person can read: at most every kTextPace,
// the newest text held back until then, or until the command ends (Flush).
// Painting a text costs more than converting a small picture, so a batch of
// small files writes a few of their texts, not every one.
class PacedText
{
public:
    static constexpr std::chrono::milliseconds kTextPace{40};

    PacedText(WindowView &view, ControlId box, Clock clock) : view_(view), box_(box), clock_(std::move(clock)) {}

    void Show(const std::string &text);
    // Writes the text held back, if any.
    void Flush();

private:
    void write(const std::string &text);

    WindowView &view_;
    ControlId box_;
    Clock clock_;
    std::chrono::steady_clock::time_point written_{};
    std::string held_;   // the newest text not written yet, or empty
};

// What "Open with" did: the path opened (empty when none could be), and the
// paths before it that are neither a file nor a folder that can be read.
struct Opened
{
    std::string opened;
    std::vector<std::string> missing;
};

class WindowLogic final : public bmp24to8::ConversionHost
{
public:
    // The event loop is passed at most every kYieldPace during a conversion,
    // and always after a step's last row and after each file.
    static constexpr std::chrono::milliseconds kYieldPace{1};

    explicit WindowLogic(WindowView &view, Clock clock = std::chrono::steady_clock::now, DriveSource drives = platform::Drives);

    // Load: both sides in the folder, the file list with the mask box's text.
    void Start(const std::string &folder);
    // "Open with": of several paths, the first that is a file or a folder
    // opens (a file's folder with the file highlighted); each one before it
    // is reported in the error list.
    Opened OpenWith(const std::vector<std::string> &paths);

    // "Process a single file": the highlighted file of the source list into
    // the destination folder.
    void ProcessSingleFile();
    // "Convert ALL files": every file of the source list, in order.
    void ConvertAllFiles();
    // Abort: the file being read stops at its next row, and no further file starts.
    void Abort() { abortRequested_ = true; }
    // Reload: both folder lists and the file list read again; the highlighted
    // file stays highlighted, a folder that is gone gives way to its nearest
    // ancestor.
    void Reload();

    // The panes: the mask as typed; a drive chosen by its row (its root
    // opens in its folder list, or where it cannot be read nothing changes
    // but the drive list; the drive shown chosen again changes nothing); a
    // folder opened in a folder list (by a drive or a test); a folder list's
    // entry opened; the link pressed or released.
    void MaskChanged(const std::string &mask);
    void DriveChosen(ControlId driveList, int row);
    void OpenFolder(ControlId folderList, const std::string &folder);
    void FolderChosen(ControlId folderList, int row);
    void LinkPressed();
    const FolderPane &folders(ControlId folderList) const { return folderList == Dir1 ? dir1_ : dir2_; }
    const FilePane &files() const { return file1_; }

    // The error list: one entry per failed file, each the line and CR LF CR LF.
    void AppendError(const std::string &line);
    void ClearErrorList();
    // Where the list goes on the screen as it is now.
    ListPlace ErrorListPlace() const { return PlaceErrorList(view_.screen()); }

    // The engine's view of the window: the four-bit box, ticked or greyed,
    // asks for four-bit output; "None." (Option1), the DOS placement
    // (Option2), or else the boot-screen placement (Option3).
    bool fourBitWanted() const override { return view_.isOn(Check1); }
    bmp24to8::PalettePlacement palettePlacement() const override;
    void showProgress(const bmp24to8::Progress &progress) override;
    bool yield() override;
    bool abortRequested() const override { return abortRequested_; }

private:
    // Converts one file; false when the program is ending, when nothing more
    // may happen here.
    bool convert(const std::string &name, const std::string &sourceFolder, const std::string &destinationFolder);
    // The end of a command: the controls unlocked, the keyboard back at the
    // command, the beep.
    void finish(ControlId command);
    void lock(bool locked);
    bool openSource(const std::string &folder);
    bool openFolders(ControlId list, const std::string &folder);
    void showFiles(int highlighted) { view_.showFiles(file1_.names(), highlighted); }
    // The drive list shows the drives, the one that holds the folder chosen.
    void showDriveOf(ControlId driveList, const std::string &folder, std::vector<platform::Drive> drives);

    WindowView &view_;
    Clock clock_;
    PacedText progress_;
    PacedText counter_;
    FolderPane dir1_, dir2_;
    FilePane file1_;
    DriveSource driveSource_;
    // What each drive list shows: the drives as they were read for it, and the row chosen.
    struct DriveRows
    {
        std::vector<platform::Drive> drives;
        int chosen = -1;
    };
    DriveRows driveRows_[2];   // Drive1's and Drive2's
    DriveRows &driveRows(ControlId driveList) { return driveRows_[driveList == Drive1 ? 0 : 1]; }
    bool abortRequested_ = false;
    std::chrono::steady_clock::time_point yielded_{};
    bool yieldDue_ = false;
};

// The texts the commands show.
std::string CounterText(int done, int total);        // "3 of 10 files"
inline constexpr const char *kSelectAFile = "Select a file first";
inline constexpr const char *kNoFiles = "No files in directory. You may change file mask.";

} // namespace windowlogic
