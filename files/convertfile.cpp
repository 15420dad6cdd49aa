#include "convertfile.h"

#include "bmp24to8/platform.h"
#include "readahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

namespace files {

using namespace bmp24to8;

namespace {

// A file of the system's as the engine reads its sources. A large picture's
// pixels are read ahead on a thread of their own and lent to the engine.
class FileSource final : public ByteSource
{
public:
    explicit FileSource(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

    std::int64_t size() override { return kept(file_->size()); }
    std::int64_t read(char *to, std::int64_t count) override
    {
        stopReadingAhead();
        return kept(file_->read(to, count));
    }
    bool seek(std::int64_t offset) override
    {
        stopReadingAhead();
        return kept(file_->seek(offset) ? 0 : -1) == 0;
    }
    std::int64_t position() override { return ahead_ ? aheadFrom_ + ahead_->handedOut() : file_->position(); }
    std::int64_t lend(const char *&bytes, std::int64_t count) override
    {
        if (!ahead_) {
            // Below this, starting a thread costs more than it saves.
            if (count < kReadAheadFrom)
                return kDoesNotLend;
            // Where the reading ahead starts, for position(); a file that
            // cannot say is read without it.
            aheadFrom_ = file_->position();
            if (aheadFrom_ < 0)
                return kDoesNotLend;
            try {
                ahead_ = std::make_unique<ReadAhead>(*file_, count);
            } catch (const std::exception &) {
                // No thread or no memory to spare for one: the engine reads.
                return kDoesNotLend;
            }
        }
        const std::int64_t got = ahead_->next(bytes);
        if (got < 0)
            error_ = ahead_->error();
        return got;
    }

    // The system's reason (an errno) for the last call that failed, or 0.
    int error() const { return error_; }

private:
    // A result of the file's; a failure's reason is kept.
    std::int64_t kept(std::int64_t result)
    {
        if (result < 0)
            error_ = errno;
        return result;
    }

    static constexpr std::int64_t kReadAheadFrom = std::int64_t(4) << 20;

    // The file is this thread's again, at the position the reading came to.
    void stopReadingAhead()
    {
        if (!ahead_)
            return;
        const std::int64_t at = position();
        ahead_.reset();
        file_->seek(at);
    }

    std::unique_ptr<platform::InputFile> file_;
    std::unique_ptr<ReadAhead> ahead_;
    std::int64_t aheadFrom_ = 0;
    int error_ = 0;
};

// A stream as the engine's source, read part after part as the engine asks,
// so that its memory is a file's: the engine learns its size at its end. Its
// first bytes are kept, so that the engine may go back to the pixels after
// reading the largest header there could be; beyond them it goes forward only.
class StreamSource final : public ByteSource
{
public:
    explicit StreamSource(std::unique_ptr<platform::InputStream> stream) : stream_(std::move(stream)) {}

    std::int64_t size() override { return kSizeUnknown; }
    std::int64_t read(char *to, std::int64_t count) override
    {
        if (position_ < std::int64_t(head_.size())) {
            const std::int64_t kept = std::min(count, std::int64_t(head_.size()) - position_);
            std::memcpy(to, head_.data() + position_, size_t(kept));
            position_ += kept;
            return kept;
        }
        const std::int64_t got = stream_->read(to, count);
        if (got == platform::InputStream::kInterrupted) {
            interrupted_ = true;
            return -1;
        }
        if (got > 0 && taken_ < kHead)
            head_.append(to, size_t(std::min(got, kHead - taken_)));
        taken_ += std::max<std::int64_t>(got, 0);
        position_ += std::max<std::int64_t>(got, 0);
        return got;
    }
    // Back into the first bytes while nothing beyond them was read; forward
    // over the bytes between.
    bool seek(std::int64_t offset) override
    {
        if (offset < 0 || (offset < position_ && taken_ > std::int64_t(head_.size())))
            return false;
        position_ = std::min(offset, taken_);
        char passed[1 << 16];
        while (position_ < offset) {
            if (read(passed, std::min<std::int64_t>(offset - position_, sizeof passed)) <= 0)
                return false;
        }
        return true;
    }
    std::int64_t position() override { return position_; }

    // Ctrl+C ended a wait for the stream.
    bool interrupted() const { return interrupted_; }

private:
    static constexpr std::int64_t kHead = 4096;

    std::unique_ptr<platform::InputStream> stream_;
    std::string head_;             // the stream's first bytes, up to kHead
    std::int64_t taken_ = 0;       // bytes taken from the stream
    std::int64_t position_ = 0;
    bool interrupted_ = false;
};

// The line's reason for an errno; none for 0.
std::string ReasonOfError(int error)
{
    return error != 0 ? ReasonOf(std::error_code(error, std::generic_category())) : std::string();
}

} // namespace

std::unique_ptr<ByteSource> OpenSourceFile(const std::string &path)
{
    std::unique_ptr<platform::InputFile> file = platform::InputFile::Open(path);
    return file ? std::make_unique<FileSource>(std::move(file)) : nullptr;
}

Problem PrepareFile(const std::string &sourcePath, Prepared &prepared, ConversionHost &host)
{
    // A file that cannot be opened or read is reported with the system's reason.
    std::unique_ptr<platform::InputFile> file = platform::InputFile::Open(sourcePath);
    if (!file)
        return {Failure::CannotOpen, 0, 0, ReasonOfError(errno)};
    FileSource source(std::move(file));
    Problem problem = PrepareSource(source, prepared, host);
    if (problem.failure == Failure::CannotOpen && problem.reason.empty())
        problem.reason = ReasonOfError(source.error());
    return problem;
}

std::optional<Problem> PrepareStream(const std::string &sourcePath, Prepared &prepared, ConversionHost &host)
{
    std::optional<std::unique_ptr<platform::InputStream>> stream = platform::InputStream::Open(sourcePath);
    if (!stream)
        return std::nullopt;
    StreamSource source(std::move(*stream));
    const Problem problem = PrepareSource(source, prepared, host);
    return source.interrupted() ? Problem{Failure::Aborted} : problem;
}

Problem WritePictureFile(const Prepared &prepared, const std::string &destinationPath)
{
    return WritePicture(prepared, [&](const NextPart &nextPart) {
        return platform::ReplaceFile(destinationPath, nextPart, prepared.outputBytes());
    });
}

Problem BeginPictureFile(const Prepared &prepared, const std::string &destinationPath,
                         std::unique_ptr<platform::Replacement> &replacement)
{
    return WritePicture(prepared, [&](const NextPart &nextPart) {
        std::error_code error;
        replacement = platform::Replacement::Begin(destinationPath, nextPart, error, prepared.outputBytes());
        return error;
    });
}

Problem FinishPictureFile(platform::Replacement &replacement)
{
    if (const std::error_code error = replacement.finish())
        return {Failure::CannotWrite, 0, 0, ReasonOf(error)};
    return {};
}

Problem ConvertFile(const std::string &sourcePath, const std::string &destinationPath, ConversionHost &host)
{
    Prepared prepared;
    if (Problem problem = PrepareFile(sourcePath, prepared, host))
        return problem;
    return WritePictureFile(prepared, destinationPath);
}

} // namespace files
