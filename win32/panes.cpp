/*
 * Lists each logical drive in the combo box as its lower-case letter plus any volume label,
 * keeping roots_ in the same order as the shown items so a selection index maps straight back to a
 * drive root.
 */
#include "panes.h"

namespace win32 {

void SetItems(HWND box, UINT reset, UINT add, const std::vector<std::wstring> &items)
{
    // Redraw stays off while the items change, so the box repaints once at the end.
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, reset, 0, 0);
    for (const std::wstring &item : items)
        SendMessageW(box, add, 0, LPARAM(item.c_str()));
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
}

void DriveList::Fill(const std::string &path)
{
    wchar_t buffer[512] = {};
    GetLogicalDriveStringsW(511, buffer);
    roots_.clear();
    std::vector<std::wstring> shown;
    int selected = -1;
    // The buffer holds null-terminated roots one after another, ending with an empty one.
    for (const wchar_t *root = buffer; *root; root += wcslen(root) + 1) {
        wchar_t label[MAX_PATH + 1] = {};
        std::wstring text = std::wstring(1, wchar_t(towlower(root[0]))) + L":";
        // Removable drives show only their letter; others add the label when it is not empty.
        if (GetDriveTypeW(root) != DRIVE_REMOVABLE && GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0)
            && label[0])
            text += std::wstring(L" [") + label + L"]";
        if (!path.empty() && towupper(Wide(path)[0]) == towupper(root[0]))
            selected = int(roots_.size());
        roots_.push_back(Utf8(root));
        shown.push_back(text);
    }
    SetItems(box_, CB_RESETCONTENT, CB_ADDSTRING, shown);
    // If no drive matches `path`, selected stays -1 and the box is left with no selection.
    SendMessageW(box_, CB_SETCURSEL, WPARAM(selected), 0);
}

std::string DriveList::Selected() const
{
    const auto index = SendMessageW(box_, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, which yields an empty string.
    return index >= 0 && size_t(index) < roots_.size() ? roots_[size_t(index)] : std::string();
}

} // namespace win32
