// The Win32 windows' classes; their controls' identifiers are the control
// table's (windowlogic/controls.h). The window's driver in the tests finds
// them by these.
#pragma once

#include "controls.h"

namespace win32 {

inline constexpr wchar_t kMainClass[] = L"bmp24to8Form1";
inline constexpr wchar_t kErrorListClass[] = L"bmp24to8ErrorList";
// The windows' icons in the program's resources; the first is the program's own in Explorer.
inline constexpr int kMainIcon = 1;
inline constexpr int kErrorListIcon = 2;

} // namespace win32
