/*
 * Fills the folder list and the file list from the file system through the platform layer, and
 * supplies the path helpers the window uses. FolderPane::Open climbs from the folder with
 * ParentFolder until a root returns itself, then lists that chain root first, followed by the
 * sorted subfolders. FilePane::Open keeps the files its pattern admits, sorted with NameBefore.
 * Both Reloads call Open again on the stored path; FolderPane first climbs to a readable ancestor.
 */
#include "panes.h"

#include "names.h"

#include "bmp24to8/platform.h"

#include <algorithm>
#include <cctype>

namespace windowlogic {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
// "C:\": the separator belongs to the root.
bool isRoot(const std::string &path)
{
    return path.size() == 3 && path[1] == ':' && path[2] == kSeparator;
}
#else
constexpr char kSeparator = '/';
bool isRoot(const std::string &path)
{
    return path == "/";
}
#endif

std::string joined(const std::string &folder, const std::string &name)
{
    // A root already ends in the separator, so it is not doubled: "/" and "a" give "/a", "/home"
    // and "a" give "/home/a".
    return isRoot(folder) ? folder + name : folder + kSeparator + name;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

} // namespace

std::string ParentFolder(const std::string &folder)
{
    const size_t last = folder.find_last_of(kSeparator);
    if (isRoot(folder) || last == std::string::npos)
        return folder;
    // For "/home" this is empty and becomes "/"; for "C:\x" it is "C:", which becomes the root
    // "C:\".
    const std::string above = folder.substr(0, last);
    return isRoot(above + kSeparator) || above.empty() ? above + kSeparator : above;
}

std::string BaseName(const std::string &path)
{
    // With no separator, npos + 1 wraps to 0 and the whole path is returned.
    return path.substr(path.find_last_of(kSeparator) + 1);
}

std::string FolderPath(const std::string &path)
{
    return !path.empty() && path.back() == kSeparator ? path : path + kSeparator;
}

std::string DriveText(const platform::Drive &drive)
{
#ifdef _WIN32
    // A drive with an empty root is shown as "?:".
    const char letter = drive.root.empty() ? '?' : char(std::tolower(static_cast<unsigned char>(drive.root[0])));
    const std::string shown = std::string(1, letter) + ":";
#else
    const std::string &shown = drive.root;
#endif
    return drive.label.empty() ? shown : shown + " [" + drive.label + "]";
}

int DriveOf(const std::vector<platform::Drive> &drives, const std::string &folder)
{
    int best = -1;
    for (size_t i = 0; i < drives.size(); ++i) {
        const std::string &root = drives[i].root;
#ifdef _WIN32
        // Drive letters in either case.
        const bool under = !root.empty() && !folder.empty() && std::toupper(static_cast<unsigned char>(root[0]))
            == std::toupper(static_cast<unsigned char>(folder[0])) && folder.compare(1, root.size() - 1, root, 1) == 0;
#else
        // The root must end at a separator boundary, so "/media/usb" does not hold "/media/usb2".
        const bool under = folder.compare(0, root.size(), root) == 0
            && (root.back() == kSeparator || folder.size() == root.size() || folder[root.size()] == kSeparator);
#endif
        // The longest root wins, so "/media/usb/x" goes to "/media/usb" rather than "/"; on a tie
        // the earlier row is kept.
        if (under && (best < 0 || root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    }
    return best;
}

bool FolderPane::Open(const std::string &given)
{
    const std::string folder = platform::AbsolutePath(given);
    if (!platform::IsReadableFolder(folder))
        return false;
    std::vector<std::string> chain = {folder};   // root first
    // Stops once ParentFolder returns the chain's front unchanged, that is, at a root.
    for (std::string above = ParentFolder(folder); above != chain.front(); above = ParentFolder(above))
        chain.insert(chain.begin(), above);
    entries_.clear();
    for (size_t level = 0; level < chain.size(); ++level)
        entries_.push_back({chain[level], level == 0 ? chain[level] : BaseName(chain[level]), int(level)});
    for (const std::string &name : sorted(platform::FolderEntries(folder, platform::EntryKind::Folders)))
        entries_.push_back({joined(folder, name), name, int(chain.size())});
    // This is the current folder's own row, the last of the ancestor entries.
    current_ = int(chain.size()) - 1;
    path_ = folder;
    return true;
}

bool FolderPane::Reload()
{
    std::string folder = path_;
    while (!platform::IsReadableFolder(folder) && ParentFolder(folder) != folder)
        folder = ParentFolder(folder);
    return Open(folder);
}

bool FilePane::Open(const std::string &given)
{
    const std::string folder = platform::AbsolutePath(given);
    // On failure folder_ is left unchanged, so Reload before any successful Open fails and the
    // list stays empty.
    if (given.empty() || !platform::IsReadableFolder(folder))
        return false;
    std::vector<std::string> names;
    for (std::string &name : platform::FolderEntries(folder, platform::EntryKind::Files)) {
        if (MatchesPattern(name, pattern_))
            names.push_back(std::move(name));
    }
    names_ = sorted(std::move(names));
    folder_ = folder;
    return true;
}

void FilePane::SetPattern(const std::string &pattern)
{
    pattern_ = pattern;
    // Before any Open, folder_ is empty and the Reload fails, so only the pattern is stored until
    // a folder opens.
    Reload();
}

int FilePane::Find(const std::string &name) const
{
    // The comparison is exact, byte for byte, with no case folding.
    const auto at = std::find(names_.begin(), names_.end(), name);
    return at == names_.end() ? -1 : int(at - names_.begin());
}

} // namespace windowlogic
