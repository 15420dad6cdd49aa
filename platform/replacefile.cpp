// Replacing a file atomically, what both systems share: the temporary file's
// name, the "Not a regular file" reason, and the one-call forms.
#include "bmp24to8/platform.h"

#include "replacefile.h"

#include <random>

namespace platform {

// Each call gives ".bmp24to8-" and six characters drawn from the 36 in letters; the generator is
// seeded once per thread, so threads never share its state.
std::string TemporaryName()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    // sizeof letters counts the closing null, so the top index is 37 - 2 = 35, the final '9'.
    std::uniform_int_distribution<int> letter(0, int(sizeof letters) - 2);
    std::string name = ".bmp24to8-";
    for (int i = 0; i < 6; ++i)
        name += letters[letter(random)];
    return name;
}

std::error_code NotRegularFile()
{
    // Built once; message ignores the value, so any code in this category reads "Not a regular
    // file".
    static const class : public std::error_category
    {
    public:
        const char *name() const noexcept override { return "destination"; }
        std::string message(int) const override { return "Not a regular file"; }
    } category;
    return {1, category};
}


std::error_code ReplaceFile(const std::string &path, const NextBytes &nextPart, std::int64_t size)
{
    std::error_code error;
    std::unique_ptr<Replacement> replacement = Replacement::Begin(path, nextPart, error, size);
    // Begin returns null and fills error when it cannot start; otherwise finish decides the
    // result.
    return replacement ? replacement->finish() : error;
}

std::error_code ReplaceFile(const std::string &path, std::initializer_list<std::string_view> parts)
{
    auto next = parts.begin();
    std::int64_t size = 0;
    for (std::string_view part : parts)
        size += std::int64_t(part.size());
    // The total is summed first so Begin gets the size; the lambda hands out each part once, then
    // empty views.
    return ReplaceFile(path, [&]() { return next == parts.end() ? std::string_view() : *next++; }, size);
}

} // namespace platform
