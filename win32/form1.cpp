// The main window on the plain Win32 API: the same controls at the same
// places, captions and access keys as the Qt window, the "Error list" window
// beside it, and the fade-in. What the commands do is the window logic's.
#include "controlids.h"
#include "panes.h"

#include "fade.h"
#include "identity.h"
#include "windowlogic.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace windowlogic;
using win32::Utf8;
using win32::Wide;

using Id = win32::ControlId;
using namespace win32;
constexpr UINT_PTR kFadeTimer = 1;

// Where each control goes, in twips: 15 to a pixel at 96 dots per inch.
struct Placed
{
    Id id;
    const wchar_t *kind;
    const wchar_t *text;
    DWORD style;
    int left, top, width, height;
};
const Placed kControls[] = {
    {kDrive1, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 120, 120, 2415, 3000},
    {kDir1, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 120, 480, 2415, 1890},
    {kFile1, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 120, 2760, 2415, 2040},
    {kText1, L"EDIT", L"*.bmp", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 120, 2400, 1815, 285},
    {kCommand1, L"BUTTON", L"Process a &single file", BS_PUSHBUTTON | WS_TABSTOP, 2760, 2520, 2415, 495},
    {kDrive2, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 2760, 120, 2415, 3000},
    {kDir2, L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 2760, 480, 2415, 1890},
    {kText2, L"EDIT", L"0 %", ES_CENTER | ES_READONLY | WS_BORDER | WS_TABSTOP, 3120, 3120, 1695, 285},
    {kCommand2, L"BUTTON", L"Convert &ALL files", BS_PUSHBUTTON | WS_TABSTOP, 2760, 3480, 2415, 495},
    {kText3, L"EDIT", L"", ES_CENTER | ES_READONLY | WS_BORDER | WS_TABSTOP, 2760, 4080, 2415, 285},
    {kCommand3, L"BUTTON", L"A&bort", BS_PUSHBUTTON | WS_TABSTOP, 4440, 4440, 735, 375},
    {kCheck1, L"BUTTON", L"&Take advantage of 4-bit BMP format", BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 2760, 4440, 1575, 375},
    {kCommand4, L"BUTTON", L"&Reload", BS_PUSHBUTTON | WS_TABSTOP, 1920, 2415, 615, 285},
    {kLabel1, L"STATIC", L"Optimization for special purposes", 0, 120, 4920, 2895, 255},
    {kOption1, L"BUTTON", L"None.", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 3120, 4920, 2055, 255},
    {kOption2, L"BUTTON", L"Ensure that screen edges are dark in 4-bit mode under DOS", BS_AUTORADIOBUTTON, 120, 5160, 5055, 255},
    {kOption3, L"BUTTON", L"Prepare for using this image as Windows XP boot screen", BS_AUTORADIOBUTTON, 120, 5400, 5055, 255},
    {kCheck2, L"BUTTON", L"=", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, 2520, 1080, 255, 615},
};

// Binds a system call by name at its first use, as the fade asks.
template <typename Function>
Function *bound(const wchar_t *library, const char *name)
{
    return reinterpret_cast<Function *>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(library), name)));
}

class Form1 final : public WindowView
{
public:
    Form1(HINSTANCE instance, int dpi) : instance_(instance), dpi_(dpi), logic_(*this), fade_(version()) {}

    bool Create();
    void StartAt(const std::wstring &path);
    // Whether the message belongs to one of the program's windows' keyboard handling.
    bool Dialog(MSG &message) { return IsDialogMessageW(main_, &message) || (errors_ && IsDialogMessageW(errors_, &message)); }

    static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK ErrorListProcedure(HWND window, UINT message, WPARAM w, LPARAM l);

    // The window logic's view.
    bool fourBitWanted() const override { return SendMessageW(item(kCheck1), BM_GETCHECK, 0, 0) != BST_UNCHECKED; }
    bmp24to8::PalettePlacement palettePlacement() const override
    {
        if (SendMessageW(item(kOption1), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return bmp24to8::PalettePlacement::None;
        return SendMessageW(item(kOption2), BM_GETCHECK, 0, 0) == BST_CHECKED ? bmp24to8::PalettePlacement::Dos
                                                                                : bmp24to8::PalettePlacement::BootScreen;
    }
    std::string sourceFolder() const override { return dir1_.Path(); }
    std::string destinationFolder() const override { return dir2_.Path(); }
    int listCount() const override { return file1_.Count(); }
    int listIndex() const override { return file1_.Index(); }
    std::string listName(int index) const override { return file1_.Name(index); }
    bool linked() const override { return SendMessageW(item(kCheck2), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void openFolder(Pane pane, const std::string &path) override;
    void setText(Box box, const std::string &text) override { SetWindowTextW(item(box == Box::Progress ? kText2 : kText3), Wide(text).c_str()); }
    void setControlsEnabled(bool enabled) override
    {
        for (const Id id : {kDrive1, kDrive2, kDir1, kDir2, kText1, kFile1, kCommand1, kCommand2, kCheck1})
            EnableWindow(item(id), enabled);
    }
    void focusCommand(Command command) override { SetFocus(item(command == Command::SingleFile ? kCommand1 : kCommand2)); }
    void showMessage(const std::string &text) override { MessageBoxW(main_, Wide(text).c_str(), Wide(std::string(identity::kTitle)).c_str(), MB_OK); }
    void beep() override { MessageBeep(MB_OK); }
    void errorAdded(const std::string &line) override;
    void errorsCleared() override
    {
        if (errors_)
            SetWindowTextW(errorText_, L"");
    }
    bool yield() override;

private:
    static DWORD version()
    {
        using GetVersionCall = DWORD WINAPI();
        GetVersionCall *call = bound<GetVersionCall>(L"kernel32.dll", "GetVersion");
        return call ? call() : 0;
    }
    int pixels(int twips) const { return MulDiv(twips, dpi_, 1440); }
    HWND item(Id id) const { return GetDlgItem(main_, id); }
    HFONT font(const wchar_t *face, int hundredthsOfPoints, bool bold) const
    {
        return CreateFontW(-MulDiv(hundredthsOfPoints, dpi_, 7200), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                           0, CLEARTYPE_QUALITY, 0, face);
    }
    void command(int id, int notification);
    void tick();
    void placeErrorList();

    HINSTANCE instance_;
    int dpi_;
    HWND main_ = nullptr;
    HWND errors_ = nullptr;
    HWND errorText_ = nullptr;
    win32::DriveList drive1_, drive2_;
    win32::FolderList dir1_, dir2_;
    win32::FileList file1_;
    WindowLogic logic_;
    Fade fade_;
    BYTE alpha_ = 255;
    bool ending_ = false;
};

Form1 *theForm = nullptr;

bool Form1::Create()
{
    RECT frame = {0, 0, pixels(5280), pixels(5715)};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    main_ = CreateWindowExW(0, kMainClass, Wide(std::string(identity::kTitle)).c_str(), style, work.left + (work.right - work.left - width) / 2,
                            work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr, instance_, this);
    if (!main_)
        return false;
    const HFONT dialog = font(L"MS Sans Serif", 825, false);
    const HFONT boxes = font(L"MS Sans Serif", 975, true);
    const HFONT small = font(L"MS Serif", 675, false);
    for (const Placed &control : kControls) {
        HWND made = CreateWindowExW(control.id == kText1 || control.id == kText2 || control.id == kText3 ? WS_EX_CLIENTEDGE : 0,
                                    control.kind, control.text, WS_CHILD | WS_VISIBLE | control.style, pixels(control.left),
                                    pixels(control.top), pixels(control.width), pixels(control.height), main_,
                                    HMENU(INT_PTR(control.id)), instance_, nullptr);
        const bool isSmall = control.id == kCheck1 || control.id == kCommand4;
        const bool isBox = control.id == kText2 || control.id == kText3;
        SendMessageW(made, WM_SETFONT, WPARAM(isSmall ? small : isBox ? boxes : dialog), FALSE);
    }
    SendMessageW(item(kOption3), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(item(kCheck1), BM_SETCHECK, BST_CHECKED, 0);
    drive1_.Attach(item(kDrive1));
    drive2_.Attach(item(kDrive2));
    dir1_.Attach(item(kDir1));
    dir2_.Attach(item(kDir2));
    file1_.Attach(item(kFile1));
    // The file list takes the mask first; both sides start in the current folder.
    file1_.SetPattern("*.bmp");
    wchar_t current[32768];
    GetCurrentDirectoryW(32768, current);
    openFolder(Pane::SourceFolders, Utf8(current));
    openFolder(Pane::DestinationFolders, Utf8(current));
    SetFocus(item(kDrive1));
    // Shown at the first tick of the fade's timer.
    SetTimer(main_, kFadeTimer, 5, nullptr);
    return true;
}

void Form1::openFolder(Pane pane, const std::string &path)
{
    if (pane == Pane::SourceFiles) {
        file1_.SetPath(path);
        return;
    }
    win32::FolderList &folders = pane == Pane::SourceFolders ? dir1_ : dir2_;
    if (!folders.SetPath(path))
        return;
    (pane == Pane::SourceFolders ? drive1_ : drive2_).Fill(folders.Path());
    if (pane == Pane::SourceFolders)
        logic_.SourceFolderShown(folders.Path());
}

void Form1::StartAt(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        logic_.AppendError(bmp24to8::FailureLine({bmp24to8::Failure::CannotOpen}, Utf8(path), {}));
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        openFolder(Pane::SourceFolders, Utf8(path));
        return;
    }
    wchar_t full[32768];
    wchar_t *name = nullptr;
    if (GetFullPathNameW(path.c_str(), 32768, full, &name) == 0 || !name)
        return;
    const std::string fileName = Utf8(name);
    *name = L'\0';
    openFolder(Pane::SourceFolders, Utf8(full));
    file1_.Highlight(fileName);
}

void Form1::command(int id, int notification)
{
    switch (id) {
    case kCommand1: logic_.ProcessSingleFile(); break;
    case kCommand2: logic_.ConvertAllFiles(); break;
    case kCommand3: logic_.Abort(); break;
    case kCommand4:
        dir1_.Refresh();
        dir2_.Refresh();
        file1_.Refresh();
        break;
    case kCheck2: logic_.LinkPressed(); break;
    case kText1:
        if (notification == EN_CHANGE) {
            wchar_t mask[1024] = {};
            GetWindowTextW(item(kText1), mask, 1024);
            file1_.SetPattern(Utf8(mask));
        }
        break;
    case kDrive1:
    case kDrive2:
        if (notification == CBN_SELCHANGE) {
            const bool source = id == kDrive1;
            logic_.DriveChosen(source ? Pane::SourceFolders : Pane::DestinationFolders, (source ? drive1_ : drive2_).Selected());
            // A drive that cannot be read changes nothing: its list shows the folder's drive again.
            (source ? drive1_ : drive2_).Fill((source ? dir1_ : dir2_).Path());
        }
        break;
    case kDir1:
    case kDir2:
        if (notification == LBN_DBLCLK)
            openFolder(id == kDir1 ? Pane::SourceFolders : Pane::DestinationFolders, (id == kDir1 ? dir1_ : dir2_).Highlighted());
        break;
    }
}

void Form1::tick()
{
    const Fade::Tick tick = fade_.NextTick();
    if (tick.nudge) {
        RECT at;
        GetWindowRect(main_, &at);
        SetWindowPos(main_, nullptr, -10000, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(main_, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (tick.stop)
        KillTimer(main_, kFadeTimer);
    if (tick.alpha) {
        using GetLong = LONG WINAPI(HWND, int);
        using SetLong = LONG WINAPI(HWND, int, LONG);
        using SetLayered = BOOL WINAPI(HWND, COLORREF, BYTE, DWORD);
        static GetLong *getLong = bound<GetLong>(L"user32.dll", "GetWindowLongA");
        static SetLong *setLong = bound<SetLong>(L"user32.dll", "SetWindowLongA");
        static SetLayered *setLayered = bound<SetLayered>(L"user32.dll", "SetLayeredWindowAttributes");
        if (getLong && setLong && setLayered) {
            setLong(main_, GWL_EXSTYLE, getLong(main_, GWL_EXSTYLE) | WS_EX_LAYERED);
            alpha_ = AlphaByte(*tick.alpha);
            setLayered(main_, 0, alpha_, LWA_ALPHA);
        }
    }
    if (!IsWindowVisible(main_))
        ShowWindow(main_, SW_SHOW);
}

void Form1::errorAdded(const std::string &line)
{
    if (!errors_) {
        errors_ = CreateWindowExW(WS_EX_TOOLWINDOW, kErrorListClass, L"Error list", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                  0, 0, pixels(4695), pixels(3255 + 400), main_, nullptr, instance_, this);
        RECT inside;
        GetClientRect(errors_, &inside);
        errorText_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                                     inside.right, inside.bottom, errors_, nullptr, instance_, nullptr);
        SendMessageW(errorText_, WM_SETFONT, WPARAM(font(L"MS Sans Serif", 825, false)), FALSE);
    }
    if (!IsWindowVisible(errors_) || IsIconic(errors_)) {
        placeErrorList();
        ShowWindow(errors_, SW_SHOWNOACTIVATE);
    }
    // In front whenever something is added, yet the keyboard stays where it is.
    SetWindowPos(errors_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const std::wstring entry = Wide(line + "\r\n\r\n");
    const auto end = GetWindowTextLengthW(errorText_);
    SendMessageW(errorText_, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(errorText_, EM_REPLACESEL, FALSE, LPARAM(entry.c_str()));
}

void Form1::placeErrorList()
{
    // Beside the main window: right, left, below, above; where none has room, right of it on the screen's edge.
    RECT main;
    RECT list;
    GetWindowRect(main_, &main);
    GetWindowRect(errors_, &list);
    const int width = list.right - list.left;
    const int height = list.bottom - list.top;
    MONITORINFO screen = {};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST), &screen);
    const RECT room = screen.rcWork;
    const int gap = pixels(120);
    const POINT places[] = {{main.right + gap, main.top}, {main.left - gap - width, main.top},
                            {main.left, main.bottom + gap}, {main.left, main.top - gap - height}};
    POINT chosen = {room.right - width, main.top};
    for (const POINT &place : places) {
        if (place.x >= room.left && place.y >= room.top && place.x + width <= room.right && place.y + height <= room.bottom) {
            chosen = place;
            break;
        }
    }
    SetWindowPos(errors_, nullptr, chosen.x, chosen.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form1::yield()
{
    MSG message;
    while (!ending_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ending_ = true;
            break;
        }
        if (!Dialog(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return !ending_;
}

LRESULT CALLBACK Form1::MainProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    Form1 *form = theForm;
    switch (message) {
    case WM_COMMAND:
        if (form && form->main_)
            form->command(LOWORD(w), HIWORD(w));
        return 0;
    case WM_TIMER:
        if (form && w == kFadeTimer)
            form->tick();
        return 0;
    case WM_CTLCOLORSTATIC:
        // The read-only boxes keep a white ground, as the other window shows them.
        if (form && (HWND(l) == form->item(kText2) || HWND(l) == form->item(kText3)))
            return LRESULT(GetSysColorBrush(COLOR_WINDOW));
        break;
    case WM_CLOSE:
        // Closing the main window ends the program, whatever else is open; a
        // conversion waiting in a yield learns of it there and returns at once.
        if (form)
            form->ending_ = true;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK Form1::ErrorListProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    Form1 *form = theForm;
    if (message == WM_SIZE && form && form->errorText_)
        MoveWindow(form->errorText_, 0, 0, LOWORD(l), HIWORD(l), TRUE);
    if (message == WM_CLOSE && form) {
        // Closing the list discards it with its text.
        form->errors_ = form->errorText_ = nullptr;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    WNDCLASSW main = {};
    main.lpfnWndProc = Form1::MainProcedure;
    main.hInstance = instance;
    main.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // the arrow
    main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    main.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    main.lpszClassName = kMainClass;
    WNDCLASSW list = main;
    list.lpfnWndProc = Form1::ErrorListProcedure;
    list.lpszClassName = kErrorListClass;
    if (!RegisterClassW(&main) || !RegisterClassW(&list))
        return 1;

    auto form = std::make_unique<Form1>(instance, dpi);
    theForm = form.get();
    if (!form->Create())
        return 1;
    // "Open with": of several paths, the first that exists is opened, and each
    // one before it that does not is reported in the error list.
    int count = 0;
    if (wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            if (GetFileAttributesW(arguments[i]) != INVALID_FILE_ATTRIBUTES) {
                form->StartAt(arguments[i]);
                break;
            }
            form->StartAt(arguments[i]);
        }
        LocalFree(arguments);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!form->Dialog(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    theForm = nullptr;
    return 0;
}
