// The system's services: paths, folders and the text of names, as the system
// spells them (bytes on Unix-like systems, UTF-8 on Windows).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Whether anything stands under the path (a dangling link too).
bool Exists(const std::string &path);
// Whether the path names a folder (following links).
bool IsFolder(const std::string &path);

// For the window's lists.
// Whether the path names a regular file (following links).
bool IsRegularFile(const std::string &path);
// Whether it names a folder whose entries can be listed and opened.
bool IsReadableFolder(const std::string &path);
// The names in a folder that are not hidden: the regular files, or the
// subfolders (links followed), unsorted. A name is hidden where it starts
// with a dot, on every system, or where Windows marks it hidden. Empty when
// the folder cannot be read.
enum class EntryKind { Files, Folders };
std::vector<std::string> FolderEntries(const std::string &folder, EntryKind kind);
// The drives a folder may be chosen on: on Windows the drive letters' roots
// ("C:\"), elsewhere the mounted file systems that can hold a user's files
// (the kernel's own, package images and the system's run-time folders left
// out). Each with its label where it has one, in the system's order.
struct Drive
{
    std::string root;
    std::string label;
};
std::vector<Drive> Drives();
// The path made absolute, without "." and ".." parts, with the system's own
// separator, and without a trailing one except at a root.
std::string AbsolutePath(const std::string &path);

// The path made absolute and without "." and ".." parts, and on Windows in one
// letter case as its file systems fold case (all of Unicode, not only ASCII),
// so that two paths to the same file give the same text.
std::string ComparablePath(const std::string &path);
// The file that writing to the path would create or replace, as comparable
// text: an existing link is followed as the writer follows it, and a link to
// a file not written yet leads to that file's name, so two paths that would
// write the same file, now or once the other is written, give the same text.
std::string WrittenPath(const std::string &path);


// ---- Text of names

// The length of the valid UTF-8 sequence at the start of `bytes` (not empty),
// with its code point; 0 when it is not one (overlong forms, surrogates and
// code points beyond U+10FFFF included).
inline int Utf8Sequence(std::string_view bytes, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || bytes.size() < size_t(length))
        return 0;
    codePoint = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[size_t(i)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < smallest[length] || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

#ifdef _WIN32
// A UTF-8 text as Windows' wide calls take it, and back.
std::wstring Wide(const std::string &utf8);
std::string Utf8(const wchar_t *wide);
#endif

} // namespace platform
