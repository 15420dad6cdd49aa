#include "panes.h"

#include "names.h"

#include <algorithm>

namespace win32 {

namespace {

// A folder path without a trailing separator, except at a root ("C:\").
std::wstring trimmed(std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    if (path.size() == 2 && path[1] == L':')
        path += L'\\';
    return path;
}

// The names of the entries of a folder that are folders (or files), without
// "." and "..". False when the folder cannot be read.
bool listFolder(const std::wstring &folder, bool folders, std::vector<std::wstring> &names)
{
    const std::wstring pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::wstring name = found.cFileName;
        if (isFolder == folders && name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

void setItems(HWND box, UINT reset, UINT add, const std::vector<std::wstring> &items)
{
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, reset, 0, 0);
    for (const std::wstring &item : items)
        SendMessageW(box, add, 0, LPARAM(item.c_str()));
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
}

} // namespace

void DriveList::Fill(const std::string &path)
{
    wchar_t buffer[512] = {};
    GetLogicalDriveStringsW(511, buffer);
    roots_.clear();
    std::vector<std::wstring> shown;
    int selected = -1;
    for (const wchar_t *root = buffer; *root; root += wcslen(root) + 1) {
        wchar_t label[MAX_PATH + 1] = {};
        std::wstring text = std::wstring(1, wchar_t(towlower(root[0]))) + L":";
        if (GetDriveTypeW(root) != DRIVE_REMOVABLE && GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0)
            && label[0])
            text += std::wstring(L" [") + label + L"]";
        if (!path.empty() && towupper(Wide(path)[0]) == towupper(root[0]))
            selected = int(roots_.size());
        roots_.push_back(Utf8(root));
        shown.push_back(text);
    }
    setItems(box_, CB_RESETCONTENT, CB_ADDSTRING, shown);
    SendMessageW(box_, CB_SETCURSEL, WPARAM(selected), 0);
}

std::string DriveList::Selected() const
{
    const auto index = SendMessageW(box_, CB_GETCURSEL, 0, 0);
    return index >= 0 && size_t(index) < roots_.size() ? roots_[size_t(index)] : std::string();
}

bool FolderList::SetPath(const std::string &path)
{
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(Wide(path).c_str(), 32768, full, nullptr);
    if (length == 0 || length >= 32768)
        return false;
    const std::wstring folder = trimmed(full);
    std::vector<std::wstring> subfolders;
    if (!listFolder(folder, true, subfolders))
        return false;
    std::sort(subfolders.begin(), subfolders.end(),
              [](const std::wstring &a, const std::wstring &b) { return windowlogic::NameBefore(Utf8(a), Utf8(b)); });
    std::vector<std::wstring> shown;
    paths_.clear();
    // The ancestors: "C:\", then each folder down to the current one.
    std::wstring indent;
    for (size_t at = folder.find(L'\\'); ; at = folder.find(L'\\', at + 1)) {
        const std::wstring ancestor = trimmed(folder.substr(0, at == std::wstring::npos ? folder.size() : at + 1));
        const size_t cut = ancestor.find_last_of(L'\\', ancestor.size() - 2);
        shown.push_back(indent + (paths_.empty() ? ancestor : ancestor.substr(cut + 1)));
        paths_.push_back(Utf8(ancestor));
        indent += L"  ";
        if (at == std::wstring::npos || at + 1 >= folder.size())
            break;
    }
    for (const std::wstring &name : subfolders) {
        shown.push_back(indent + name);
        paths_.push_back(Utf8(trimmed(folder + (folder.back() == L'\\' ? L"" : L"\\") + name)));
    }
    setItems(box_, LB_RESETCONTENT, LB_ADDSTRING, shown);
    path_ = Utf8(folder);
    return true;
}

std::string FolderList::Highlighted() const
{
    const auto index = SendMessageW(box_, LB_GETCURSEL, 0, 0);
    return index >= 0 && size_t(index) < paths_.size() ? paths_[size_t(index)] : std::string();
}

bool FileList::SetPath(const std::string &folder)
{
    return fill(folder, {});
}

void FileList::SetPattern(const std::string &pattern)
{
    pattern_ = pattern;
    fill(path_, {});
}

void FileList::Refresh()
{
    const int index = Index();
    fill(path_, index >= 0 ? Name(index) : std::string());
}

bool FileList::fill(const std::string &folder, const std::string &keep)
{
    std::vector<std::wstring> found;
    if (folder.empty() || !listFolder(Wide(folder), false, found))
        return false;
    std::vector<std::string> names;
    for (const std::wstring &name : found) {
        std::string spelled = Utf8(name);
        if (windowlogic::MatchesPattern(spelled, pattern_))
            names.push_back(std::move(spelled));
    }
    std::sort(names.begin(), names.end(), windowlogic::NameBefore);
    names_ = std::move(names);
    std::vector<std::wstring> shown;
    for (const std::string &name : names_)
        shown.push_back(Wide(name));
    setItems(box_, LB_RESETCONTENT, LB_ADDSTRING, shown);
    path_ = folder;
    if (!keep.empty())
        Highlight(keep);
    return true;
}

bool FileList::Highlight(const std::string &name)
{
    const auto at = std::find(names_.begin(), names_.end(), name);
    if (at == names_.end())
        return false;
    SendMessageW(box_, LB_SETCURSEL, WPARAM(at - names_.begin()), 0);
    return true;
}

int FileList::Index() const
{
    return int(SendMessageW(box_, LB_GETCURSEL, 0, 0));
}

std::string FileList::Name(int index) const
{
    return index >= 0 && index < Count() ? names_[size_t(index)] : std::string();
}

} // namespace win32
