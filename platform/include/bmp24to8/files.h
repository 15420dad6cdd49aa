// The system's services: reading a file, and replacing one atomically.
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

// A regular file opened for reading, unbuffered; closed when it is destroyed.
class InputFile
{
public:
    // Anything but a regular file (a folder, a pipe, a device) gives nullptr
    // without waiting for it, as does a file that cannot be opened; errno then
    // says why (EISDIR for a folder, 0 for another kind of file). A failed
    // call below leaves the system's reason in errno too.
    static std::unique_ptr<InputFile> Open(const std::string &path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The bytes the file holds now, or -1 when that cannot be told.
    std::int64_t size();
    // Up to `count` bytes at the present position; how many, 0 at the end, -1
    // when reading failed.
    std::int64_t read(char *to, std::int64_t count);
    bool seek(std::int64_t offset);
    std::int64_t position();

private:
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;   // a descriptor, or on Windows a FILE *
};

// Hands out the bytes to write, part after part; an empty part after the last.
using NextBytes = std::function<std::string_view()>;

// Writes the parts, one after the other, as the file at `path`, and returns no
// error when every byte is on disk under that name, else the reason it is not.
// The path is as the system spells it: bytes on Unix-like systems, UTF-8 on
// Windows.
//
// The bytes go to a hidden temporary file in the same folder whose name is
// short whatever the destination's length; it is synced, closed and renamed
// over the destination, and then the folder is synced. On Unix-like systems
// every step works relative to the folder, opened once, so that a path near
// the system's length limit is written and the folder cannot be swapped
// between the steps. Any failure on the way removes the temporary file and
// leaves an existing destination exactly as it was (a failed folder sync, the
// last step, leaves the complete new file behind).
//
// An existing destination is only replaced when it is a regular file, or a
// link to one (the file the link points to is replaced, the link stays). Device
// nodes, pipes, sockets, folders, dangling links and files that nobody may
// write are refused untouched. A replaced file keeps what it carried besides
// its bytes: its owner, group and mode bits where the process may set them,
// its access list and its other extended attributes (on Windows, its
// attributes, creation time and security descriptor). An access list or an
// attribute that cannot be kept fails the write, so that replacing a file never
// changes who may read it. The new file is a new file: other hard links to the
// old one keep the old content.
//
// `size`, when the caller knows how many bytes the parts come to, is taken on
// the disk before anything is written (on Linux): a disk without room for them
// fails the write at once.
std::error_code ReplaceFile(const std::string &path, const NextBytes &nextPart, std::int64_t size = -1);
std::error_code ReplaceFile(const std::string &path, std::initializer_list<std::string_view> parts);

// ReplaceFile in two halves, for a caller that lets the slow half, making the
// bytes durable, go on while it turns to other work: Begin writes the parts to
// the hidden temporary (or gives the reason it could not, leaving nothing
// behind), finish syncs it, puts it in the destination's place and syncs the
// folder. A replacement dropped unfinished removes its temporary. Either half
// may run on any thread.
class Replacement
{
public:
    static std::unique_ptr<Replacement> Begin(const std::string &path, const NextBytes &nextPart, std::error_code &error,
                                              std::int64_t size = -1);
    std::error_code finish();
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

private:
    struct State;
    explicit Replacement(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The reason an existing destination is refused when it is not a regular file.
std::error_code NotRegularFile();

} // namespace platform
