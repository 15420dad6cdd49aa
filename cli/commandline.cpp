#include "commandline.h"

#include "bmp24to8/engine.h"
#include "bmp24to8/platform.h"
#include "convertfile.h"
#include "identity.h"
#include "options.h"
#include "plan.h"
#include "statusline.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

using namespace bmp24to8;
using namespace cli;

const std::string kProgram(identity::kCommandLineProgram);

// Prints one line of a message; on a terminal with every control character
// made harmless, as a file name may hold any. Elsewhere names go out as the
// bytes they were typed as. A line for a script that asked for NUL-ended
// lines ends in NUL instead of a newline. False when the line could not be
// written.
bool PrintLine(std::FILE *stream, const std::string &line, char end = '\n')
{
    static const bool outputIsTerminal = platform::StandardOutputIsTerminal();
    static const bool errorIsTerminal = platform::StandardErrorIsTerminal();
    const bool terminal = stream == stdout ? outputIsTerminal : errorIsTerminal;
    const std::string shown = (terminal ? ForTerminal(line) : line) + end;
    return std::fwrite(shown.data(), 1, shown.size(), stream) == shown.size() && std::fflush(stream) == 0;
}

// Standard output carries what was asked for: help, the version, --check's
// lines, a picture. A write there that fails is the run's failure, as in GNU
// tools: the first error is kept, the run stops, and it is reported once at
// the end, in one line whatever was being written.
int standardOutputError = 0;
std::string standardOutputReason;

void KeepOutputError(bool written, const std::string &reason = {})
{
    if (written || standardOutputError != 0)
        return;
    standardOutputError = errno != 0 && reason.empty() ? errno : EIO;
    standardOutputReason = reason.empty() ? std::strerror(standardOutputError) : reason;
}

void PrintOut(const std::string &line, char end = '\n')
{
    errno = 0;
    KeepOutputError(PrintLine(stdout, line, end));
}

void WriteOut(std::string_view text)
{
    errno = 0;
    KeepOutputError(std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0);
}

// The status the program ends with once standard output is flushed: 1, with
// "write error", when anything written there was lost.
int EndStatus(int status)
{
    errno = 0;
    KeepOutputError(std::fflush(stdout) == 0);
    if (standardOutputError == 0)
        return status;
    PrintLine(stderr, kProgram + ": write error: " + standardOutputReason);
    return ExitSomeFailed;
}

// The engine's progress as the status line shows it: "reading 38 %",
// "reordering", "packing 50 %".
std::string StepText(const Progress &progress)
{
    std::string text(StepName(progress.step));
    if (progress.step != Step::Reordering)
        text.append(" ").append(PercentText(progress.percent));
    return text;
}

// Runs the engine for one FILE at a time on a worker's thread. Options are
// fixed for the whole run; Ctrl+C asks the engine to stop, as the window's
// Abort button does. Each step is handed to the run, which shows it.
class CommandLineHost final : public ConversionHost
{
public:
    CommandLineHost(bool fourBit, PalettePlacement placement, bool newerHeaders, bool anyBmp,
                    std::function<void(const std::string &step)> shown)
        : fourBit_(fourBit), placement_(placement), newerHeaders_(newerHeaders), anyBmp_(anyBmp), shown_(std::move(shown)) {}

    bool fourBitWanted() const override { return fourBit_; }
    bool newerHeadersAccepted() const override { return newerHeaders_; }
    bool anyBmpAccepted() const override { return anyBmp_; }
    PalettePlacement palettePlacement() const override { return placement_; }
    bool abortRequested() const override { return platform::InterruptRequested(); }
    bool yield() override { return true; }

    void showProgress(const Progress &progress) override { showStep(StepText(progress)); }
    void showStep(const std::string &step) { shown_(step); }

private:
    bool fourBit_;
    PalettePlacement placement_;
    bool newerHeaders_;
    bool anyBmp_;
    std::function<void(const std::string &step)> shown_;
};

int usageError(const std::string &message)
{
    PrintLine(stderr, kProgram + ": " + message);
    PrintLine(stderr, "Usage: " + kProgram + " [options] --dest DIR FILE...");
    PrintLine(stderr, "Try '" + kProgram + " --help' for more information.");
    return ExitUsage;
}


// Prepares one FILE's picture: standard input, pipes and terminals are read
// as streams, part after part, anything else is opened as a file.
Problem Prepare(const std::string &source, Prepared &picture, CommandLineHost &host)
{
    if (std::optional<Problem> problem = files::PrepareStream(source == kStandardStream ? std::string() : source, picture, host))
        return *problem;
    return files::PrepareFile(source, picture, host);
}

// Converts, writes or checks one FILE; a check's line goes to `checkLine`.
// A file's last step, making it durable and putting it in place, is left in
// `unfinished` when that is given.
Problem RunJob(const Job &job, bool checkOnly, CommandLineHost &host, std::string &checkLine,
               std::unique_ptr<platform::Replacement> *unfinished)
{
    Prepared picture;
    if (Problem problem = Prepare(job.source, picture, host))
        return problem;

    if (checkOnly) {
        const std::string colours = picture.colourCount() == 1 ? " colour, " : " colours, ";
        checkLine = job.source + ": " + std::to_string(picture.colourCount()) + colours + std::to_string(picture.bitsPerPixel()) + "-bit";
        return {};
    }
    host.showStep("writing");
    if (job.destination == kStandardStream) {
        // The parts go out as they are made: no copy of the whole output.
        return WritePicture(picture, [](const NextPart &nextPart) { return platform::WriteStandardOutput(nextPart); });
    }
    if (unfinished)
        return files::BeginPictureFile(picture, job.destination, *unfinished);
    return files::WritePictureFile(picture, job.destination);
}

// What one FILE's conversion leaves to be said, once the FILEs before it
// have said theirs.
struct Outcome
{
    Problem problem;
    std::string checkLine;
    bool stopped = false;   // not converted, once Ctrl+C was pressed
    std::unique_ptr<platform::Replacement> unfinished;   // its file's last step, still to come
};

// A picture whose indexes do not fit in memory is refused, and the run goes
// on.
Outcome RunJobSafely(const Job &job, bool checkOnly, CommandLineHost &host, bool finishedElsewhere)
{
    Outcome outcome;
    try {
        outcome.problem = RunJob(job, checkOnly, host, outcome.checkLine, finishedElsewhere ? &outcome.unfinished : nullptr);
    } catch (const std::bad_alloc &) {
        outcome.problem = {Failure::NotEnoughMemory};
    }
    outcome.stopped = outcome.problem && platform::InterruptRequested();
    return outcome;
}

// Starts a thread, unless the system has none to give.
bool StartThread(std::vector<std::thread> &threads, std::function<void()> body)
{
    try {
        threads.emplace_back(std::move(body));
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// A run of several FILEs converted at once by workers of their own, while
// this thread says what they did in the order of the FILEs. On a terminal the
// status line shows the first FILE not yet done, drawn by whichever thread
// moves it on. Ctrl+C starts no further FILE.
class Run
{
public:
    explicit Run(const Plan &plan)
        : plan_(plan), outcomes_(plan.jobs.size()), done_(plan.jobs.size(), false),
          showProgress_(platform::StandardErrorIsTerminal()) {}

    // The exit status, unless the run ends as an interrupted program.
    int run(size_t fileCount)
    {
        int status = plan_.duplicates.empty() ? ExitConverted : ExitSomeFailed;
        for (const std::string &duplicate : plan_.duplicates)
            PrintLine(stderr, FailureLine({Failure::DuplicateDestination}, {}, duplicate));
        platform::CatchSignals(platform::Interrupt::StopsAtSafePoint);
        std::vector<std::thread> workers;
        const size_t count = std::min(size_t(plan_.workers), std::max<size_t>(plan_.jobs.size(), 1));
        // Making files durable waits for the disk, not for a processor: with
        // several jobs, more files are synced at once than converted, while
        // their pictures' memory is back already.
        const size_t syncers = count > 1 && !plan_.checkOnly ? kSyncersPerWorker * count : 0;
        // Threads the system will not give (a limit on a user's processes)
        // are done without: syncers first, so that workers know whether
        // they have any; with no worker at all, this thread takes the FILEs.
        size_t made = 0;
        while (made < syncers && StartThread(workers, [this] { sync(); }))
            ++made;
        syncers_ = made > 0;
        workers_ = count;
        bool working = false;
        for (size_t i = 0; i < count && StartThread(workers, [this] { work(); }); ++i)
            working = true;
        if (!working)
            takeFiles();
        size_t converted = 0;
        bool undone = false;
        for (std::unique_lock<std::mutex> held(lock_); said_ < outcomes_.size();) {
            if (!done_[said_]) {
                // Nothing more starts: the outcomes to come are of FILEs not started.
                if (startedAll_ && running_ == 0)
                    break;
                changed_.wait_for(held, std::chrono::milliseconds(100));
                showStatus();
                continue;
            }
            const Outcome outcome = std::move(outcomes_[said_]);
            status_.clear();
            if (outcome.problem && outcome.problem.failure != Failure::Interrupted)
                report(outcome.problem, plan_.jobs[said_]);
            if (!outcome.checkLine.empty())
                PrintOut(outcome.checkLine, plan_.nullEnded ? '\0' : '\n');
            if (outcome.problem || standardOutputError != 0)
                status = ExitSomeFailed;
            converted += !outcome.problem;
            undone = undone || outcome.stopped;
            stopStarting_ = stopStarting_ || standardOutputError != 0;
            ++said_;
            showStatus();
        }
        {
            const std::lock_guard<std::mutex> held(lock_);
            syncingEnds_ = true;
            toSync_.notify_all();
        }
        for (std::thread &worker : workers)
            worker.join();
        status_.clear();
        // A Ctrl+C after the last file was done leaves nothing undone.
        undone = undone || said_ < outcomes_.size();
        if (platform::InterruptRequested() && undone) {
            PrintLine(stderr, kProgram + ": interrupted; " + std::to_string(fileCount - converted) + " of "
                                  + std::to_string(fileCount) + " files not " + (plan_.checkOnly ? "checked" : "converted"));
            platform::EndAsInterrupted();
        }
        // On a terminal, a batch ends with its sum, where the last lines may
        // have scrolled the first refusals away.
        if (showProgress_ && fileCount > 1) {
            const std::string refused = converted < fileCount ? ", " + std::to_string(fileCount - converted) + " refused" : "";
            PrintLine(stderr, std::to_string(fileCount) + " files: " + std::to_string(converted)
                                  + (plan_.checkOnly ? " can be converted" : " converted") + refused);
        }
        return status;
    }

private:
    // A worker's thread; only the run's own thread takes signals.
    void work()
    {
        platform::HoldEndingSignals();
        takeFiles();
    }

    // Takes the next FILE, until there is none, Ctrl+C was pressed or
    // standard output failed.
    void takeFiles()
    {
        size_t index = 0;
        CommandLineHost host(plan_.fourBit, plan_.placement, plan_.newerHeaders, plan_.anyBmp,
                             [this, &index](const std::string &step) { stepShown(index, step); });
        for (;;) {
            std::unique_lock<std::mutex> held(lock_);
            // Files waiting for a syncer hold their descriptors: while as many
            // wait as there are workers, the disk is behind, and a new file
            // would only add one more.
            changed_.wait(held, [this] { return syncing_.size() < workers_; });
            if (next_ == plan_.jobs.size() || platform::InterruptRequested() || stopStarting_) {
                startedAll_ = true;
                changed_.notify_all();
                return;
            }
            index = next_++;
            ++running_;
            const bool syncedElsewhere = syncers_;
            held.unlock();
            host.showStep(StepText({Step::Reading, 0}));
            Outcome outcome = RunJobSafely(plan_.jobs[index], plan_.checkOnly, host, syncedElsewhere);
            held.lock();
            outcomes_[index] = std::move(outcome);
            if (outcomes_[index].unfinished) {
                syncing_.push_back(index);
                toSync_.notify_one();
                continue;
            }
            finished(index);
        }
    }

    // Finishes files whose bytes are written, until the run ends.
    void sync()
    {
        platform::HoldEndingSignals();
        for (std::unique_lock<std::mutex> held(lock_);;) {
            toSync_.wait(held, [this] { return !syncing_.empty() || syncingEnds_; });
            if (syncing_.empty())
                return;
            const size_t index = syncing_.front();
            syncing_.pop_front();
            changed_.notify_all();   // a worker may start another file
            std::unique_ptr<platform::Replacement> replacement = std::move(outcomes_[index].unfinished);
            held.unlock();
            const Problem problem = files::FinishPictureFile(*replacement);
            replacement.reset();
            held.lock();
            outcomes_[index].problem = problem;
            outcomes_[index].stopped = problem && platform::InterruptRequested();
            finished(index);
        }
    }

    // A FILE is done: its outcome can be said (called with the lock held).
    void finished(size_t index)
    {
        done_[index] = true;
        steps_.erase(index);
        --running_;
        changed_.notify_all();
    }

    // The first FILE not yet done; the number of FILEs when all are.
    size_t firstUnfinished() const
    {
        size_t first = said_;
        while (first < done_.size() && done_[first])
            ++first;
        return first;
    }

    // A worker's FILE has moved on.
    void stepShown(size_t index, const std::string &step)
    {
        const std::lock_guard<std::mutex> held(lock_);
        steps_[index] = step;
        if (index == firstUnfinished())
            showStatus();
    }

    // The first FILE not yet done, at the step it has reached (called with
    // the lock held).
    void showStatus()
    {
        const size_t first = firstUnfinished();
        if (showProgress_ && first < next_ && first < plan_.jobs.size())
            status_.show(int(first + 1), int(plan_.jobs.size()), plan_.jobs[first].source, steps_[first]);
    }

    // A FILE's failure line. The first picture refused for a newer header or
    // a depth that --any-bmp reads, and the first whose placement cannot be
    // made, are followed by the way through, on a line of the program's own, so that the failure lines
    // stay as they are.
    void report(const Problem &problem, const Job &job)
    {
        if (problem.failure == Failure::CannotWrite && job.destination == kStandardStream) {
            KeepOutputError(false, problem.reason);
            return;
        }
        PrintLine(stderr, FailureLine(problem, job.source, job.destination));
        if (problem.readableAsAnyBmp && !anyBmpHinted_) {
            anyBmpHinted_ = true;
            PrintLine(stderr, kProgram + ": hint: --any-bmp converts 32-bit and palettized pictures when nothing would be lost");
        }
        // The colour bound for index 0 stood at index 1: the other placement
        // binds the other colour to index 0, and none moves nothing.
        if (problem.failure == Failure::TryDifferentOptimization && !placementHinted_) {
            placementHinted_ = true;
            const std::string other = plan_.placement == PalettePlacement::Dos ? "boot" : "dos";
            PrintLine(stderr, kProgram + ": hint: --placement " + other + " converts such a picture, as --placement none does");
        }
        if (problem.failure == Failure::HeaderSizeMismatch && problem.readableWithNewerHeader && !plan_.newerHeaders && !hinted_) {
            hinted_ = true;
            PrintLine(stderr, kProgram + ": hint: --newer-headers converts pictures with the newer "
                                  + std::to_string(problem.headerSize) + "-byte header when their colours are plain sRGB");
        }
    }

    static constexpr size_t kSyncersPerWorker = 4;

    const Plan &plan_;
    // Everything below, and the terminal, one thread at a time.
    std::mutex lock_;
    std::condition_variable changed_;
    std::condition_variable toSync_;
    std::deque<size_t> syncing_;   // FILEs whose last step is still to come
    bool syncingEnds_ = false;
    bool syncers_ = false;
    size_t workers_ = 1;
    std::vector<Outcome> outcomes_;
    std::vector<bool> done_;
    // The step each FILE not yet done has reached.
    std::map<size_t, std::string> steps_;
    size_t next_ = 0;
    size_t said_ = 0;
    size_t running_ = 0;
    bool startedAll_ = false;
    bool stopStarting_ = false;
    bool hinted_ = false;
    bool placementHinted_ = false;
    bool anyBmpHinted_ = false;
    bool showProgress_;
    StatusLine status_;
};

} // namespace

int RunCommandLine(const std::vector<platform::Argument> &arguments)
{
    Options options;
    if (const std::optional<std::string> complaint = ParseArguments(arguments, options))
        return usageError(*complaint);
    if (options.isSet(OptionId::Help)) {
        WriteOut(kHelp);
        return EndStatus(ExitConverted);
    }
    if (options.isSet(OptionId::Version)) {
        WriteOut(kProgram + " " + std::string(identity::kVersion) + "\n");
        return EndStatus(ExitConverted);
    }
    Plan plan;
    if (const std::optional<std::string> complaint = MakePlan(options, plan))
        return usageError(*complaint);
    return EndStatus(Run(plan).run(options.files.size()));
}
