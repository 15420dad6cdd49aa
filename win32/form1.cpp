// The main window on the plain Win32 API: the control table's controls at
// their places, the "Error list" window and the fade. It draws and forwards:
// what its controls do is the window logic's.
#include "controlids.h"

#include "fade.h"
#include "identity.h"
#include "windowlogic.h"

#include "bmp24to8/platform.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace windowlogic;
using platform::Wide;
std::string Utf8(const std::wstring &wide) { return platform::Utf8(wide.c_str()); }

constexpr UINT_PTR kFadeTimer = 1;
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kListStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;   // a fixed border, no minimise or maximise
constexpr int kDropDownTwips = 3000;   // how far a drive list opens

// Each kind of control as the system's own class and styles.
struct Made
{
    const wchar_t *className;
    DWORD style;
    DWORD extended;
};
Made madeAs(Kind kind)
{
    // A name wider than the list scrolls sideways rather than being cut off.
    constexpr DWORD list = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;
    switch (kind) {
    case Kind::DriveList: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case Kind::FolderList:
    case Kind::FileList: return {L"LISTBOX", list, 0};
    case Kind::TextBox: return {L"EDIT", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case Kind::ReadOnlyBox: return {L"EDIT", ES_CENTER | ES_READONLY | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case Kind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case Kind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0};
    case Kind::ToggleButton: return {L"BUTTON", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, 0};
    case Kind::OptionButton: return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case Kind::Label: break;
    }
    return {L"STATIC", 0, 0};
}

// Fills a list or combo box with texts, drawn once at the end. A list box
// learns how wide its widest text is, so that it can scroll to its end.
void setItems(HWND box, UINT reset, UINT add, const std::vector<std::wstring> &items)
{
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, reset, 0, 0);
    for (const std::wstring &item : items)
        SendMessageW(box, add, 0, LPARAM(item.c_str()));
    if (add == LB_ADDSTRING) {
        HDC context = GetDC(box);
        const HGDIOBJ before = SelectObject(context, HGDIOBJ(SendMessageW(box, WM_GETFONT, 0, 0)));
        LONG widest = 0;
        for (const std::wstring &item : items) {
            SIZE size = {};
            GetTextExtentPoint32W(context, item.c_str(), int(item.size()), &size);
            widest = std::max(widest, size.cx);
        }
        SelectObject(context, before);
        ReleaseDC(box, context);
        // The text's margin on either side.
        SendMessageW(box, LB_SETHORIZONTALEXTENT, WPARAM(widest + 2 * GetSystemMetrics(SM_CXEDGE)), 0);
    }
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
}

std::vector<std::wstring> wide(const std::vector<std::string> &texts)
{
    std::vector<std::wstring> made;
    for (const std::string &text : texts)
        made.push_back(Wide(text));
    return made;
}

// Binds a system call by name at its first use, as the fade asks.
template <typename Function>
Function *bound(const wchar_t *library, const char *name)
{
    return reinterpret_cast<Function *>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(library), name)));
}

// A window made layered and given an opacity, through calls bound by name.
void applyOpacity(void *hWnd, int alpha)
{
    using GetLong = LONG WINAPI(HWND, int);
    using SetLong = LONG WINAPI(HWND, int, LONG);
    using SetLayered = BOOL WINAPI(HWND, COLORREF, BYTE, DWORD);
    static GetLong *getLong = bound<GetLong>(L"user32.dll", "GetWindowLongA");
    static SetLong *setLong = bound<SetLong>(L"user32.dll", "SetWindowLongA");
    static SetLayered *setLayered = bound<SetLayered>(L"user32.dll", "SetLayeredWindowAttributes");
    const HWND window = HWND(hWnd);
    if (getLong && setLong && setLayered) {
        setLong(window, GWL_EXSTYLE, getLong(window, GWL_EXSTYLE) | WS_EX_LAYERED);
        setLayered(window, 0, BYTE(alpha), LWA_ALPHA);
    }
}

class Form1 final : public WindowView
{
public:
    Form1(HINSTANCE instance, int dpi) : instance_(instance), dpi_(dpi), logic_(*this), fade_(version()) {}
    ~Form1() override
    {
        for (HFONT made : fonts_)
            DeleteObject(made);
    }

    bool Create();
    WindowLogic &logic() { return logic_; }
    // Whether the message belongs to one of the program's windows' keyboard handling.
    bool Dialog(MSG &message);

    static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK ErrorListProcedure(HWND window, UINT message, WPARAM w, LPARAM l);

    // The window logic's view.
    bool isOn(ControlId id) const override { return SendMessageW(item(id), BM_GETCHECK, 0, 0) != BST_UNCHECKED; }
    void setText(ControlId box, const std::string &text) override { SetWindowTextW(item(box), Wide(text).c_str()); }
    void setEnabled(ControlId id, bool enabled) override
    {
        // A control disabled while it has the keyboard hands it on in the
        // keyboard's order, as a dialog does, so that Tab and Space go on working.
        if (!enabled && GetFocus() == item(id))
            SetFocus(GetNextDlgTabItem(main_, item(id), FALSE));
        EnableWindow(item(id), enabled);
    }
    void focus(ControlId id) override { SetFocus(item(id)); }
    void showFolders(ControlId list, const std::vector<FolderEntry> &entries, int current) override;
    void showFiles(const std::vector<std::string> &names, int highlighted) override;
    int highlightedFile() const override { return int(SendMessageW(item(File1), LB_GETCURSEL, 0, 0)); }
    void showDrives(ControlId list, const std::vector<std::string> &drives, int chosen) override
    {
        setItems(item(list), CB_RESETCONTENT, CB_ADDSTRING, wide(drives));
        SendMessageW(item(list), CB_SETCURSEL, WPARAM(chosen), 0);
    }
    void showMessage(const std::string &text) override { MessageBoxW(main_, Wide(text).c_str(), Wide(std::string(identity::kTitle)).c_str(), MB_OK); }
    void beep() override { MessageBeep(MB_OK); }
    ListState errorListState() const override;
    ScreenGeometry screen() const override;
    void showErrorList(const ListPlace &place) override;
    void restoreErrorList() override { ShowWindow(errors_, SW_SHOWNOACTIVATE); }
    void raiseErrorList() override { SetWindowPos(errors_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }
    void appendErrorText(const std::string &entry) override;
    void clearErrorText() override;
    bool yield() override;

private:
    static DWORD version()
    {
        using GetVersionCall = DWORD WINAPI();
        GetVersionCall *call = bound<GetVersionCall>(L"kernel32.dll", "GetVersion");
        return call ? call() : 0;
    }
    int pixels(int twips) const { return MulDiv(twips, dpi_, 1440); }
    HWND item(ControlId id) const { return GetDlgItem(main_, id); }
    HFONT madeFont(Font font) const
    {
        const FontLook look = FontOf(font);
        return CreateFontW(-MulDiv(look.hundredthsOfPoints, dpi_, 7200), 0, 0, 0, look.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, Wide(look.face).c_str());
    }
    void command(int id, int notification);
    void tick();
    void makeErrorList();
    void makeToolTips();

    HINSTANCE instance_;
    int dpi_;
    HWND main_ = nullptr;
    HWND errors_ = nullptr;
    HWND errorText_ = nullptr;
    std::array<HFONT, 3> fonts_{};   // by Font: made once, freed with the window
    WindowLogic logic_;
    Fade fade_;
    MakeTrans makeTrans_{applyOpacity};
    bool ending_ = false;
};

Form1 *theForm = nullptr;

bool Form1::Create()
{
    RECT frame = {0, 0, pixels(kMainWidth), pixels(kMainHeight)};
    AdjustWindowRectEx(&frame, kMainStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    main_ = CreateWindowExW(0, win32::kMainClass, Wide(std::string(identity::kTitle)).c_str(), kMainStyle,
                            work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2, width,
                            height, nullptr, nullptr, instance_, this);
    if (!main_)
        return false;
    for (const Font kind : {Font::Dialog, Font::Small, Font::Bold})
        fonts_[size_t(kind)] = madeFont(kind);
    if (fade_.canFade())
        makeTrans_.Load();
    // Made in the keyboard's order, which is the order Tab follows; the first
    // option button starts the group the arrow keys move in.
    const auto byTab = ByTab();
    for (const Control &control : byTab) {
        const Made made = madeAs(control.kind);
        const bool firstOption = control.id == Option1;
        const int height = control.kind == Kind::DriveList ? kDropDownTwips : control.height;
        HWND child = CreateWindowExW(made.extended, made.className, Wide(control.caption).c_str(),
                                     WS_CHILD | WS_VISIBLE | made.style | (firstOption ? WS_GROUP | WS_TABSTOP : 0),
                                     pixels(control.left), pixels(control.top), pixels(control.width), pixels(height), main_,
                                     HMENU(INT_PTR(control.id)), instance_, nullptr);
        SendMessageW(child, WM_SETFONT, WPARAM(fonts_[size_t(control.font)]), FALSE);
        if (control.on)
            SendMessageW(child, BM_SETCHECK, BST_CHECKED, 0);
    }
    makeToolTips();
    wchar_t current[32768];
    GetCurrentDirectoryW(32768, current);
    logic_.Start(Utf8(current));
    SetFocus(item(byTab.front().id));
    // Shown at the first tick of the fade's timer.
    SetTimer(main_, kFadeTimer, 5, nullptr);
    return true;
}

void Form1::makeToolTips()
{
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, main_, nullptr, instance_, nullptr);
    // Long tips wrap at two thirds of the window's width.
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, pixels(kMainWidth) / 3 * 2);
    for (const Control &control : kControls) {
        if (!*control.toolTip)
            continue;
        std::wstring text = Wide(control.toolTip);
        TTTOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = main_;
        tool.uId = UINT_PTR(item(control.id));
        tool.lpszText = text.data();
        SendMessageW(tips, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }
}

bool Form1::Dialog(MSG &message)
{
    // Enter in a folder list opens the highlighted folder, as a double click does.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && (message.hwnd == item(Dir1) || message.hwnd == item(Dir2))) {
        const ControlId list = message.hwnd == item(Dir1) ? Dir1 : Dir2;
        logic_.FolderChosen(list, int(SendMessageW(message.hwnd, LB_GETCURSEL, 0, 0)));
        return true;
    }
    return IsDialogMessageW(main_, &message) || (errors_ && IsDialogMessageW(errors_, &message));
}

void Form1::showFolders(ControlId list, const std::vector<FolderEntry> &entries, int current)
{
    std::vector<std::wstring> shown;
    for (const FolderEntry &entry : entries)
        shown.push_back(std::wstring(size_t(entry.level) * 2, L' ') + Wide(entry.name));
    setItems(item(list), LB_RESETCONTENT, LB_ADDSTRING, shown);
    SendMessageW(item(list), LB_SETCURSEL, WPARAM(current), 0);
}

void Form1::showFiles(const std::vector<std::string> &names, int highlighted)
{
    setItems(item(File1), LB_RESETCONTENT, LB_ADDSTRING, wide(names));
    SendMessageW(item(File1), LB_SETCURSEL, WPARAM(highlighted), 0);
}

void Form1::command(int id, int notification)
{
    switch (id) {
    case Command1: logic_.ProcessSingleFile(); break;
    case Command2: logic_.ConvertAllFiles(); break;
    case Command3: logic_.Abort(); break;
    case Command4: logic_.Reload(); break;
    case Check2: logic_.LinkPressed(); break;
    case Text1:
        if (notification == EN_CHANGE) {
            std::wstring mask(size_t(GetWindowTextLengthW(item(Text1))) + 1, L'\0');
            mask.resize(size_t(GetWindowTextW(item(Text1), mask.data(), int(mask.size()))));
            logic_.MaskChanged(Utf8(mask));
        }
        break;
    case Drive1:
    case Drive2:
        if (notification == CBN_SELCHANGE)
            logic_.DriveChosen(ControlId(id), int(SendMessageW(item(ControlId(id)), CB_GETCURSEL, 0, 0)));
        break;
    case Dir1:
    case Dir2:
        if (notification == LBN_DBLCLK)
            logic_.FolderChosen(ControlId(id), int(SendMessageW(item(ControlId(id)), LB_GETCURSEL, 0, 0)));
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
    if (tick.alpha)
        makeTrans_.MakeWindowTransparent(main_, *tick.alpha);
    if (!IsWindowVisible(main_))
        ShowWindow(main_, SW_SHOW);
}

ListState Form1::errorListState() const
{
    if (!errors_)
        return ListState::Absent;
    if (IsIconic(errors_))
        return ListState::Minimised;
    return IsWindowVisible(errors_) ? ListState::Shown : ListState::Hidden;
}

ScreenGeometry Form1::screen() const
{
    RECT main;
    GetWindowRect(main_, &main);
    POINT client = {0, 0};
    ClientToScreen(main_, &client);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kListStyle, FALSE, 0);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &room = monitor.rcWork;
    return {{int(main.left), int(main.top), int(main.right - main.left), int(main.bottom - main.top)},
            int(client.x), int(client.y), int(frame.right - frame.left), int(frame.bottom - frame.top),
            {int(room.left), int(room.top), int(room.right - room.left), int(room.bottom - room.top)},
            dpi_ / 1440.0};
}

void Form1::makeErrorList()
{
    if (errors_)
        return;
    // A window of its own, not owned by the main window, as the user can keep it open beside any other.
    errors_ = CreateWindowExW(0, win32::kErrorListClass, Wide(kListTitle).c_str(), kListStyle, 0, 0, pixels(kListWidth),
                              pixels(kListHeight), nullptr, nullptr, instance_, this);
    errorText_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY
                                 | ES_AUTOVSCROLL | WS_TABSTOP, pixels(kListTextLeft), pixels(kListTextTop), pixels(kListTextWidth),
                                 pixels(kListTextHeight), errors_, nullptr, instance_, nullptr);
    SendMessageW(errorText_, WM_SETFONT, WPARAM(fonts_[size_t(Font::Dialog)]), FALSE);
}

void Form1::showErrorList(const ListPlace &place)
{
    makeErrorList();
    SetWindowPos(errors_, nullptr, place.frame.left, place.frame.top, place.frame.width, place.frame.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The margins around the text stay as they are at the window's own size.
    SetWindowPos(errorText_, nullptr, 0, 0, place.clientWidth - pixels(kListWidth - kListTextWidth),
                 place.clientHeight - pixels(kListHeight - kListTextHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(errors_, SW_SHOWNOACTIVATE);
}

void Form1::appendErrorText(const std::string &entry)
{
    const std::wstring text = Wide(entry);
    const auto end = GetWindowTextLengthW(errorText_);
    SendMessageW(errorText_, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(errorText_, EM_REPLACESEL, FALSE, LPARAM(text.c_str()));
}

void Form1::clearErrorText()
{
    makeErrorList();
    SetWindowTextW(errorText_, L"");
}

bool Form1::yield()
{
    MSG message;
    while (!ending_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program is ending; the main loop still has to learn of it.
            ending_ = true;
            PostQuitMessage(int(message.wParam));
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
        if (form && (HWND(l) == form->item(Text2) || HWND(l) == form->item(Text3)))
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
        if (form) {
            form->ending_ = true;
            if (form->errors_)
                DestroyWindow(form->errors_);
        }
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK Form1::ErrorListProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    Form1 *form = theForm;
    if (message == WM_CLOSE && form) {
        // Closing the list discards it with its text.
        form->errors_ = form->errorText_ = nullptr;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Says why the window cannot be made, and ends: on standard error where the
// program has one (started from a console or a script) and in a message box,
// so that a start that shows no window never passes without a word.
int cannotStart()
{
    const DWORD code = GetLastError();
    wchar_t *reason = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   reinterpret_cast<wchar_t *>(&reason), 0, nullptr);
    std::string why = reason ? Utf8(reason) : "error " + std::to_string(code);
    LocalFree(reason);
    why.erase(why.find_last_not_of(" .\r\n") + 1);
    const std::string text = "The window could not be made (" + why + ")";
    const std::string line = "bmp24to8: " + text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(std::string(identity::kTitle)).c_str(), MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Each window's icon at the sizes of its title bar and of Alt+Tab.
    const auto icon = [instance](int id, int metric) {
        return HICON(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, GetSystemMetrics(metric), GetSystemMetrics(metric), 0));
    };
    WNDCLASSEXW main = {};
    main.cbSize = sizeof main;
    main.lpfnWndProc = Form1::MainProcedure;
    main.hInstance = instance;
    main.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // the arrow
    main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    main.hIcon = icon(win32::kMainIcon, SM_CXICON);
    main.hIconSm = icon(win32::kMainIcon, SM_CXSMICON);
    main.lpszClassName = win32::kMainClass;
    WNDCLASSEXW list = main;
    list.lpfnWndProc = Form1::ErrorListProcedure;
    list.hIcon = icon(win32::kErrorListIcon, SM_CXICON);
    list.hIconSm = icon(win32::kErrorListIcon, SM_CXSMICON);
    list.lpszClassName = win32::kErrorListClass;
    if (!RegisterClassExW(&main) || !RegisterClassExW(&list))
        return cannotStart();

    auto form = std::make_unique<Form1>(instance, dpi);
    theForm = form.get();
    if (!form->Create())
        return cannotStart();
    int count = 0;
    if (wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> paths;
        for (int i = 1; i < count; ++i)
            paths.push_back(Utf8(arguments[i]));
        LocalFree(arguments);
        form->logic().OpenWith(paths);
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
