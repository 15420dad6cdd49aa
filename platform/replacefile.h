// Replacing a file atomically: the temporary file's name, shared by each
// system's half (replacefile-posix.cpp, replacefile-windows.cpp).
#pragma once

#include <string>

namespace platform {

// A short, free-looking name for a temporary file: ".bmp24to8-" and six letters.
std::string TemporaryName();

} // namespace platform
