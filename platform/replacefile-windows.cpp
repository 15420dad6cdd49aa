// Replacing a file atomically on Windows: a hidden temporary file beside the
// destination, flushed, then ReplaceFileW over an existing file (which keeps
// its attributes, creation time and access list) or MoveFileExW where none is.
#include "bmp24to8/platform.h"

#include "filecalls.h"
#include "replacefile.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace platform {

namespace {

std::wstring FullPath(const wchar_t *path)
{
    const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size > 0 ? GetFullPathNameW(path, size, full.data(), nullptr) : 0;
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

} // namespace

FileCalls &fileCalls()
{
    static FileCalls calls = systemFileCalls();
    return calls;
}

const FileCalls &systemFileCalls()
{
    static const FileCalls calls = {
        [](const wchar_t *path) {
            // Hidden while it is written; deletable while open, so that the
            // console's handler can remove it on a second Ctrl+C.
            return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        },
        [](HANDLE file, const void *bytes, DWORD count, DWORD *written) { return WriteFile(file, bytes, count, written, nullptr); },
        [](HANDLE file, FILE_BASIC_INFO *info) { return SetFileInformationByHandle(file, FileBasicInfo, info, sizeof *info); },
        FlushFileBuffers,
        CloseHandle,
        [](const wchar_t *from, const wchar_t *to) { return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH); },
        [](const wchar_t *replaced, const wchar_t *replacement) {
            // Full paths: some implementations take a bare name's folder to be none.
            const std::wstring to = FullPath(replaced);
            const std::wstring from = FullPath(replacement);
            return ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr);
        },
        DeleteFileW,
    };
    return calls;
}

namespace {

std::error_code LastError()
{
    const DWORD error = GetLastError();
    return {int(error != 0 ? error : ERROR_WRITE_FAULT), std::system_category()};
}

// Whether the last part of the path is one of the names Windows keeps for
// devices, whatever its extension: writing "NUL.bmp" would write to no file.
bool IsDeviceName(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"/\\:");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    for (wchar_t &c : name)
        c = wchar_t(std::towupper(c));
    static const wchar_t *const reserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::any_of(std::begin(reserved), std::end(reserved), [&](const wchar_t *device) { return name == device; }))
        return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) && name[3] >= L'0' && name[3] <= L'9';
}

std::error_code WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!fileCalls().writeFile(file, bytes.data(), chunk, &written) || written == 0)
            return LastError();
        bytes.remove_prefix(written);
    }
    return {};
}

// The attributes the new file takes: the old file's, with its creation time,
// or, for a file that did not exist, none but the ordinary one (the
// temporary's hidden attribute goes).
FILE_BASIC_INFO BasicInfoFor(const WIN32_FILE_ATTRIBUTE_DATA *old)
{
    FILE_BASIC_INFO info = {};
    constexpr DWORD kSettable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    info.FileAttributes = old ? old->dwFileAttributes & kSettable : 0;
    if (info.FileAttributes == 0)
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (old) {
        info.CreationTime.LowPart = old->ftCreationTime.dwLowDateTime;
        info.CreationTime.HighPart = LONG(old->ftCreationTime.dwHighDateTime);
    }
    return info;
}

} // namespace

struct Replacement::State
{
    std::wstring path;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool exists = false;
    WIN32_FILE_ATTRIBUTE_DATA old = {};
    int place = -1;
};

std::unique_ptr<Replacement> Replacement::Begin(const std::string &utf8Path, const NextBytes &nextPart, std::error_code &error,
                                                std::int64_t)
{
    auto state = std::make_unique<State>();
    state->path = Wide(utf8Path);
    const std::wstring &path = state->path;
    error = {};
    if (path.empty() || path.starts_with(L"\\\\.\\") || IsDeviceName(path)) {
        error = NotRegularFile();
        return nullptr;
    }
    // Folders and files that nobody may write are left alone.
    WIN32_FILE_ATTRIBUTE_DATA &old = state->old;
    state->exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &old) != 0;
    if (state->exists && (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        error = std::make_error_code(std::errc::is_a_directory);
    else if (state->exists && (old.dwFileAttributes & FILE_ATTRIBUTE_DEVICE))
        error = NotRegularFile();
    else if (state->exists && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        error = {ERROR_ACCESS_DENIED, std::system_category()};
    if (error)
        return nullptr;
    const size_t slash = utf8Path.find_last_of("/\\:");
    const std::string folder = slash == std::string::npos ? std::string() : utf8Path.substr(0, slash + 1);

    WithSignalsHeld([&]() {
        for (int attempt = 0; attempt < 100 && state->file == INVALID_HANDLE_VALUE; ++attempt) {
            state->temporary = Wide(folder + TemporaryName());
            state->file = fileCalls().createFile(state->temporary.c_str());
            if (state->file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (state->file == INVALID_HANDLE_VALUE)
            error = LastError();
        else
            state->place = RemoveOnSignal(state->temporary);
    });
    if (state->file == INVALID_HANDLE_VALUE)
        return nullptr;
    std::unique_ptr<Replacement> replacement(new Replacement(std::move(state)));
    for (std::string_view part = nextPart(); !error && !part.empty(); part = nextPart())
        error = WriteAll(replacement->state_->file, part);
    return error ? nullptr : std::move(replacement);
}

std::error_code Replacement::finish()
{
    State &state = *state_;
    std::error_code error;
    FILE_BASIC_INFO info = BasicInfoFor(state.exists ? &state.old : nullptr);
    if (!fileCalls().setBasicInfo(state.file, &info))
        error = LastError();
    if (!error && !fileCalls().flushFileBuffers(state.file))
        error = LastError();
    if (!fileCalls().closeHandle(state.file) && !error)
        error = LastError();
    state.file = INVALID_HANDLE_VALUE;
    WithSignalsHeld([&]() {
        // An existing file is replaced as the system replaces files, which
        // keeps its security descriptor as well; a move only creates.
        if (!error && !(state.exists ? fileCalls().replaceFile(state.path.c_str(), state.temporary.c_str())
                                     : fileCalls().moveFile(state.temporary.c_str(), state.path.c_str())))
            error = LastError();
        if (error)
            fileCalls().deleteFile(state.temporary.c_str());
        ForgetOnSignal(state.place);
        state.place = -1;
    });
    state_.reset();
    return error;
}

Replacement::~Replacement()
{
    if (!state_)
        return;
    if (state_->file != INVALID_HANDLE_VALUE)
        fileCalls().closeHandle(state_->file);
    WithSignalsHeld([&]() {
        fileCalls().deleteFile(state_->temporary.c_str());
        ForgetOnSignal(state_->place);
    });
}

Replacement::Replacement(std::unique_ptr<State> state) : state_(std::move(state)) {}

} // namespace platform
