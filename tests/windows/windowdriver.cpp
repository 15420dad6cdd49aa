// Drives the Win32 window from outside, as a user's clicks would: finds its
// main window, sets the options, presses its commands by their controls'
// numbers, and prints (in UTF-8) what its boxes, its error list and a message
// box show. The test types and points with xdotool; this tells it where the
// controls are and what the window shows then.
//
//   windowdriver convert 0|1 none|dos|boot   Convert ALL files with these options
//   windowdriver single                      Process a single file with none highlighted
//   windowdriver state                       the lists, the folder lists' highlighted entries, the options
//   windowdriver where NAME                  the control's centre on the screen: "X Y"
//   windowdriver tip NAME                    "tip: ok" once NAME's tool tip shows, else what showed
//   windowdriver running                     waits until a run has begun
//   windowdriver ended                       waits until the run has ended, then reports
//   windowdriver close                       close the window
#include "controlids.h"

#include <windows.h>
#include <commctrl.h>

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

// The counter, where the error list is and whether the keyboard stayed with
// the main window, then the list's text as it stands.
void report(HWND main)
{
    std::printf("counter: %s\n", textOf(GetDlgItem(main, windowlogic::Text3)).c_str());
    HWND list = FindWindowW(kErrorListClass, nullptr);
    HWND text = list ? FindWindowExW(list, nullptr, L"EDIT", nullptr) : nullptr;
    if (list) {
        RECT a, b, both;
        GetWindowRect(main, &a);
        GetWindowRect(list, &b);
        std::printf("list: %s, %s, keyboard with %s\n", IsWindowVisible(list) ? "shown" : "hidden",
                    IntersectRect(&both, &a, &b) ? "over the window" : "beside it",
                    GetForegroundWindow() == main ? "the window" : "another window");
    }
    std::printf("%s", text ? textOf(text).c_str() : "");
}

const windowlogic::Control *named(const char *name)
{
    for (const windowlogic::Control &control : windowlogic::kControls)
        if (std::strcmp(control.name, name) == 0)
            return &control;
    return nullptr;
}

// Until a run has begun (Convert ALL files disabled) or ended (usable again).
// Read from the control's style, not asked of the window: a message sent to
// the window waits for its next pass of the event loop and slows the run.
void waitRun(HWND main, bool ended)
{
    for (int i = 0; i < 60000 && bool(IsWindowEnabled(GetDlgItem(main, windowlogic::Command2))) != ended; ++i)
        Sleep(1);
}

// The tool tip showing now in the window's thread, if any.
std::string tipShown(HWND main)
{
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    std::string shown;
    EnumThreadWindows(thread, [](HWND window, LPARAM found) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (IsWindowVisible(window) && lstrcmpiW(name, TOOLTIPS_CLASSW) == 0)
            *reinterpret_cast<std::string *>(found) = textOf(window);
        return TRUE;
    }, LPARAM(&shown));
    return shown;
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
    if ((what == "where" || what == "tip") && argc == 3 && named(argv[2])) {
        HWND control = GetDlgItem(main, named(argv[2])->id);
        RECT at;
        GetWindowRect(control, &at);
        if (what == "where") {
            std::printf("%ld %ld\n", (at.left + at.right) / 2, (at.top + at.bottom) / 2);
            return 0;
        }
        std::string shown;
        for (int i = 0; i < 1000 && shown != named(argv[2])->toolTip; ++i, Sleep(10))
            shown = tipShown(main);
        std::printf("tip: %s\n", shown == named(argv[2])->toolTip ? "ok" : shown.c_str());
        return 0;
    }
    if (what == "running" || what == "ended") {
        waitRun(main, what == "ended");
        if (what == "ended")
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
        std::printf("destination: %s\n", entries(windowlogic::Dir2, true).c_str());
        // Whether the folder list can scroll to the end of its widest name.
        RECT inside;
        GetClientRect(GetDlgItem(main, windowlogic::Dir1), &inside);
        std::printf("sideways: %d\n", int(SendMessageW(GetDlgItem(main, windowlogic::Dir1), LB_GETHORIZONTALEXTENT, 0, 0) > inside.right));
        // The drive shown.
        HWND drive = GetDlgItem(main, windowlogic::Drive1);
        const auto chosen = SendMessageW(drive, CB_GETCURSEL, 0, 0);
        std::wstring text(size_t(std::max<LRESULT>(0, SendMessageW(drive, CB_GETLBTEXTLEN, WPARAM(chosen), 0))) + 1, L'\0');
        text.resize(size_t(std::max<LRESULT>(0, SendMessageW(drive, CB_GETLBTEXT, WPARAM(chosen), LPARAM(text.data())))));
        std::printf("drive: %s\n", chosen < 0 ? "" : std::string(text.begin(), text.end()).c_str());
        std::printf("highlighted: %s\n", entries(windowlogic::File1, true).c_str());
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
