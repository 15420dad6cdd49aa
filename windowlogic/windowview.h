// What the window logic needs from a window: read its controls, set its texts,
// lock and unlock it, show messages and the error list, beep, and let the
// window's events in. A Qt window and a Win32 window each implement it; the
// tests use a fake. Names and paths are as the system spells them (bytes on
// Unix-like systems, UTF-8 on Windows); texts are UTF-8.
#pragma once

#include "bmp24to8/engine.h"

#include <string>

namespace windowlogic {

// The two read-only boxes: the progress of the file being converted ("38 %")
// and the current file or the batch's counter ("3 of 10 files").
enum class Box { Progress, Current };
// The two conversion commands, to which the keyboard returns after a run.
enum class Command { SingleFile, AllFiles };
// The lists that show a folder: the source and destination folder lists, and
// the source file list.
enum class Pane { SourceFolders, DestinationFolders, SourceFiles };

class WindowView
{
public:
    virtual ~WindowView() = default;

    // The options as the controls show them now: the four-bit box ticked or
    // greyed, and the placement option selected.
    virtual bool fourBitWanted() const = 0;
    virtual bmp24to8::PalettePlacement palettePlacement() const = 0;

    // The source and destination folders' paths, and the source file list:
    // how many names, the highlighted one's position (-1 when none is), and
    // the bare name at a position (empty outside the list).
    virtual std::string sourceFolder() const = 0;
    virtual std::string destinationFolder() const = 0;
    virtual int listCount() const = 0;
    virtual int listIndex() const = 0;
    virtual std::string listName(int index) const = 0;

    // Whether the "=" link between the two folder lists is pressed.
    virtual bool linked() const = 0;
    // Shows a folder in a list; one that cannot be read changes nothing and says nothing.
    virtual void openFolder(Pane pane, const std::string &path) = 0;

    virtual void setText(Box box, const std::string &text) = 0;
    // Enables or disables the controls a run locks: both drive and folder
    // lists, the mask, the file list, the two commands and the four-bit box.
    virtual void setControlsEnabled(bool enabled) = 0;
    // Gives the keyboard back to a command, with its focus frame drawn.
    virtual void focusCommand(Command command) = 0;
    // A modal message box with an OK button only, no icon and the program's title.
    virtual void showMessage(const std::string &text) = 0;
    virtual void beep() = 0;

    // The error list window: an entry added at its end (the window shown, in
    // front, without taking the keyboard), or every entry cleared (the window
    // neither shown nor hidden).
    virtual void errorAdded(const std::string &line) = 0;
    virtual void errorsCleared() = 0;

    // One pass of the window's event loop, in which Abort, repaints and the
    // fade go on. False when the program is ending.
    virtual bool yield() = 0;
};

} // namespace windowlogic
