/*
 * Turns a Problem into the one error-list line the user sees, and a system error into the reason
 * text such a line may carry. LineOf picks the wording by failure kind: most lines name the source
 * path, while the write and duplicate-destination failures name the destination. FailureLine then
 * adds any reason in parentheses. ReasonOf trims the system's message so that reason ends cleanly
 * inside those parentheses.
 */
#include "bmp24to8/engine.h"

namespace bmp24to8 {

namespace {

// Every enumerator has its own case that returns, so the switch covers each failure the header
// declares.
std::string LineOf(const Problem &problem, const std::string &sourcePath, const std::string &destinationPath)
{
    switch (problem.failure) {
    case Failure::None:
    // An ending program reports nothing, so this gives an empty line, which FailureLine leaves
    // empty.
    case Failure::Interrupted:
        return {};
    case Failure::CannotOpen:
        return std::string("Cannot open file - ") + sourcePath;
    case Failure::NotBmp:
        return std::string("File Not BMP - ") + sourcePath;
    case Failure::HeaderSizeMismatch:
        return std::string("Sorry, only Windows BMP's are currently supported. Send me some OS/2 bitmaps "
                           "and I will add their support. (Header size mismatch) - ")
            + sourcePath;
    case Failure::NotTwentyFourBit:
        return std::string("Bitmap not 24 bit - ") + sourcePath;
    case Failure::Truncated:
        return std::string("File truncated - ") + sourcePath;
    case Failure::Compressed:
        return std::string("Compressed bitmaps are not supported - ") + sourcePath;
    case Failure::ColourSpaceWouldBeLost:
        return std::string("The picture's colour profile or colour space would be lost (only sRGB is converted) - ")
            + sourcePath;
    case Failure::InvalidDimensions:
        return std::string("Invalid bitmap dimensions - ") + sourcePath;
    case Failure::BadPixelDataOffset:
        return std::string("Bad pixel data offset - ") + sourcePath;
    case Failure::TooManyColours:
        // Row and column are never negative; each is written after one blank.
        return "Too many different colors at " + std::to_string(problem.row) + ". row and "
            + std::to_string(problem.column) + ". column of " + sourcePath + " Lossless conversion not possible.";
    case Failure::Aborted:
        return std::string("Aborted by user - ") + sourcePath;
    case Failure::TryDifferentOptimization:
        return std::string("Try different optimization - ") + sourcePath;
    // The failure concerns the output, so the destination path is named instead of the source.
    case Failure::CannotWrite:
        return std::string("Cannot write file - ") + destinationPath;
    case Failure::NotEnoughMemory:
        return std::string("Not enough memory - ") + sourcePath;
    case Failure::DuplicateDestination:
        return std::string("Duplicate destination - ") + destinationPath;
    case Failure::NotOpaque:
        return "Transparent pixel at " + std::to_string(problem.row) + ". row and " + std::to_string(problem.column)
            + ". column of " + sourcePath + " Lossless conversion not possible.";
    case Failure::OutsidePalette:
        return "Colour outside the palette at " + std::to_string(problem.row) + ". row and " + std::to_string(problem.column)
            + ". column of " + sourcePath;
    case Failure::UnsupportedMasks:
        return std::string("Colour masks other than distinct whole bytes are not supported - ") + sourcePath;
    case Failure::BadPalette:
        return std::string("Bad palette size - ") + sourcePath;
    case Failure::UndefinedPixel:
        return "Undefined pixel at " + std::to_string(problem.row) + ". row and " + std::to_string(problem.column)
            + ". column of " + sourcePath + " Lossless conversion not possible.";
    case Failure::SixteenBit:
        return std::string("16-bit colours have no single 24-bit form - ") + sourcePath;
    case Failure::RunPastRow:
        return "Run past the row's end at " + std::to_string(problem.row) + ". row and " + std::to_string(problem.column)
            + ". column of " + sourcePath;
    }
    // Reached only by a value outside the listed enumerators, which then gets an empty line like
    // Failure::None.
    return {};
}

} // namespace

std::string FailureLine(const Problem &problem, const std::string &sourcePath, const std::string &destinationPath)
{
    std::string line = LineOf(problem, sourcePath, destinationPath);
    // A reason is only added to a non-empty line, so one carried by an Interrupted problem is
    // dropped.
    if (!line.empty() && !problem.reason.empty())
        line += " (" + problem.reason + ")";
    return line;
}

std::string ReasonOf(const std::error_code &error)
{
    std::string reason = error.message();
    // Trimming stops at the first other character: "Access is denied.\r\n" becomes "Access is
    // denied". A message made only of these characters becomes empty, and FailureLine then adds no
    // parentheses.
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

} // namespace bmp24to8
