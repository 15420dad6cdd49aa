// The main window's controls, once for every window that draws them: each
// control's name, kind, caption, place in twips (1/1440 inch; 15 to a pixel at
// 96 dots per inch), keyboard order, font, tool tip and initial state. The Qt
// and the Win32 window make their controls from this table, and the tests read
// it. A control's number is also its Win32 control identifier.
#pragma once

#include <algorithm>
#include <array>

namespace windowlogic {

enum ControlId : int {
    Check2 = 101, Option3, Option2, Option1, Command4, Check1, Command3, Text3, Command2, Text2,
    Dir2, Drive2, Command1, Text1, File1, Dir1, Drive1, Label1,
};

enum class Kind {
    DriveList,      // a drop-down list of drives
    FolderList,     // a folder's ancestors and subfolders
    FileList,       // the files of a folder that the mask lists
    TextBox,        // one line the user types into
    ReadOnlyBox,    // one line, centred, read-only for the user
    Button,
    CheckBox,
    ToggleButton,   // a check box drawn as a button that stays down while ticked
    OptionButton,   // one of a group of which exactly one is selected
    Label,
};

enum class Font {
    Dialog,   // "MS Sans Serif" 8.25 pt, the window's own
    Small,    // "MS Serif" 6.75 pt
    Bold,     // "MS Sans Serif" 9.75 pt bold
};

// A font as the window asks for it; the systems without these faces get
// look-alikes.
struct FontLook
{
    const char *face;
    int hundredthsOfPoints;
    bool bold;
};
constexpr FontLook FontOf(Font font)
{
    switch (font) {
    case Font::Small: return {"MS Serif", 675, false};
    case Font::Bold: return {"MS Sans Serif", 975, true};
    case Font::Dialog: break;
    }
    return {"MS Sans Serif", 825, false};
}

struct Control
{
    ControlId id;
    const char *name;
    Kind kind;
    const char *caption;   // "&" marks the access key
    int left, top, width, height;
    int tab;               // position in the keyboard order; -1 for none
    Font font;
    const char *toolTip;
    bool on;               // ticked or selected at start
};

// In the order of creation.
inline constexpr std::array<Control, 18> kControls = {{
    {Check2, "Check2", Kind::ToggleButton, "=", 2520, 1080, 255, 615, 17, Font::Dialog, "", false},
    {Option3, "Option3", Kind::OptionButton, "Prepare for using this image as Windows XP boot screen", 120, 5400, 5055, 255, 16,
     Font::Dialog, "", true},
    {Option2, "Option2", Kind::OptionButton, "Ensure that screen edges are dark in 4-bit mode under DOS", 120, 5160, 5055, 255, 15,
     Font::Dialog, "", false},
    {Option1, "Option1", Kind::OptionButton, "None.", 3120, 4920, 2055, 255, 14, Font::Dialog, "", false},
    {Command4, "Command4", Kind::Button, "&Reload", 1920, 2415, 615, 285, 12, Font::Small, "", false},
    {Check1, "Check1", Kind::CheckBox, "&Take advantage of 4-bit BMP format", 2760, 4440, 1575, 375, 11, Font::Small,
     "Achieves even greater deflation of the file if it has 16 or less colors. It will look the same as 24-bit!", true},
    {Command3, "Command3", Kind::Button, "A&bort", 4440, 4440, 735, 375, 10, Font::Dialog, "Stops the current operation.", false},
    {Text3, "Text3", Kind::ReadOnlyBox, "", 2760, 4080, 2415, 285, 9, Font::Bold, "", false},
    {Command2, "Command2", Kind::Button, "Convert &ALL files", 2760, 3480, 2415, 495, 8, Font::Dialog,
     "Converts all the files in the left list.", false},
    {Text2, "Text2", Kind::ReadOnlyBox, "0 %", 3120, 3120, 1695, 285, 7, Font::Bold, "", false},
    {Dir2, "Dir2", Kind::FolderList, "", 2760, 480, 2415, 1890, 6, Font::Dialog, "", false},
    {Drive2, "Drive2", Kind::DriveList, "", 2760, 120, 2415, 315, 5, Font::Dialog, "", false},
    {Command1, "Command1", Kind::Button, "Process a &single file", 2760, 2520, 2415, 495, 4, Font::Dialog,
     "Converts one file, which is highlighted in the left list.", false},
    {Text1, "Text1", Kind::TextBox, "*.bmp", 120, 2400, 1815, 285, 3, Font::Dialog, "", false},
    {File1, "File1", Kind::FileList, "", 120, 2760, 2415, 2040, 2, Font::Dialog, "", false},
    {Dir1, "Dir1", Kind::FolderList, "", 120, 480, 2415, 1890, 1, Font::Dialog, "", false},
    {Drive1, "Drive1", Kind::DriveList, "", 120, 120, 2415, 315, 0, Font::Dialog, "", false},
    {Label1, "Label1", Kind::Label, "Optimization for special purposes", 120, 4920, 2895, 255, 13, Font::Dialog, "", false},
}};

// The controls a run disables and enables again, in that order; the others
// (Abort, Reload, the link and the placement) stay usable while it runs.
inline constexpr std::array<ControlId, 9> kLocked = {Drive1, Drive2, Dir1, Dir2, Text1, File1, Command1, Command2, Check1};

// What a run shows and what stops it: the error list never covers these.
inline constexpr std::array<ControlId, 6> kGuarded = {Text2, Text3, Command1, Command2, Command3, Command4};

// The windows' client areas, in twips.
inline constexpr int kMainWidth = 5280, kMainHeight = 5715;
inline constexpr int kListWidth = 4680, kListHeight = 3270;
// The error list's text box inside it.
inline constexpr int kListTextLeft = 120, kListTextTop = 120, kListTextWidth = 4455, kListTextHeight = 3015;

inline constexpr const char *kListTitle = "Error list";

// The controls in the keyboard's order.
inline std::array<Control, kControls.size()> ByTab()
{
    std::array<Control, kControls.size()> ordered = kControls;
    std::sort(ordered.begin(), ordered.end(), [](const Control &a, const Control &b) { return a.tab < b.tab; });
    return ordered;
}

// The table's row of a control.
constexpr const Control &ControlOf(ControlId id)
{
    for (const Control &control : kControls)
        if (control.id == id)
            return control;
    return kControls[0];   // never: every identifier has its row
}

} // namespace windowlogic
