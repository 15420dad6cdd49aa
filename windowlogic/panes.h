// What the folder lists and the file list hold, whatever draws them. Paths
// are as the system spells them (bytes on Unix-like systems, UTF-8 on
// Windows), absolute, without a trailing separator except at a root.
#pragma once

#include "bmp24to8/platform.h"

#include <string>
#include <vector>

namespace windowlogic {

// One entry of a folder list: the folder it opens, its name as the list
// shows it (a root by its whole path), and its depth below the root.
struct FolderEntry
{
    std::string path;
    std::string name;
    int level = 0;
    bool operator==(const FolderEntry &) const = default;
};

// A folder list: the current folder's ancestors from the root down, the
// current folder last of them, then its subfolders in the list's order.
class FolderPane
{
public:
    // Makes the folder current; one that cannot be read changes nothing and
    // gives false.
    bool Open(const std::string &folder);
    // Reads the current folder again; where it is gone, its nearest ancestor
    // that can be read becomes current.
    bool Reload();

    const std::string &path() const { return path_; }
    const std::vector<FolderEntry> &entries() const { return entries_; }
    // The current folder's row.
    int current() const { return current_; }

private:
    std::string path_;
    std::vector<FolderEntry> entries_;
    int current_ = -1;
};

// The file list: the plain files of one folder that the pattern lists, in the
// list's order.
class FilePane
{
public:
    // Lists the folder; one that cannot be read keeps the list as it is.
    bool Open(const std::string &folder);
    void SetPattern(const std::string &pattern);
    bool Reload() { return Open(folder_); }

    const std::string &folder() const { return folder_; }
    const std::vector<std::string> &names() const { return names_; }
    // The row of a name, or -1.
    int Find(const std::string &name) const;

private:
    std::string folder_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
};

// A folder path ending in exactly one separator; a root already has it.
std::string FolderPath(const std::string &path);

// A drive as its list shows it: "c: [System]" on Windows, "/media/usb [USB]" elsewhere.
std::string DriveText(const platform::Drive &drive);
// The row of the drive that holds the folder: the longest root it lies under; -1 for none.
int DriveOf(const std::vector<platform::Drive> &drives, const std::string &folder);

// The folder above, from the path alone; a root is its own parent.
std::string ParentFolder(const std::string &folder);
// The last part of a path.
std::string BaseName(const std::string &path);

} // namespace windowlogic
