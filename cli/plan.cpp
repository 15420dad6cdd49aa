#include "plan.h"

#include "bmp24to8/platform.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace cli {

using namespace bmp24to8;

std::string FileName(const std::string &path)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\:");
#else
    const size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathInFolder(std::string folder, const std::string &name)
{
#ifdef _WIN32
    const std::string separators = "/\\";
    const size_t last = folder.find_last_of(separators);
    const char separator = last == std::string::npos ? '\\' : folder[last];
#else
    const std::string separators = "/";
    const char separator = '/';
#endif
    while (folder.size() > 1 && separators.find(folder.back()) != std::string::npos)
        folder.pop_back();
#ifdef _WIN32
    // "Z:" is the present folder of drive Z.
    if (folder.back() == ':')
        return folder + name;
#endif
    return separators.find(folder.back()) != std::string::npos ? folder + name : folder + separator + name;
}

// Checks the options against each other and turns them into jobs; the
// complaint when they are not a valid request.
std::optional<std::string> MakePlan(const Options &options, Plan &plan)
{
    const std::string placementName = options.isSet(OptionId::Placement) ? options.value(OptionId::Placement) : "boot";
    const std::optional<PalettePlacement> placement = PlacementNamed(placementName);
    if (!placement)
        return "--placement must be none, dos or boot, not '" + placementName + "'.";
    plan.placement = *placement;
    plan.fourBit = !options.isSet(OptionId::NoFourBit);
    plan.checkOnly = options.isSet(OptionId::Check);
    plan.nullEnded = options.isSet(OptionId::Null);
    if (plan.nullEnded && !plan.checkOnly)
        return "--null goes with --check, whose lines it ends.";
    plan.anyBmp = options.isSet(OptionId::AnyBmp);
    plan.newerHeaders = options.isSet(OptionId::NewerHeaders) || plan.anyBmp;
    // As many FILEs at once as there are processors, unless told.
    plan.workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMostWorkers)));
    if (options.isSet(OptionId::Jobs)) {
        const std::string jobs = options.value(OptionId::Jobs);
        const bool digits = !jobs.empty() && jobs.size() < 5 && std::all_of(jobs.begin(), jobs.end(), [](char c) { return c >= '0' && c <= '9'; });
        plan.workers = digits ? std::stoi(jobs) : 0;
        if (plan.workers < 1 || plan.workers > kMostWorkers)
            return "--jobs must be a number from 1 to " + std::to_string(kMostWorkers) + ", not '" + jobs + "'.";
    }
    const bool toDest = options.isSet(OptionId::Dest);
    const bool toFolder = toDest && options.value(OptionId::Dest) != kStandardStream;
    const bool toOutput = options.isSet(OptionId::Output);
    // "--output -" is standard output, as "--dest -" is.
    const bool toStandardOutput = (toDest && !toFolder) || (toOutput && options.value(OptionId::Output) == kStandardStream);
    if (int(plan.checkOnly) + int(toDest) + int(toOutput) > 1)
        return "--dest, --output and --check go one at a time.";
    if (!plan.checkOnly && !toDest && !toOutput)
        return "Missing --dest DIR (or --output PATH, or --check).";
    if (toOutput && options.value(OptionId::Output).empty())
        return "--output needs a PATH; it was given an empty one.";
    // A picture is no text for a terminal, as gzip says of its output.
    if (toStandardOutput && platform::StandardOutputIsTerminal())
        return "Standard output is a terminal: redirect it (--dest - > out.bmp), or use --output PATH.";
    const std::string destination = toFolder ? options.value(OptionId::Dest) : std::string();
    if (toFolder && !platform::IsFolder(destination))
        return "'" + destination + (platform::Exists(destination) ? "' is not a folder." : "' does not exist.");
    const std::vector<std::string> &files = options.files;
    if (files.empty())
        return "No FILE to convert.";
    if ((toOutput || toStandardOutput) && files.size() > 1)
        return "--output and --dest - take exactly one FILE.";
    const auto standardInputs = std::count(files.begin(), files.end(), kStandardStream);
    if (toFolder && standardInputs > 0)
        return "Standard input has no name to write under in DIR: use --output PATH or --dest -.";
    // A stream named twice (- and /dev/stdin, a pipe and its /dev/fd name)
    // would be read empty the second time.
    std::map<std::string, std::string> streams;
    for (const std::string &file : files) {
        const std::optional<std::string> stream = platform::StreamIdentity(file == kStandardStream ? std::string() : file);
        if (!stream)
            continue;
        const auto [named, first] = streams.emplace(*stream, file);
        if (first)
            continue;
        if (named->second == kStandardStream || file == kStandardStream)
            return "Standard input (-) can be read only once" + std::string(file == named->second ? "." : " (" + named->second + " is " + file + ").");
        return "'" + named->second + "' and '" + file + "' are one stream, which can be read only once.";
    }

    // Two FILEs of one run must not write the same file: the second would
    // silently replace the first. Links are followed as the writer follows them.
    std::set<std::string> claimed;
    for (const std::string &file : files) {
        Job job{file, toFolder ? PathInFolder(destination, FileName(file))
                      : toOutput ? options.value(OptionId::Output) : toStandardOutput ? kStandardStream : std::string()};
        if (toFolder && !claimed.insert(platform::WrittenPath(job.destination)).second)
            plan.duplicates.push_back(job.destination);
        else
            plan.jobs.push_back(job);
    }
    return std::nullopt;
}

} // namespace cli
