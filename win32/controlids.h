// The Win32 window's controls, by the names the other windows give them; the
// window's driver in the tests finds them by these numbers.
#pragma once

namespace win32 {

enum ControlId : int {
    kCheck2 = 101, kOption3, kOption2, kOption1, kCommand4, kCheck1, kCommand3, kText3, kCommand2, kText2,
    kDir2, kDrive2, kCommand1, kText1, kFile1, kDir1, kDrive1, kLabel1,
};
inline constexpr wchar_t kMainClass[] = L"bmp24to8Form1";
inline constexpr wchar_t kErrorListClass[] = L"bmp24to8ErrorList";

} // namespace win32
