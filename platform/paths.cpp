/*
 * Answers questions about paths on each system: whether and what stands at a path, which entries a
 * folder lists, which drives exist, and the normalised text of a path. On Windows each UTF-8
 * string becomes a std::filesystem::path through Native and comes back through Utf8; on Unix-like
 * systems the bytes pass through as they are. ComparablePath only makes a path absolute and
 * normalises it (on Windows also folding case), while the Unix WrittenPath follows links by hand.
 * The Unix Drives reads the mount table, drops system mounts, and names each one through labelOf
 * and LabelFromLinkName.
 */
#include "bmp24to8/platform.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef _WIN32
#include "devicelabel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mntent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// Going through u8string makes std::filesystem decode the bytes as UTF-8, not as the ANSI code
// page.
std::filesystem::path Native(const std::string &path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

bool Exists(const std::string &path)
{
    return GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_directory(Native(path), error);
}

std::string ComparablePath(const std::string &path)
{
    std::error_code error;
    // An error leaves an empty path, which passes through the fold below unchanged.
    const std::wstring text = std::filesystem::absolute(Native(path), error).lexically_normal().wstring();
    // Upper case as the file system compares names: ordinal, Unicode-wide.
    std::wstring folded(text.size(), L'\0');
    // The output buffer is the text's length. When the mapping fails (it returns 0) the text is
    // kept unfolded; for example "c:\Pics\a.bmp" becomes "C:\PICS\A.BMP".
    if (!text.empty()
        && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), int(text.size()), folded.data(),
                         int(folded.size()), nullptr, nullptr, 0) == 0)
        folded = text;
    return Utf8(std::filesystem::path(folded));
}

std::string WrittenPath(const std::string &path)
{
    // Links are not followed here: the written path is the comparable one.
    return ComparablePath(path);
}

bool IsRegularFile(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(Native(path), error);
}

bool IsReadableFolder(const std::string &path)
{
    std::error_code error;
    const std::filesystem::directory_iterator entries(Native(path), error);
    return !error;
}

std::vector<std::string> FolderEntries(const std::string &folder, EntryKind kind)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const std::wstring pattern = (Native(folder) / L"*").wstring();
    // The pattern "folder\*" matches every entry, "." and ".." included; FindExInfoBasic leaves
    // out the short names.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // "." and ".." start with a dot, so they drop out with the hidden names.
        const bool hidden = found.cFileName[0] == L'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Anything not marked as a folder counts as a file.
        if (!hidden && isFolder == (kind == EntryKind::Folders))
            names.push_back(Utf8(std::filesystem::path(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<Drive> Drives()
{
    std::vector<Drive> drives;
    wchar_t roots[512] = {};
    GetLogicalDriveStringsW(511, roots);
    for (const wchar_t *root = roots; *root; root += wcslen(root) + 1) {
        // A removable drive without a medium would keep the system asking for one.
        wchar_t label[MAX_PATH + 1] = {};
        // A drive whose volume information cannot be read keeps an empty label.
        if (GetDriveTypeW(root) == DRIVE_REMOVABLE || !GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0))
            label[0] = L'\0';
        drives.push_back({Utf8(std::filesystem::path(root)), Utf8(std::filesystem::path(label))});
    }
    return drives;
}

std::string AbsolutePath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(Native(path), error).lexically_normal();
    absolute.make_preferred();
    // A trailing separator leaves an empty file name: "C:\pics\" becomes "C:\pics", while "C:\"
    // has no relative part and stays.
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return Utf8(absolute);
}

#else

bool Exists(const std::string &path)
{
    struct stat status;
    // lstat does not follow a link, so a dangling link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsReadableFolder(const std::string &path)
{
    // Listing needs read permission and opening entries needs search permission.
    return IsFolder(path) && access(path.c_str(), R_OK | X_OK) == 0;
}

std::vector<std::string> FolderEntries(const std::string &folder, EntryKind kind)
{
    std::vector<std::string> names;
    // The folder is opened once, and fstatat works relative to that descriptor, so each entry is
    // checked in the folder that was listed. fdopendir takes over the descriptor and closedir
    // closes it; only when fdopendir fails is it closed by hand.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return names;
    DIR *entries = fdopendir(folderFd);
    if (!entries) {
        ::close(folderFd);
        return names;
    }
    while (const dirent *entry = readdir(entries)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status;
        // Flags 0 follow links: a link to a file lists as a file, and a dangling one is skipped.
        if (fstatat(folderFd, entry->d_name, &status, 0) != 0)
            continue;   // a dangling link, or gone already
        if (kind == EntryKind::Files ? S_ISREG(status.st_mode) : S_ISDIR(status.st_mode))
            names.emplace_back(entry->d_name);
    }
    closedir(entries);
    return names;
}

std::string ComparablePath(const std::string &path)
{
    std::error_code error;
    // Nothing is resolved on disk; lexically_normal only removes "." and ".." parts.
    return std::filesystem::absolute(path, error).lexically_normal().string();
}

namespace {

// File systems that hold no user files: the kernel's interfaces, package
// images and the like, and the folders the system keeps them in.
bool isSystemMount(const std::string &type, const std::string &root)
{
    static const char *const kTypes[] = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs", "efivarfs",
        "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs", "securityfs", "selinuxfs",
        "squashfs", "sysfs", "tracefs"};
    for (const char *system : kTypes)
        if (type == system)
            return true;
    // Matching folder + "/" keeps "/devices" from counting as "/dev". "/run/media/" is exempt, so
    // "/run/media/u/stick" stays while "/run/user/1000" goes.
    for (const std::string folder : {"/proc", "/sys", "/dev", "/run"}) {
        if ((root == folder || root.rfind(folder + "/", 0) == 0) && root.rfind("/run/media/", 0) != 0)
            return true;
    }
    return false;
}

// The label of a device, as the system's list of labelled devices names it.
std::string labelOf(const std::string &device)
{
    std::error_code error;
    // Resolves links in the device's name; a source that is not a path gives no label.
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    if (error)
        return {};
    for (const auto &entry : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
        std::error_code same;
        // The by-label link is matched by comparing its target with the device; an error counts as
        // no match.
        if (std::filesystem::equivalent(entry.path(), real, same)) {
            return LabelFromLinkName(entry.path().filename().string());
        }
    }
    return {};
}

} // namespace

std::string LabelFromLinkName(const std::string &name)
{
    std::string label;
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < name.size(); ++i) {
        // Both hex digits must be present (i + 3 < size). For "My\x20Disk" this gives "My Disk": i
        // += 3 plus the loop's step passes all four characters. A backslash without two hex digits
        // after it is copied as it is.
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() && hex(name[i + 2]) && hex(name[i + 3])) {
            label += char(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            label += name[i];
        }
    }
    return label;
}

std::vector<Drive> Drives()
{
    std::vector<Drive> drives;
    FILE *mounts = setmntent("/proc/self/mounts", "r");
    // Without a mount table, only the root is offered.
    if (!mounts)
        return {{"/", {}}};
    while (const mntent *mount = getmntent(mounts)) {
        const std::string root = mount->mnt_dir;
        // Files bind-mounted into a container show up as mounts too.
        if (isSystemMount(mount->mnt_type, root) || !IsFolder(root))
            continue;
        // A mount point mounted more than once is listed once, with its first label.
        if (std::none_of(drives.begin(), drives.end(), [&](const Drive &drive) { return drive.root == root; }))
            drives.push_back({root, labelOf(mount->mnt_fsname)});
    }
    endmntent(mounts);
    // Sorted by the roots' bytes, so "/" comes first.
    std::sort(drives.begin(), drives.end(), [](const Drive &a, const Drive &b) { return a.root < b.root; });
    return drives;
}

std::string AbsolutePath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute.string();
}

std::string WrittenPath(const std::string &path)
{
    std::filesystem::path given(path);
    // A link that leads to nothing yet leads to the file another FILE of the
    // run may write first, after which the writer follows it there.
    for (int links = 0; links < 40; ++links) {
        // realpath succeeds only when every part exists; its malloc'd result is freed here.
        if (char *resolved = realpath(given.c_str(), nullptr)) {
            std::string written = resolved;
            std::free(resolved);
            return written;
        }
        std::error_code error;
        // When the path is missing, it is read as a link. A path that is not a link ends the
        // search, and a relative target is taken from the link's folder. For example, out.bmp ->
        // pics/new.bmp, with no file there yet, gives dir/pics/new.bmp. The count of 40 stops a
        // cycle of links.
        const std::filesystem::path target = std::filesystem::read_symlink(given, error);
        if (error)
            break;
        given = target.is_absolute() ? target : given.parent_path() / target;
    }
    // Nothing there yet: the folder resolved, the name as given.
    if (char *folder = realpath(given.has_parent_path() ? given.parent_path().c_str() : ".", nullptr)) {
        const std::string written = (std::filesystem::path(folder) / given.filename()).string();
        std::free(folder);
        return written;
    }
    return ComparablePath(path);
}

#endif

} // namespace platform
