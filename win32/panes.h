// The drive, folder and file lists of the Win32 window, on the system's own
// combo and list boxes. Paths are UTF-8, as the file layer takes them.
#pragma once

#include "bmp24to8/platform.h"

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

using platform::Wide;
inline std::string Utf8(const std::wstring &wide) { return platform::Utf8(wide.c_str()); }

// A drop-down list of the system's drives, each with its label: "c: [System]".
class DriveList
{
public:
    void Attach(HWND box) { box_ = box; }
    // Lists the drives again and selects the one that holds `path`.
    void Fill(const std::string &path);
    // The selected drive's root ("C:\"), or empty.
    std::string Selected() const;

private:
    HWND box_ = nullptr;
    std::vector<std::string> roots_;
};

// The current folder's ancestors from the root down, then its subfolders,
// indented like a tree. Opening an entry makes it the current folder.
class FolderList
{
public:
    void Attach(HWND box) { box_ = box; }
    // Makes the folder current; one that cannot be read changes nothing.
    bool SetPath(const std::string &path);
    void Refresh() { SetPath(path_); }
    const std::string &Path() const { return path_; }
    // The folder of the highlighted entry, or empty.
    std::string Highlighted() const;

private:
    HWND box_ = nullptr;
    std::string path_;
    std::vector<std::string> paths_;   // each entry's folder
};

// The plain files of one folder whose names the pattern lists, in the list's order.
class FileList
{
public:
    void Attach(HWND box) { box_ = box; }
    bool SetPath(const std::string &folder);
    void SetPattern(const std::string &pattern);
    // Reads the folder again, keeping the highlighted name where it still exists.
    void Refresh();
    bool Highlight(const std::string &name);
    int Index() const;
    int Count() const { return int(names_.size()); }
    std::string Name(int index) const;
    const std::string &Path() const { return path_; }

private:
    bool fill(const std::string &folder, const std::string &keep);

    HWND box_ = nullptr;
    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
};

} // namespace win32
