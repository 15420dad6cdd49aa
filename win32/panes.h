// The Win32 window's drive list, on the system's own combo box: the system's
// drives, each with its label ("c: [System]").
#pragma once

#include "bmp24to8/platform.h"

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

using platform::Wide;
inline std::string Utf8(const std::wstring &wide) { return platform::Utf8(wide.c_str()); }

class DriveList
{
public:
    void Attach(HWND box) { box_ = box; }
    // Lists the drives again and selects the one that holds `path`.
    void Fill(const std::string &path);
    // The selected drive's root ("C:\"), or empty.
    std::string Selected() const;

private:
    HWND box_ = nullptr;
    std::vector<std::string> roots_;
};

// Fills a list or combo box with texts, drawn once at the end.
void SetItems(HWND box, UINT reset, UINT add, const std::vector<std::wstring> &items);

} // namespace win32
