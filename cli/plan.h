// What the options ask for, checked against each other: the jobs, one per
// FILE with its destination, and how they are run.
#pragma once

#include "options.h"

#include "bmp24to8/engine.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// Where one FILE's picture goes.
struct Job
{
    std::string source;         // as typed; "-" is standard input
    std::string destination;    // a path, "-" for standard output, empty when only checking
};

// What follows the folder part; on Windows a drive's letter and colon are
// part of the folder ("Z:a.bmp").
std::string FileName(const std::string &path);

// DIR and a name, as messages show the path. On Windows the name joins DIR
// with the separator DIR was typed with, a backslash where it has none.
std::string PathInFolder(std::string folder, const std::string &name);

// The most FILEs converted at once: more would only wait for the disk.
constexpr int kMostWorkers = 64;

// What the options ask for.
struct Plan
{
    int workers = 1;   // FILEs converted at once
    bool checkOnly = false;
    bool nullEnded = false;   // --check's lines end in NUL
    bool fourBit = true;
    bool newerHeaders = false;
    bool anyBmp = false;
    bmp24to8::PalettePlacement placement = bmp24to8::PalettePlacement::BootScreen;
    std::vector<Job> jobs;
    std::vector<std::string> duplicates;   // destinations that an earlier FILE writes
};

// Checks the options against each other and turns them into jobs; the
// complaint when they are not a valid request.
std::optional<std::string> MakePlan(const Options &options, Plan &plan);

} // namespace cli
