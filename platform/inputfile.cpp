// Reading a regular file, on each system.
#include "bmp24to8/platform.h"
#include "filecalls.h"

#include <cerrno>

#ifdef _WIN32
#include <cstdio>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

std::FILE *File(std::intptr_t handle)
{
    return reinterpret_cast<std::FILE *>(handle);
}

} // namespace

// Decides on the path before opening it: errno is set to EISDIR for a folder, 0 for another
// existing kind, ENOENT when nothing is there.
std::unique_ptr<InputFile> InputFile::Open(const std::string &path)
{
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) {
        errno = std::filesystem::is_directory(name, error) ? EISDIR : std::filesystem::exists(name, error) ? 0 : ENOENT;
        return nullptr;
    }
    std::FILE *file = _wfopen(name.c_str(), L"rb");
    if (!file)
        return nullptr;
    // With no C library buffer, each fread reaches the system with the caller's count.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<std::intptr_t>(file)));
}

InputFile::~InputFile()
{
    std::fclose(File(handle_));
}

std::int64_t InputFile::size()
{
    struct _stat64 status;
    return _fstat64(_fileno(File(handle_)), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

std::int64_t InputFile::read(char *to, std::int64_t count)
{
    const size_t got = std::fread(to, 1, size_t(count), File(handle_));
    // fread gives 0 both at the end and on failure, and ferror tells them apart. A short read that
    // hit an error returns its count, and ferror stays set, so the next read gives -1.
    return got == 0 && std::ferror(File(handle_)) ? -1 : std::int64_t(got);
}

bool InputFile::seek(std::int64_t offset)
{
    return _fseeki64(File(handle_), offset, SEEK_SET) == 0;
}

std::int64_t InputFile::position()
{
    return _ftelli64(File(handle_));
}

#else

std::unique_ptr<InputFile> InputFile::Open(const std::string &path)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = fileCalls().openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    // Why it cannot be read, for the message: the failed call's reason, a
    // folder's, or none for another kind of file.
    struct stat status;
    int error = 0;
    // The order matters: only a regular file gets O_NONBLOCK cleared (F_SETFL 0), so that later
    // reads wait for data as usual.
    if (fileCalls().fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : 0;
    else if (fcntl(fd, F_SETFL, 0) == 0)
        return std::unique_ptr<InputFile>(new InputFile(fd));
    else
        error = errno;
    // The reason is saved before close, because close may change errno.
    fileCalls().close(fd);
    errno = error;
    return nullptr;
}

InputFile::~InputFile()
{
    fileCalls().close(int(handle_));
}

std::int64_t InputFile::size()
{
    struct stat status;
    return fileCalls().fstat(int(handle_), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

std::int64_t InputFile::read(char *to, std::int64_t count)
{
    for (;;) {
        const ssize_t got = fileCalls().read(int(handle_), to, size_t(count));
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool InputFile::seek(std::int64_t offset)
{
    // lseek returns the new offset, so a failure (-1) or any other offset gives false.
    return fileCalls().lseek(int(handle_), off_t(offset), SEEK_SET) == off_t(offset);
}

std::int64_t InputFile::position()
{
    // Seeking by zero from the present position reports that position, or -1.
    return fileCalls().lseek(int(handle_), 0, SEEK_CUR);
}

#endif

} // namespace platform
