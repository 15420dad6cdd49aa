// What the window logic needs from a window: its controls' states, its texts,
// its lists, the error list window, messages, the beep and the window's
// events. A Qt window and a Win32 window each implement it; the tests use a
// fake. Controls are named by the control table's identifiers. Names and
// paths are as the system spells them (bytes on Unix-like systems, UTF-8 on
// Windows); texts are UTF-8.
#pragma once

#include "controls.h"
#include "panes.h"
#include "placement.h"

#include <string>
#include <vector>

namespace windowlogic {

// The error list window as the user has left it.
enum class ListState { Absent, Hidden, Shown, Minimised };

class WindowView
{
public:
    virtual ~WindowView() = default;

    // Whether a check box, the link or an option button is ticked or selected
    // (a greyed check box counts as ticked).
    virtual bool isOn(ControlId control) const = 0;
    virtual void setText(ControlId box, const std::string &text) = 0;
    virtual void setEnabled(ControlId control, bool enabled) = 0;
    // Gives the keyboard to a control, with its focus frame drawn.
    virtual void focus(ControlId control) = 0;

    // A folder list's entries, the current folder's row highlighted.
    virtual void showFolders(ControlId list, const std::vector<FolderEntry> &entries, int current) = 0;
    // The file list's names, with the one at `highlighted` highlighted (none at -1).
    virtual void showFiles(const std::vector<std::string> &names, int highlighted) = 0;
    // The file list's highlighted row, or -1 when none is.
    virtual int highlightedFile() const = 0;
    // A drive list's entries, the one at `chosen` chosen (none at -1).
    virtual void showDrives(ControlId list, const std::vector<std::string> &drives, int chosen) = 0;

    // A modal message box with an OK button only, no icon and the program's title.
    virtual void showMessage(const std::string &text) = 0;
    virtual void beep() = 0;

    // The error list window: its state; the screen around the main window;
    // showing it at a place (made first where it is absent), restoring it
    // where it was, raising it, each without taking the keyboard; its text
    // added to, or emptied (which makes it, hidden, where it is absent).
    virtual ListState errorListState() const = 0;
    virtual ScreenGeometry screen() const = 0;
    virtual void showErrorList(const ListPlace &place) = 0;
    virtual void restoreErrorList() = 0;
    virtual void raiseErrorList() = 0;
    virtual void appendErrorText(const std::string &entry) = 0;
    virtual void clearErrorText() = 0;

    // One pass of the window's event loop, in which Abort, repaints and the
    // fade go on. False when the program is ending.
    virtual bool yield() = 0;
};

} // namespace windowlogic
