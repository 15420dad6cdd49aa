// The command line's options: the help text, and the arguments read into the
// options set and the FILEs given.
#pragma once

#include "bmp24to8/platform.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// "-" as a FILE is standard input; as --dest or --output, standard output.
inline const std::string kStandardStream = "-";

// The options this program knows.
enum class OptionId { Help, Version, NoFourBit, Placement, Dest, Output, Check, Null, NewerHeaders, AnyBmp, Jobs };

// The options as given: each set option with its last value, and the FILEs.
struct Options
{
    std::map<OptionId, std::string> set;
    std::vector<std::string> files;

    bool isSet(OptionId id) const { return set.contains(id); }
    std::string value(OptionId id) const
    {
        const auto found = set.find(id);
        return found == set.end() ? std::string() : found->second;
    }
};

// Reads the arguments (the program's own name first): the options and FILEs,
// or the complaint about them.
std::optional<std::string> ParseArguments(const std::vector<platform::Argument> &arguments, Options &options);

// --help's text.
extern const char kHelp[];

} // namespace cli
