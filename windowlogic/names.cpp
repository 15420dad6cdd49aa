#include "names.h"

#include "bmp24to8/platform.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace windowlogic {

namespace {

// The code points of a name; a byte that does not belong to a well-formed
// UTF-8 sequence is U+FFFD.
std::u32string decoded(std::string_view text)
{
    std::u32string points;
    for (size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const int length = platform::Utf8Sequence(text.substr(at), point);
        points += length > 0 ? point : U'\uFFFD';
        at += length > 0 ? size_t(length) : 1;
    }
    return points;
}

// A letter in small letters, for the alphabets of the Latin, Greek and
// Cyrillic scripts' common letters; any other point as it is.
char32_t folded(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)   // the capital of U+00FF stands among Latin Extended-A's pairs
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs capitals and small letters in turn.
        const bool evenCapitals = (c < 0x138) || (c > 0x148 && c < 0x179);
        return (c % 2 == 0) == evenCapitals ? c + 1 : c;
    }
    return c;
}

std::u32string foldedText(std::string_view text)
{
    std::u32string points = decoded(text);
    std::transform(points.begin(), points.end(), points.begin(), folded);
    return points;
}

// Whether the character at `at` of the name matches the mask's element at
// `from` ("?", a set "[...]", or the character itself); `next` is set to
// where the mask's next element starts.
bool matchesOne(char32_t c, const std::u32string &mask, size_t from, size_t &next)
{
    const char32_t wanted = mask[from];
    next = from + 1;
    if (wanted == U'?')
        return true;
    if (wanted == U'[') {
        const size_t close = mask.find(U']', from + 2);
        if (close != std::u32string::npos) {
            const bool negated = mask[from + 1] == U'!';
            bool inSet = false;
            for (size_t i = from + 1 + negated; i < close; ++i) {
                if (i + 2 < close && mask[i + 1] == U'-') {
                    inSet = inSet || (c >= mask[i] && c <= mask[i + 2]);
                    i += 2;
                } else {
                    inSet = inSet || c == mask[i];
                }
            }
            next = close + 1;
            return inSet != negated;
        }
    }
    return c == wanted;
}

// Whether the whole name matches the mask. A "*" takes as little as it can;
// on a mismatch the last "*" takes one character more. Going back only to the
// last "*" is enough, since whatever an earlier one would take the later one
// can take too: the time grows with the name times the mask, never beyond.
bool matches(const std::u32string &name, const std::u32string &mask)
{
    size_t at = 0, from = 0;
    size_t starFrom = std::u32string::npos, starAt = 0;
    while (at < name.size()) {
        size_t next = 0;
        if (from < mask.size() && mask[from] == U'*') {
            starFrom = ++from;
            starAt = at;
        } else if (from < mask.size() && matchesOne(name[at], mask, from, next)) {
            from = next;
            ++at;
        } else if (starFrom != std::u32string::npos) {
            from = starFrom;
            at = ++starAt;
        } else {
            return false;
        }
    }
    while (from < mask.size() && mask[from] == U'*')
        ++from;
    return from == mask.size();
}

constexpr const char *kSpaces = " \t\n\v\f\r";

} // namespace

bool MatchesPattern(const std::string &name, const std::string &pattern)
{
    const std::u32string folded = foldedText(name);
    bool anyMask = false;
    for (size_t start = 0; start <= pattern.size();) {
        const size_t end = std::min(pattern.find(';', start), pattern.size());
        const size_t first = pattern.find_first_not_of(kSpaces, start);
        if (first < end) {
            const size_t last = pattern.find_last_not_of(kSpaces, end - 1);
            anyMask = true;
            if (matches(folded, foldedText(std::string_view(pattern).substr(first, last + 1 - first))))
                return true;
        }
        start = end + 1;
    }
    return !anyMask;
}

bool NameBefore(const std::string &a, const std::string &b)
{
    const std::u32string x = foldedText(a);
    const std::u32string y = foldedText(b);
    return x != y ? x < y : a < b;
}

} // namespace windowlogic
