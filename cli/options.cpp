/*
 * Holds the command-line help text, a table of the options it describes, and the parser that turns
 * the program's arguments into an `Options`. `ParseArguments` builds an `ArgumentParser`, which
 * walks the arguments once, from the second on. It sorts each into a FILE, the `--` marker, a long
 * option, a run of option letters, or a dash-led word taken for a file name. Each option is looked
 * up in `kOptions` by long name or letter. A value comes from the same argument or else the next
 * one, and unknown names are gathered so that all of them are reported together.
 */
#include "options.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace cli {

// Every line fits a console of 80 columns.
const char kHelp[] = R"(Usage: bmp24to8-cli [options] --dest DIR FILE...
       bmp24to8-cli [options] --output PATH FILE
       bmp24to8-cli [options] --check FILE...
Converts 24-bit BMP pictures into palettized BMPs without any loss: 8 bits
per pixel for at most 256 colours, 4 bits per pixel for at most 16. Pictures
with more colours are refused. Each FILE is written to DIR under its own
name. A FILE of - is read from standard input; --dest - writes to standard
output. One of --dest, --output and --check is required.

Options:
  -h, --help                   Displays help on commandline options.
  -v, --version                Displays version information.
  --no-four-bit                Always write 8 bits per pixel, even for pictures
                               of at most 16 colours.
  --placement <none|dos|boot>  Where the two darkest colours go: none (order of
                               first appearance), dos (darkest at index 0,
                               second-darkest at 1), boot (darkest at 1,
                               second-darkest at 0; the default).
  --dest <DIR>                 The folder that receives the converted files,
                               under their own names; - writes the one FILE to
                               standard output.
  -o, --output <PATH>          Writes the one FILE to PATH; - writes it to
                               standard output, as --dest - does.
  --check                      Writes nothing: prints, for each FILE that would
                               be converted, its number of colours and whether
                               it would have 8 or 4 bits per pixel.
  -0, --null                   Ends each --check line with a NUL byte instead
                               of a newline, for scripts (xargs -0).
  -j, --jobs <N>               Converts N FILEs at once (default: one for each
                               processor); lines come in the order of the
                               FILEs all the same.
  --newer-headers              Also reads pictures with the newer 108- or
                               124-byte header, as today's tools write them,
                               when their colours are plain sRGB (a colour
                               profile would be lost: such a FILE is refused).
  --any-bmp                    Also reads 32-bit pictures whose alpha, if any,
                               is fully opaque, and palettized ones of 1, 4 or
                               8 bits, uncompressed or run-length encoded
                               (implies --newer-headers); the output is the
                               24-bit twin's.

Arguments:
  FILE                         24-bit BMP pictures to convert; - for standard
)"
#ifdef _WIN32
R"(                               input. Wildcards (*.bmp) are expanded.

A file that is replaced keeps its attributes, creation time and permissions.
Ctrl+C stops at the next safe point (a file being written is finished); a
second Ctrl+C ends at once, removing the temporary file being written.
Exit status: 0 all converted, 1 some file not converted or standard output
not written ("write error"), 2 usage error, 130 interrupted by Ctrl+C.
)";
#else
R"(                               input. Pipes and terminals (/dev/stdin, <(...))
                               are read as standard input is.

A file that is replaced keeps its owner, group, mode, access list and extended
attributes; it is a new file, so other hard links to it keep the old picture.
Ctrl+C stops at the next safe point (a file being written is finished); TERM,
HUP, a second Ctrl+C and every other signal that ends a program end it at
once by that signal, removing the temporary file being written. A reader of
standard output that goes away ends it by SIGPIPE (141), unless SIGPIPE is
ignored: then it is a write error.
Exit status: 0 all converted, 1 some file not converted or standard output
not written ("write error"), 2 usage error, 130 interrupted by Ctrl+C.
)";
#endif

namespace {

// An option as it is written: its long name, its letter (0 for none), and
// whether it takes a value.
struct KnownOption
{
    // Identifies the option in `Options::set`; the same id is shared by its long and short
    // spellings.
    OptionId id;
    std::string_view longName;
    // Matched by `OptionLettered`; an option with 0 here can only be written by its long name.
    char letter;
    // A value is taken from the same argument (`--dest=DIR`, `-oPATH`) or else the next argument,
    // whatever it holds, so `--dest -` gets "-".
    bool takesValue;
};

// Both long names and letters are searched here linearly; each letter other than 0 appears once,
// so a lookup by letter finds a single option.
constexpr KnownOption kOptions[] = {
    {OptionId::Help, "help", 'h', false},         {OptionId::Version, "version", 'v', false},
    {OptionId::NoFourBit, "no-four-bit", 0, false}, {OptionId::Placement, "placement", 0, true},
    {OptionId::Dest, "dest", 0, true},            {OptionId::Output, "output", 'o', true},
    {OptionId::Check, "check", 0, false},         {OptionId::NewerHeaders, "newer-headers", 0, false},
    {OptionId::Jobs, "jobs", 'j', true},          {OptionId::Null, "null", '0', false},
    {OptionId::AnyBmp, "any-bmp", 0, false},
};

const KnownOption *FindOption(const std::function<bool(const KnownOption &)> &matches)
{
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions), matches);
    // Null when no entry matches, which callers treat as an unknown option.
    return found == std::end(kOptions) ? nullptr : found;
}

const KnownOption *OptionLettered(char letter)
{
    // A letter of 0 never reaches this search, because `LettersAreOptions` and `takeLetters` only
    // pass characters after the leading dash.
    return FindOption([letter](const KnownOption &o) { return o.letter == letter; });
}


// Whether every letter of "-abc" is a known option, up to the first that takes
// a value (the rest is its value).
bool LettersAreOptions(const std::string &argument)
{
    // Example: "-hv" has two flags and gives true; "-j4" stops at 'j', which takes a value, and
    // gives true; "-file.bmp" fails at 'f' and gives false.
    for (size_t at = 1; at < argument.size(); ++at) {
        const KnownOption *option = OptionLettered(argument[at]);
        if (!option)
            return false;
        // Whatever follows a value-taking letter is its value, so "-o-x.bmp" counts as options
        // even though '-' is no letter.
        if (option->takesValue)
            return true;
    }
    return true;
}

// Reads the arguments as usual: "--name value", "--name=value", "-o value",
// "-oVALUE", flags of one letter written together ("-hv"), "--" before FILEs
// that start with a dash, and "-" as a FILE.
class ArgumentParser
{
public:
    explicit ArgumentParser(const std::vector<platform::Argument> &arguments) : arguments_(arguments) {}

    // The options and FILEs, or the complaint about them.
    std::optional<std::string> parse(Options &options)
    {
        bool optionsEnded = false;
        while (next_ < arguments_.size()) {
            const bool expandedName = arguments_[next_].expandedName;
            const std::string &argument = arguments_[next_++].text;
#ifdef _WIN32
            // The help as Windows' own programs give it.
            if (!optionsEnded && !expandedName && argument == "/?") {
                // Answers "/?" only as a real argument, not as a name produced by wildcard
                // expansion, and not after "--".
                options.set[OptionId::Help];
                continue;
            }
#endif
            // A name from wildcard expansion stays a FILE even when it starts with a dash, so a
            // matched file named "-x.bmp" is not read as options.
            if (optionsEnded || expandedName || argument == kStandardStream || !argument.starts_with('-'))
                options.files.push_back(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument.starts_with("--"))
                takeLong(argument, options);
            else if (argument.size() > 2 && !LettersAreOptions(argument))
                takeNameLike(argument);
            else
                takeLetters(argument, options);
        }
        // The dash hint is added once any argument was taken for a file name, even when other
        // unknowns are plain letters.
        const std::string hint = nameLike_ ? " (put -- before file names that start with a dash)." : ".";
        // Unknown options take precedence over `complaint_`, so a missing or unexpected value is
        // reported only when every name was known.
        if (unknown_.size() == 1)
            return "Unknown option '" + unknown_.front() + "'" + hint;
        if (unknown_.size() > 1) {
            std::string names;
            for (const std::string &name : unknown_)
                names += (names.empty() ? "" : ", ") + name;
            return "Unknown options: " + names + hint;
        }
        // Empty when parsing succeeded; the caller then goes on to `MakePlan`.
        return complaint_;
    }

private:
    void takeLong(const std::string &argument, Options &options)
    {
        const size_t equals = argument.find('=');
        // Example: "--dest=out" has `equals` at 6, so `name` is substr(2, 4), "dest", and
        // `attached` is "out"; "--check" has no '=', so `name` is "check" and nothing is attached.
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const std::optional<std::string> attached =
            equals == std::string::npos ? std::nullopt : std::optional(argument.substr(equals + 1));
        if (const KnownOption *option = FindOption([&](const KnownOption &o) { return o.longName == name; }))
            take(*option, "--" + name, attached, options);
        else
            unknown_.push_back("--" + name);
    }

    // More likely a file name than letters run together.
    void takeNameLike(const std::string &argument)
    {
        // Kept whole, not split into letters, so the message names the argument as it was typed.
        unknown_.push_back(argument);
        nameLike_ = true;
    }

    void takeLetters(const std::string &argument, Options &options)
    {
        for (size_t at = 1; at < argument.size(); ++at) {
            const KnownOption *option = OptionLettered(argument[at]);
            if (!option) {
                // Each unknown letter is reported on its own, and the letters after it are still
                // taken.
                unknown_.push_back(std::string("-") + argument[at]);
                continue;
            }
            // A letter that takes a value takes the rest of the argument, if any.
            const bool rest = option->takesValue && at + 1 < argument.size();
            // Example: "-j4" gives option 'j' with "4" attached; "-j" alone attaches nothing, so
            // `take` uses the next argument.
            take(*option, std::string("-") + argument[at], rest ? std::optional(argument.substr(at + 1)) : std::nullopt, options);
            if (option->takesValue)
                break;
        }
    }

    // Sets an option as written; `attached` is a value given in the same
    // argument, else a value is the next argument.
    void take(const KnownOption &option, const std::string &written, const std::optional<std::string> &attached, Options &options)
    {
        // The entry is reached before the checks, so a flag given with an unwanted value still
        // gets its entry besides the complaint.
        std::string &value = options.set[option.id];
        if (!option.takesValue && attached)
            complaint_ = complaint_.value_or("Unexpected value after '" + written + "'.");
        else if (option.takesValue && attached)
            value = *attached;
        else if (option.takesValue && next_ < arguments_.size())
            value = arguments_[next_++].text;
        else if (option.takesValue)
            complaint_ = complaint_.value_or("Missing value after '" + written + "'.");
    }

    const std::vector<platform::Argument> &arguments_;
    // Starts at 1 so the first argument is never parsed.
    size_t next_ = 1;   // the program's own name comes first
    std::vector<std::string> unknown_;
    bool nameLike_ = false;
    // Set only by `take`; it is reported when `unknown_` is empty.
    std::optional<std::string> complaint_;
};

} // namespace

std::optional<std::string> ParseArguments(const std::vector<platform::Argument> &arguments, Options &options)
{
    // The parser is built fresh for each call, so its counters and collected names start empty;
    // `options` is filled as arguments are read, even when a complaint is returned.
    return ArgumentParser(arguments).parse(options);
}

} // namespace cli
