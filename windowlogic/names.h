// The source file list's rules: which names a pattern lists, and their order.
// Names are as the system spells them; a byte that is not part of UTF-8 is
// taken as U+FFFD, as the list shows it.
#pragma once

#include <string>

namespace windowlogic {

// Whether a file of that name is listed under the pattern: one mask or
// several separated by ";" ("*.bmp;*.dib"), each trimmed of white space, with "*"
// for any run of characters, "?" for one and "[...]" for one of a set ("[!...]"
// for one outside it), letter case aside. A pattern without masks lists every
// file.
bool MatchesPattern(const std::string &name, const std::string &pattern);

// The list's order: by name, letter case aside, then by the names as spelled.
bool NameBefore(const std::string &a, const std::string &b);

} // namespace windowlogic
