// The operating system's services, as the program needs them: everything that
// differs between systems lives behind these functions, in posix.cpp and
// windows.cpp (and the writer's, in replacefile-posix.cpp and
// replacefile-windows.cpp), declared by subject in files.h, paths.h and
// streams.h.
// Paths are as the system spells them: bytes on Unix-like systems, where a
// name need not be valid UTF-8, and UTF-8 on Windows.
#pragma once

#include "bmp24to8/files.h"
#include "bmp24to8/paths.h"
#include "bmp24to8/streams.h"
