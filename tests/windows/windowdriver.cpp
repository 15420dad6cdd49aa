// Drives the Win32 window from outside, as a user's clicks would: finds its
// main window, sets the options, presses its commands by their controls'
// numbers, and prints (in UTF-8) what its boxes, its error list and a message
// box show.
//
//   windowdriver convert 0|1 none|dos|boot   Convert ALL files with these options
//   windowdriver abort                       Convert ALL files, Abort after the first file
//   windowdriver single                      Process a single file with none highlighted
//   windowdriver state                       the file list, the folder list's highlighted entry, the options
//   windowdriver close                       close the window
#include "controlids.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace win32;

std::string textOf(HWND window)
{
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
    std::string utf8(size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
    return utf8;
}

// A top-level window of that class (and title), waited for up to 60 s.
HWND waitFor(const wchar_t *className, const wchar_t *title = nullptr)
{
    for (int i = 0; i < 6000; ++i) {
        if (HWND found = FindWindowW(className, title); found && IsWindowVisible(found))
            return found;
        Sleep(10);
    }
    return nullptr;
}

void press(HWND main, int id, bool wait)
{
    const WPARAM command = MAKEWPARAM(id, BN_CLICKED);
    if (wait)
        SendMessageW(main, WM_COMMAND, command, LPARAM(GetDlgItem(main, id)));
    else
        PostMessageW(main, WM_COMMAND, command, LPARAM(GetDlgItem(main, id)));
}

void report(HWND main)
{
    std::printf("counter: %s\n", textOf(GetDlgItem(main, windowlogic::Text3)).c_str());
    HWND list = FindWindowW(kErrorListClass, nullptr);
    HWND text = list ? FindWindowExW(list, nullptr, L"EDIT", nullptr) : nullptr;
    std::printf("%s", text ? textOf(text).c_str() : "");
}

} // namespace

int main(int argc, char *argv[])
{
    HWND main = waitFor(kMainClass);
    if (!main || argc < 2)
        return 2;
    const std::string what = argv[1];
    if (what == "convert" && argc == 4) {
        SendMessageW(GetDlgItem(main, windowlogic::Check1), BM_SETCHECK, std::strcmp(argv[2], "1") == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        const char *names[] = {"none", "dos", "boot"};
        const int options[] = {windowlogic::Option1, windowlogic::Option2, windowlogic::Option3};
        for (int i = 0; i < 3; ++i)
            SendMessageW(GetDlgItem(main, options[i]), BM_SETCHECK, std::strcmp(argv[3], names[i]) == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        press(main, windowlogic::Command2, true);
        report(main);
        return 0;
    }
    if (what == "abort") {
        press(main, windowlogic::Command2, false);
        while (textOf(GetDlgItem(main, windowlogic::Text3)).rfind("1 of ", 0) != 0)
            Sleep(1);
        press(main, windowlogic::Command3, false);
        Sleep(50);
        while (!IsWindowEnabled(GetDlgItem(main, windowlogic::Command2)))
            Sleep(10);
        report(main);
        return 0;
    }
    if (what == "single") {
        SendMessageW(GetDlgItem(main, windowlogic::File1), LB_SETCURSEL, WPARAM(-1), 0);
        press(main, windowlogic::Command1, false);
        wchar_t title[256] = {};
        GetWindowTextW(main, title, 256);
        HWND box = waitFor(L"#32770", title);
        if (!box)
            return 1;
        for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child; child = FindWindowExW(box, child, L"Static", nullptr))
            if (!textOf(child).empty())
                std::printf("message: %s\n", textOf(child).c_str());
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return 0;
    }
    if (what == "state") {
        const auto entries = [main](int id, bool highlightedOnly) {
            HWND list = GetDlgItem(main, id);
            const auto highlighted = SendMessageW(list, LB_GETCURSEL, 0, 0);
            std::string shown;
            for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
                std::wstring text(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
                text.resize(size_t(SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()))));
                std::string utf8(size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr)), '\0');
                WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), int(utf8.size()), nullptr, nullptr);
                utf8.erase(0, std::min(utf8.size(), utf8.find_first_not_of(' ')));   // the folder list's indent
                if (!highlightedOnly || i == highlighted)
                    shown += (shown.empty() ? "" : "|") + utf8;
            }
            return shown;
        };
        std::printf("files: %s\n", entries(windowlogic::File1, false).c_str());
        std::printf("folder: %s\n", entries(windowlogic::Dir1, true).c_str());
        // The drive shown.
        HWND drive = GetDlgItem(main, windowlogic::Drive1);
        const auto chosen = SendMessageW(drive, CB_GETCURSEL, 0, 0);
        std::wstring text(size_t(std::max<LRESULT>(0, SendMessageW(drive, CB_GETLBTEXTLEN, WPARAM(chosen), 0))) + 1, L'\0');
        text.resize(size_t(std::max<LRESULT>(0, SendMessageW(drive, CB_GETLBTEXT, WPARAM(chosen), LPARAM(text.data())))));
        std::printf("drive: %s\n", chosen < 0 ? "" : std::string(text.begin(), text.end()).c_str());
        std::printf("options:");
        for (const int id : {windowlogic::Check1, windowlogic::Option1, windowlogic::Option2, windowlogic::Option3, windowlogic::Check2})
            std::printf(" %d", int(SendMessageW(GetDlgItem(main, id), BM_GETCHECK, 0, 0)));
        std::printf("\n");
        return 0;
    }
    if (what == "close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    return 2;
}
