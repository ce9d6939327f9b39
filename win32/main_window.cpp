// The Win32 window: its controls and menu made from the layout table, scaled by the DPI, events
// sent to the presenter.

#include "win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <new>
#include <utility>

#include "platform/error.h"
#include "platform/utf16.h"
#include "win32/list_rows.h"
#include "win32/record_view_window.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace velmoran::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"VelmoranMainWindow";
constexpr wchar_t kPanelClass[] = L"VelmoranPanel";

constexpr DWORD kChild = WS_CHILD | WS_CLIPSIBLINGS;

}  // namespace

HWND ControlIn(HWND main, std::string_view name) {
    const ControlLayout* entry = FindControl(name);
    if (main == nullptr || entry == nullptr)
        return nullptr;
    HWND parent = entry->parent.empty() ? main : ::GetDlgItem(main, ControlId(entry->parent));
    return parent ? ::GetDlgItem(parent, ControlId(entry->name)) : nullptr;
}

// DPI functions of Windows 10, looked up at run time so that the program starts on older
// systems, which scale by the system's DPI.
UINT WindowDpi(HWND hwnd) {
    using Fn = UINT(WINAPI*)(HWND);
    static auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32"), "GetDpiForWindow")));
    if (fn && hwnd) {
        if (UINT dpi = fn(hwnd))
            return dpi;
    }
    HDC screen = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

void AdjustForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32"), "AdjustWindowRectExForDpi")));
    if (fn && fn(&rect, style, TRUE, exStyle, dpi))
        return;
    ::AdjustWindowRectEx(&rect, style, TRUE, exStyle);
}

}  // namespace

int Scale(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), 96);
}

ScreenRect WorkAreaNear(HWND hwnd) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR on = hwnd ? ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)
                             : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (::GetMonitorInfoW(on, &monitor)) {
        const RECT& work = monitor.rcWork;
        return {work.left, work.top, work.right - work.left, work.bottom - work.top};
    }
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

// Whether a font family of this name is installed.
bool FontInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
            *reinterpret_cast<bool*>(flag) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

// The first installed face of the font; the last one when none is (the font mapper then
// picks one of the same pitch and family).
std::wstring InstalledFace(const FontLayout& font) {
    std::wstring last;
    for (const std::string_view face : font.faces) {
        if (face.empty())
            break;
        last = Utf8ToWide(std::string(face));
        if (FontInstalled(last.c_str()))
            return last;
    }
    return last;
}

HFONT MakeFont(const wchar_t* face, int pixels, BYTE charset, BYTE pitchAndFamily, UINT dpi) {
    LOGFONTW font{};
    font.lfHeight = -Scale(pixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = charset;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = pitchAndFamily;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return ::CreateFontIndirectW(&font);
}

HFONT StatusFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    int systemDpi = static_cast<int>(WindowDpi(nullptr));
    metrics.lfStatusFont.lfHeight =
        ::MulDiv(metrics.lfStatusFont.lfHeight, static_cast<int>(dpi), systemDpi);
    return ::CreateFontIndirectW(&metrics.lfStatusFont);
}

}  // namespace

HFONT CreateLayoutFont(LayoutFont which, UINT dpi) {
    const size_t i = static_cast<size_t>(which);
    const FontLayout& font = kFonts[i];
    if (font.faces.front().empty())
        return StatusFont(dpi);
    // Looked up once: the installed fonts do not change while the program runs.
    static std::array<std::wstring, kFonts.size()> faces;
    if (faces[i].empty())
        faces[i] = InstalledFace(font);
    return MakeFont(faces[i].c_str(), font.pixels,
                    font.cyrillic ? RUSSIAN_CHARSET : DEFAULT_CHARSET,
                    font.monospace ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS, dpi);
}

namespace {

// The common controls (the status and progress bars) and the panels' class, once.
void RegisterPanelClass(HINSTANCE instance, WNDPROC panelProc) {
    static bool registered = false;
    if (registered)
        return;
    INITCOMMONCONTROLSEX common{sizeof common,
                                ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&common);
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = panelProc;
    panel.hInstance = instance;
    panel.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panel.lpszClassName = kPanelClass;
    ::RegisterClassExW(&panel);
    registered = true;
}

// A menu item's caption with its key after a tab, where the menu shows it right-aligned.
std::wstring MenuCaption(std::string_view caption, velmoran::Command command) {
    const std::string key = KeyTextOf(command);
    return Utf8ToWide(std::string(caption) + (key.empty() ? "" : "\t" + key));
}

// The menu from the layout; built in code, so that the Cyrillic never passes through a
// resource compiler.
HMENU BuildMenu() {
    HMENU bar = ::CreateMenu();
    std::vector<std::pair<std::string_view, HMENU>> menus;
    const auto menuNamed = [&menus](std::string_view wanted) {
        for (const auto& [name, popup] : menus) {
            if (name == wanted)
                return popup;
        }
        return static_cast<HMENU>(nullptr);
    };
    for (const MenuLayout& entry : kMenu) {
        if (entry.kind == MenuEntryKind::kMenu) {
            HMENU menu = ::CreatePopupMenu();
            menus.emplace_back(entry.name, menu);
            ::AppendMenuW(entry.menu.empty() ? bar : menuNamed(entry.menu), MF_POPUP,
                          reinterpret_cast<UINT_PTR>(menu),
                          Utf8ToWide(std::string(entry.caption)).c_str());
            continue;
        }
        HMENU menu = menuNamed(entry.menu);
        if (entry.kind == MenuEntryKind::kSeparator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        ::AppendMenuW(menu,
                      MF_STRING | (EnabledAtStart(entry) ? 0u : MF_GRAYED) |
                          (entry.kind == MenuEntryKind::kChoice ? MFT_RADIOCHECK : 0u),
                      static_cast<UINT_PTR>(CommandId(entry.command)),
                      MenuCaption(entry.caption, entry.command).c_str());
    }
    return bar;
}

// Visits each entry of the layout's menu in `bar` with the menu it lies in and its place there.
// `recentShown` items (the recent scenes and their separator) lie in kRecentScenesMenu from
// kRecentScenesPosition on.
template <typename Visit>
void ForEachMenuEntry(HMENU bar, int recentShown, Visit&& visit) {
    struct Place {
        std::string_view name;
        HMENU menu;
        UINT next;
    };
    std::vector<Place> menus{{"", bar, 0}};
    for (const MenuLayout& entry : kMenu) {
        const auto in = std::find_if(menus.begin(), menus.end(),
                                     [&entry](const Place& p) { return p.name == entry.menu; });
        if (in == menus.end())
            continue;
        const HMENU menu = in->menu;
        UINT position = in->next++;
        if (entry.menu == kRecentScenesMenu && position >= static_cast<UINT>(kRecentScenesPosition))
            position += static_cast<UINT>(recentShown);
        visit(entry, menu, position);
        if (entry.kind == MenuEntryKind::kMenu) {
            if (HMENU submenu = ::GetSubMenu(menu, static_cast<int>(position)))
                menus.push_back({entry.name, submenu, 0});
        }
    }
}

// The Win32 class and styles of a layout entry.
struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

ControlClass ClassOf(const ControlLayout& entry) {
    const DWORD visible = entry.visible ? WS_VISIBLE : 0;
    const DWORD tabStop = entry.tabPosition != kNoTabStop ? WS_TABSTOP : 0;
    switch (entry.kind) {
        case ControlKind::kLabel:
            return {L"STATIC", kChild | visible | SS_LEFT | SS_NOPREFIX, 0};
        case ControlKind::kList:
            return {L"LISTBOX",
                    kChild | visible | tabStop | WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED |
                        LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE};
        case ControlKind::kRadioButton:
            // Only the first button of the group is a tab stop and starts the group;
            // otherwise tabbing would check them one after another.
            return {L"BUTTON",
                    kChild | visible | BS_RADIOBUTTON |
                        (ControlId(entry.name) == kRadioButton1 ? WS_GROUP | WS_TABSTOP : 0),
                    0};
        case ControlKind::kStatusBar:
            return {STATUSCLASSNAMEW, kChild | visible | CCS_NOPARENTALIGN | CCS_NORESIZE, 0};
        case ControlKind::kPanel:
            return {kPanelClass, kChild | visible | WS_CLIPCHILDREN, 0};
        case ControlKind::kProgressBar:
            return {PROGRESS_CLASSW, kChild | visible | PBS_SMOOTH, 0};
        case ControlKind::kEdit:
            return {L"EDIT", kChild | visible | tabStop | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::kText:
            return {L"EDIT",
                    kChild | visible | tabStop | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
                        WS_HSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::kButton:
            break;
    }
    // BS_NOTIFY: the button says when it gets the focus, so that the default mark follows.
    return {L"BUTTON", kChild | visible | tabStop | BS_PUSHBUTTON | BS_NOTIFY, 0};
}

// Whether `msg` is the press of the list key `key`: with Alt held it comes as a system key.
bool IsListKey(const MSG& msg, const ListKeyLayout& key) {
    if (msg.message != (key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN))
        return false;
    switch (key.key) {
        case ListKey::kEnter:
            return msg.wParam == VK_RETURN;
        case ListKey::kDelete:
            break;
    }
    return msg.wParam == VK_DELETE;
}

// The window itself changes a control: the notifications that follow are not the user's.
class Quiet {
  public:
    explicit Quiet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Quiet() { flag_ = old_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    bool& flag_;
    bool old_;
};

std::wstring WindowText(HWND hwnd) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, Env* env, UINT dpi, SettingsStore* settings)
    : dialogs_(dialogs) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterPanelClass(instance, PanelProc);
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    HMENU menu = BuildMenu();
    // Until the presenter is made the window's messages find none and do nothing of theirs.
    try {
        Create(kWindowClass, 0, L"Velmoran", style, POINT{CW_USEDEFAULT, CW_USEDEFAULT},
               SIZE{kClientWidth, kClientHeight}, nullptr, menu,
               ::LoadIconW(instance, MAKEINTRESOURCEW(1)));
    } catch (...) {
        ::DestroyMenu(menu);
        throw;
    }
    try {
        CreateControls();
        std::vector<ACCEL> keys;
        for (const KeyLayout& key : kKeys) {
            const BYTE modifiers = FCONTROL | FVIRTKEY | (key.shift ? FSHIFT : 0);
            keys.push_back(
                {modifiers, static_cast<WORD>(key.key), static_cast<WORD>(CommandId(key.command))});
        }
        accelerators_ = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
        Layout(dpi ? dpi : WindowDpi(hwnd()));
        ::DragAcceptFiles(hwnd(), TRUE);
        presenter_ = std::make_unique<Presenter>(*this, dialogs_, env, settings);
        ReadDecimalSeparator();
    } catch (...) {
        Destroy();
        throw;
    }
    presenter_->WindowCreated();
}

MainWindow::~MainWindow() {
    Destroy();
}

void MainWindow::Destroy() noexcept {
    WindowBase::Destroy();
    if (accelerators_)
        ::DestroyAcceleratorTable(accelerators_);
    accelerators_ = nullptr;
    for (HFONT& font : fonts_) {
        if (font)
            ::DeleteObject(font);
        font = nullptr;
    }
}

void MainWindow::ReadDecimalSeparator() {
    wchar_t separator[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0)
        presenter_->SetDecimalSeparator(WideToUtf8(separator));
}

void MainWindow::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const ControlLayout& entry : kControls) {
        const ControlClass kind = ClassOf(entry);
        const int id = ControlId(entry.name);
        HWND parent = entry.parent.empty() ? hwnd() : control(ControlId(entry.parent));
        const std::wstring text =
            entry.kind == ControlKind::kStatusBar ? L"" : Utf8ToWide(std::string(entry.text));
        HWND child =
            ::CreateWindowExW(kind.exStyle, kind.name, text.c_str(), kind.style, entry.rect.x,
                              entry.rect.y, entry.rect.width, entry.rect.height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (!child)
            throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
        // New children go to the bottom of their siblings; the layout wants a later control
        // above an earlier one.
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        controls_[static_cast<size_t>(id - kFirstControlId)] = child;
        if (entry.kind == ControlKind::kStatusBar) {
            const std::wstring status = Utf8ToWide(std::string(entry.text));
            ::SendMessageW(child, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
        }
    }
    ::SendMessageW(control(kProgressBar), PBM_SETRANGE32, 0, 100);
    ScrollWholeList(control(kListBox1));
}

HFONT MainWindow::Font(LayoutFont font) const {
    return fonts_[static_cast<size_t>(font)];
}

void MainWindow::Layout(UINT dpi) {
    dpi_ = dpi;
    std::array<HFONT, kFonts.size()> old = fonts_;
    for (size_t i = 0; i < kFonts.size(); ++i)
        fonts_[i] = CreateLayoutFont(static_cast<LayoutFont>(i), dpi);

    for (const ControlLayout& entry : kControls) {
        HWND child = control(ControlId(entry.name));
        ::SetWindowPos(child, nullptr, Scale(entry.rect.x, dpi), Scale(entry.rect.y, dpi),
                       Scale(entry.rect.width, dpi), Scale(entry.rect.height, dpi),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (HFONT font = Font(entry.font))
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    int parts[] = {Scale(kStatusPanelWidth, dpi)};
    ::SendMessageW(control(kStatusBar), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));

    // The list's row height follows its font.
    HDC dc = ::GetDC(control(kListBox1));
    HGDIOBJ previous = ::SelectObject(dc, Font(LayoutFont::kLucida13));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control(kListBox1), dc);
    rowHeight_ = std::max<int>(1, metrics.tmHeight + Scale(1, dpi));
    ::SendMessageW(control(kListBox1), LB_SETITEMHEIGHT, 0, rowHeight_);

    RECT rect{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
    AdjustForDpi(rect, static_cast<DWORD>(::GetWindowLongPtrW(hwnd(), GWL_STYLE)),
                 static_cast<DWORD>(::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE)), dpi);
    ::SetWindowPos(hwnd(), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The menu bar's height may differ from what the adjustment assumed (it wraps, or keeps
    // the system's DPI): make the client area exact.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        int missing = Scale(kClientHeight, dpi) - client.bottom;
        if (missing == 0)
            break;
        rect.bottom += missing;
        ::SetWindowPos(hwnd(), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (HFONT font : old) {
        if (font)
            ::DeleteObject(font);
    }
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void MainWindow::Show(int showCommand) {
    const UINT monitorDpi = WindowDpi(hwnd());
    const POINT wanted{Scale(kWindowLeft, monitorDpi), Scale(kWindowTop, monitorDpi)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromPoint(wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        FitInto({work.left, work.top, work.right - work.left, work.bottom - work.top}, monitorDpi,
                wanted);
    } else {
        if (monitorDpi != dpi_)
            Layout(monitorDpi);
        ::SetWindowPos(hwnd(), nullptr, wanted.x, wanted.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(hwnd(), showCommand);
    ::UpdateWindow(hwnd());
}

void MainWindow::FitInto(const ScreenRect& work, UINT monitorDpi, POINT wanted) {
    if (monitorDpi != dpi_)
        Layout(monitorDpi);
    // The frame (borders, title and menu bar) keeps the monitor's DPI while the layout is
    // scaled down; a narrower window may wrap the menu bar onto more lines, hence a few rounds,
    // each only smaller.
    for (int round = 0; round < 4; ++round) {
        RECT frame{};
        RECT client{};
        ::GetWindowRect(hwnd(), &frame);
        ::GetClientRect(hwnd(), &client);
        const int fitting =
            FittingDpi(static_cast<int>(monitorDpi), work, frame.right - frame.left - client.right,
                       frame.bottom - frame.top - client.bottom);
        if (fitting >= static_cast<int>(dpi_))
            break;
        Layout(static_cast<UINT>(fitting));
    }
    RECT frame{};
    ::GetWindowRect(hwnd(), &frame);
    const ScreenRect placed = PlaceOnScreen(
        {wanted.x, wanted.y, frame.right - frame.left, frame.bottom - frame.top}, work);
    ::SetWindowPos(hwnd(), nullptr, placed.left, placed.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<size_t> MainWindow::ControlOf(HWND hwnd) const {
    for (; hwnd != nullptr && hwnd != this->hwnd(); hwnd = ::GetParent(hwnd)) {
        const auto at = std::find(controls_.begin(), controls_.end(), hwnd);
        if (at != controls_.end())
            return static_cast<size_t>(at - controls_.begin());
    }
    return std::nullopt;
}

bool MainWindow::Tab(HWND from, bool backwards) {
    const std::optional<size_t> at = ControlOf(from);
    if (!at && from != hwnd() && !::IsChild(hwnd(), from))
        return false;
    const std::optional<size_t> to = NextTabStop(
        at, backwards, presenter_ ? presenter_->CheckedCategory() : std::nullopt, [this](size_t i) {
            return ::IsWindowVisible(controls_[i]) && ::IsWindowEnabled(controls_[i]);
        });
    if (!to)
        return true;
    // A radio button that gets the focus clicks itself; that is no click of the user.
    Quiet quiet(quiet_);
    HWND next = controls_[*to];
    ::SetFocus(next);
    if (kControls[*to].kind == ControlKind::kEdit)
        ::SendMessageW(next, EM_SETSEL, 0, -1);
    return true;
}

void MainWindow::MoveInCategoryGroup(Category from, bool backwards) {
    const std::optional<Category> next = NextCategory(from, backwards, [this](Category c) {
        return ::IsWindowEnabled(controls_[CategoryButton(c)]) != FALSE;
    });
    if (!next)
        return;
    const int id = kFirstControlId + static_cast<int>(CategoryButton(*next));
    {
        Quiet quiet(quiet_);
        ::SetFocus(control(id));
    }
    Command(id, BN_CLICKED);
}

bool MainWindow::PanelKey(HWND from, WPARAM key) {
    const velmoran::Command command = PanelKeyCommand(ControlOf(from), key == VK_ESCAPE);
    if (command == velmoran::Command::kNone)
        return false;
    Send(command);
    return true;
}

void MainWindow::Send(velmoran::Command command) {
    if (command == velmoran::Command::kGiveUp) {
        gaveUp_ = true;  // the window's own: it ends the wait on the loading panel
        return;
    }
    if (command == velmoran::Command::kExit) {
        // As the close box: unsaved changes are asked about first.
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return;
    }
    if (presenter_)
        presenter_->Run(command);
}

void MainWindow::MarkDefaultButton(HWND focused) {
    const std::optional<size_t> defaultButton = DefaultButton(ControlOf(focused));
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].kind != ControlKind::kButton)
            continue;
        const DWORD style = defaultButton == i ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        ::SendMessageW(controls_[i], BM_SETSTYLE, style | BS_NOTIFY, TRUE);
    }
}

bool MainWindow::PreTranslate(MSG& msg) {
    const bool ours = msg.hwnd == hwnd() || ::IsChild(hwnd(), msg.hwnd);
    const bool ctrlDown = ::GetKeyState(VK_CONTROL) < 0;
    // The Alt of an Alt+Enter that the list took: let go, it would open the menu bar as an Alt
    // pressed alone does (and the next key, Ctrl+Z say, would go to the menu).
    if (altTaken_ && (msg.message == WM_SYSKEYUP || msg.message == WM_KEYUP) &&
        msg.wParam == VK_MENU) {
        altTaken_ = false;
        return true;
    }
    if (msg.message == WM_KEYDOWN || (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_MENU))
        altTaken_ = false;
    // The list's own keys; an edit box keeps Del.
    if (msg.hwnd == control(kListBox1) && !ctrlDown && presenter_) {
        for (const ListKeyLayout& key : kListKeys) {
            if (IsListKey(msg, key)) {
                // The Alt of Alt+Enter is let go of later.
                altTaken_ = key.alt;
                presenter_->Run(key.command);
                return true;
            }
        }
    }
    if (msg.message == WM_KEYDOWN && ours && !ctrlDown) {
        switch (msg.wParam) {
            case VK_TAB:
                return Tab(msg.hwnd, ::GetKeyState(VK_SHIFT) < 0);
            case VK_RETURN:
            case VK_ESCAPE:
                if (PanelKey(msg.hwnd, msg.wParam))
                    return true;
                break;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (const auto control = ControlOf(msg.hwnd)) {
                    if (const auto category = CategoryOfControl(*control)) {
                        MoveInCategoryGroup(*category,
                                            msg.wParam == VK_LEFT || msg.wParam == VK_UP);
                        return true;
                    }
                }
                break;
            default:
                break;
        }
    }
    // Ctrl+A on the list selects every row, as Windows' lists and the Qt window's do; the
    // native list box has no such key.
    if (msg.message == WM_KEYDOWN && ctrlDown && msg.wParam == 'A' &&
        msg.hwnd == control(kListBox1)) {
        const LRESULT rows = ::SendMessageW(msg.hwnd, LB_GETCOUNT, 0, 0);
        if (rows > 0)
            ::SendMessageW(msg.hwnd, LB_SELITEMRANGEEX, 0, rows - 1);
        return true;
    }
    // An edit box keeps Ctrl+Z for the undo of its own text.
    if (msg.message == WM_KEYDOWN && msg.wParam == 'Z' && ctrlDown &&
        ::GetKeyState(VK_SHIFT) >= 0) {
        wchar_t className[16] = {};
        ::GetClassNameW(msg.hwnd, className, 16);
        if (_wcsicmp(className, L"EDIT") == 0)
            return false;
    }
    return ::TranslateAcceleratorW(hwnd(), accelerators_, &msg) != 0;
}

int MainWindow::RunMessageLoop() {
    MSG msg{};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!::IsWindow(hwnd()) || !PreTranslate(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (!::IsWindow(hwnd()))
            break;
    }
    return 0;
}

void MainWindow::ShowError(const std::string& message) {
    dialogs_.ShowError(kAppTitle, message, {});
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            item->itemHeight = static_cast<UINT>(rowHeight_);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == kListBox1 && presenter_) {
                DrawRow(*item);
                return TRUE;
            }
            break;
        }
        case WM_CLOSE:
            if (!presenter_ || presenter_->CloseRequested())
                ::DestroyWindow(hwnd());
            return 0;
        case WM_QUERYENDSESSION:
            // No question holds the shutdown up: the recovery journal holds every change shown,
            // and it is offered on the next start.
            if (presenter_)
                presenter_->SessionEnding();
            return TRUE;
        case WM_ENDSESSION:
            if (presenter_ && !wParam)
                presenter_->SessionContinues();
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        case WM_SETTINGCHANGE:
            // The user may have changed the decimal separator ("intl").
            if (presenter_)
                ReadDecimalSeparator();
            break;
        case WM_MENUSELECT: {
            if (!presenter_)
                break;
            // A recent scene's item shows its full path in the status bar while it is
            // highlighted (a menu has no tooltips); the editor's status comes back after.
            const int index = LOWORD(wParam) - CommandId(RecentSceneCommand(0));
            const bool recent = (HIWORD(wParam) & MF_POPUP) == 0 && index >= 0 &&
                                static_cast<size_t>(index) < recentHints_.size();
            if (recent || std::exchange(hintShown_, false)) {
                hintShown_ = recent;
                SetStatusText(recent ? recentHints_[static_cast<size_t>(index)]
                                     : presenter_->StatusText());
            }
            return 0;
        }
        case WM_EXITMENULOOP:
            if (std::exchange(hintShown_, false) && presenter_)
                SetStatusText(presenter_->StatusText());
            return 0;
        case WM_DROPFILES: {
            if (!presenter_)
                break;
            auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<std::string> paths;
            UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
                paths.push_back(WideToUtf8(path));
            }
            ::DragFinish(drop);
            presenter_->FilesDropped(paths);
            return 0;
        }
        case WM_DPICHANGED: {
            // Scaled for the new monitor, and down to its work area where it must be.
            const UINT dpi = LOWORD(wParam);
            const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            if (::GetMonitorInfoW(::MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST),
                                  &monitor)) {
                const RECT& work = monitor.rcWork;
                FitInto({work.left, work.top, work.right - work.left, work.bottom - work.top}, dpi,
                        POINT{suggested.left, suggested.top});
            } else {
                Layout(dpi);
                ::SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

void MainWindow::Command(int id, int code) {
    if (!presenter_)
        return;
    Presenter& presenter = *presenter_;
    if (id >= kFirstCommandId && id <= CommandId(kLastCommand)) {
        // A menu item or a key.
        presenter.Run(static_cast<velmoran::Command>(id - kFirstCommandId));
        return;
    }
    if (id < kFirstControlId || id >= kControlEnd)
        return;  // IDOK and IDCANCEL among them: Enter and Escape press nothing
    const ControlLayout& entry = kControls[static_cast<size_t>(id - kFirstControlId)];
    switch (entry.kind) {
        case ControlKind::kRadioButton:
            // Not when the window itself checks it or gives it the focus.
            if (code == BN_CLICKED && !quiet_)
                presenter.Run(entry.command);
            return;
        case ControlKind::kButton:
            if (code == BN_SETFOCUS)
                MarkDefaultButton(control(id));
            if (code == BN_CLICKED)
                Send(entry.command);
            return;
        case ControlKind::kEdit:
            if (code == EN_SETFOCUS)
                MarkDefaultButton(control(id));
            if (id == kFind && code == EN_CHANGE && !quiet_)
                presenter.SearchTextChanged();
            return;
        case ControlKind::kList:
            if (code == LBN_SETFOCUS)
                MarkDefaultButton(control(id));
            if (code == LBN_SETFOCUS || code == LBN_SELCHANGE)
                caretShown_ = true;
            if (code == LBN_DBLCLK)  // the click before it made the row the current one
                presenter.Run(kListDoubleClick);
            return;
        default:
            return;
    }
}

void MainWindow::DrawRow(const DRAWITEMSTRUCT& item) {
    // The caret's mark stays without the focus while it shows a found row.
    DrawListRow(item, Utf8ToWide(presenter_->RowText(item.itemID)), Font(LayoutFont::kLucida13),
                dpi_, caretShown_);
}

LRESULT CALLBACK MainWindow::PanelProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
    switch (message) {
        case WM_COMMAND:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return ::SendMessageW(::GetParent(hwnd), message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(hwnd, &paint);
            RECT rect{};
            ::GetClientRect(hwnd, &rect);
            ::DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void MainWindow::PlaceControl(int id, const LayoutRect& rect) {
    ::SetWindowPos(control(id), nullptr, Scale(rect.x, dpi_), Scale(rect.y, dpi_),
                   Scale(rect.width, dpi_), Scale(rect.height, dpi_),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

size_t MainWindow::ListCapacity() const {
    return static_cast<size_t>(INT32_MAX);
}

void MainWindow::ResetList(size_t rows) {
    HWND list = control(kListBox1);
    Quiet quiet(quiet_);
    caretShown_ = false;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    LRESULT result =
        rows > ListCapacity() ? LB_ERRSPACE : ::SendMessageW(list, LB_SETCOUNT, rows, 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    if (result == LB_ERR || result == LB_ERRSPACE)
        throw Error(kUnableToInsertLine);
}

std::vector<size_t> MainWindow::SelectedRows() const {
    HWND list = control(kListBox1);
    LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return {};
    std::vector<int> rows(static_cast<size_t>(count));
    LRESULT got = ::SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                 reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    std::vector<size_t> selected(rows.begin(), rows.end());
    std::sort(selected.begin(), selected.end());
    return selected;
}

std::optional<size_t> MainWindow::CaretRow() const {
    HWND list = control(kListBox1);
    if (!caretShown_ || ::SendMessageW(list, LB_GETCOUNT, 0, 0) <= 0)
        return std::nullopt;
    LRESULT caret = ::SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0)
        return std::nullopt;
    return static_cast<size_t>(caret);
}

void MainWindow::MoveCaret(size_t row) {
    HWND list = control(kListBox1);
    Quiet quiet(quiet_);
    ::SendMessageW(list, LB_SETCARETINDEX, row, FALSE);
    caretShown_ = true;
    ::InvalidateRect(list, nullptr, FALSE);
}

void MainWindow::CheckCategory(Category category) {
    Quiet quiet(quiet_);
    for (const Category each :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther}) {
        ::SendMessageW(controls_[CategoryButton(each)], BM_SETCHECK,
                       each == category ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void MainWindow::EnableListControls(bool enabled) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].listControl)
            ::EnableWindow(controls_[i], enabled);
    }
}

void MainWindow::ShowPanel(Panel panel, bool visible) {
    HWND hwnd = control(ControlId(ControlName(panel)));
    HWND focus = ::GetFocus();
    if (!visible && focus && ::IsChild(hwnd, focus))
        ::SetFocus(this->hwnd());
    ::ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
    if (visible)
        ::UpdateWindow(hwnd);
    else
        ::UpdateWindow(this->hwnd());
}

void MainWindow::SetLoadPanel(const LoadPanelLook& look, const std::string& caption) {
    HWND label = control(kLabel1);
    HWND giveUp = control(kGiveUp);
    PlaceControl(kLoadpanel, look.panel);
    PlaceControl(kGiveUp, look.giveUpButton);
    PlaceControl(kLabel1, look.caption);
    ::SetWindowTextW(label, Utf8ToWide(caption).c_str());
    ::ShowWindow(control(kProgressBar), look.progress ? SW_SHOWNA : SW_HIDE);
    if (look.giveUp) {
        gaveUp_ = false;
        ::ShowWindow(giveUp, SW_SHOWNA);
        ::SetFocus(giveUp);
    } else {
        if (::GetFocus() == giveUp)
            ::SetFocus(hwnd());
        ::ShowWindow(giveUp, SW_HIDE);
    }
    ::UpdateWindow(control(kLoadpanel));
}

bool MainWindow::WaitForUser(int milliseconds) {
    // The window's messages are handled meanwhile; the presenter takes none of its commands.
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
    while (!gaveUp_) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            break;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
        MSG msg{};
        while (!gaveUp_ && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Left for the message loop, which ends on it.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                gaveUp_ = true;
                break;
            }
            if (!PreTranslate(msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    return !gaveUp_;
}

void MainWindow::SetProgress(int percent) {
    ::SendMessageW(control(kProgressBar), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    ::UpdateWindow(control(kLoadpanel));
    ::UpdateWindow(control(kProgressBar));
}

static int FieldControl(Field field) {
    return ControlId(ControlName(field));
}

std::string MainWindow::FieldText(Field field) const {
    return WideToUtf8(WindowText(control(FieldControl(field))));
}

void MainWindow::SetFieldText(Field field, const std::string& text) {
    Quiet quiet(quiet_);
    ::SetWindowTextW(control(FieldControl(field)), Utf8ToWide(text).c_str());
}

void MainWindow::SetStatusText(const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    ::SendMessageW(control(kStatusBar), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

bool MainWindow::StatusTextFits(const std::string& text) const {
    HWND bar = control(kStatusBar);
    RECT part{};
    ::SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    // The bar draws its text inside the part's border with a small inset on each side.
    int borders[3] = {};
    ::SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    const int room =
        part.right - part.left - 2 * std::max(borders[0], borders[2]) - 2 * Scale(2, dpi_);
    const std::wstring wide = Utf8ToWide(text);
    HDC dc = ::GetDC(bar);
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(bar, dc);
    return size.cx <= room;
}

void MainWindow::SetTitle(const std::string& title, const std::string& /*fullPath*/) {
    // A Win32 caption has no tooltip; the name in the title is what the user sees.
    ::SetWindowTextW(hwnd(), Utf8ToWide(title).c_str());
}

void MainWindow::SelectRows(const std::vector<size_t>& rows) {
    HWND list = control(kListBox1);
    Quiet quiet(quiet_);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
    // One message per run of consecutive rows: a million selected rows are one run.
    for (size_t i = 0; i < rows.size();) {
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        ::SendMessageW(list, LB_SELITEMRANGEEX, rows[i], static_cast<LPARAM>(rows[last]));
        i = last + 1;
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, FALSE);
}

void MainWindow::FocusField(Field field) {
    HWND edit = control(FieldControl(field));
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
}

void MainWindow::FocusList() {
    Quiet quiet(quiet_);
    ::SetFocus(control(kListBox1));
}

// The menu of the layout's name, found through the item ids it holds.
static HMENU MenuNamed(HMENU bar, std::string_view name) {
    int position = 0;
    for (const MenuLayout& entry : kMenu) {
        if (entry.kind == MenuEntryKind::kMenu && entry.menu.empty()) {
            if (entry.name == name)
                return ::GetSubMenu(bar, position);
            ++position;
        }
    }
    return nullptr;
}

void MainWindow::SetRecentScenes(const std::vector<RecentSceneItem>& items) {
    HMENU menu = MenuNamed(::GetMenu(hwnd()), kRecentScenesMenu);
    recentHints_.clear();
    for (const RecentSceneItem& item : items)
        recentHints_.push_back(item.hint);
    for (; recentShown_ > 0; --recentShown_)
        ::DeleteMenu(menu, static_cast<UINT>(kRecentScenesPosition), MF_BYPOSITION);
    if (items.empty())
        return;
    ::InsertMenuW(menu, static_cast<UINT>(kRecentScenesPosition), MF_BYPOSITION | MF_SEPARATOR, 0,
                  nullptr);
    ++recentShown_;
    for (size_t i = 0; i < items.size(); ++i) {
        // A Win32 menu has no hints; the caption shows as much of the folder as tells the
        // scenes apart.
        ::InsertMenuW(menu, static_cast<UINT>(kRecentScenesPosition + recentShown_),
                      MF_BYPOSITION | MF_STRING,
                      static_cast<UINT_PTR>(CommandId(RecentSceneCommand(i))),
                      Utf8ToWide(AccessKeyCaption(items[i].caption, 0)).c_str());
        ++recentShown_;
    }
}

void MainWindow::ShowRecordView(const RecordViewModel& view) {
    RecordViewWindow window(view, hwnd(), dpi_);
    window.RunModal();
}

void MainWindow::CheckNameCodePage(NameCodePage page) {
    HMENU bar = ::GetMenu(hwnd());
    const int first = CommandId(velmoran::Command::kNameCodePageSystem);
    const int last = CommandId(velmoran::Command::kNameCodePage1257);
    ::CheckMenuRadioItem(bar, static_cast<UINT>(first), static_cast<UINT>(last),
                         static_cast<UINT>(CommandId(NameCodePageCommand(page))), MF_BYCOMMAND);
    ::InvalidateRect(control(kListBox1), nullptr, FALSE);
}

void MainWindow::EnableSceneCommands(bool enabled) {
    HMENU bar = ::GetMenu(hwnd());
    for (const MenuLayout& entry : kMenu) {
        if (EnabledWithScene(entry.command))
            ::EnableMenuItem(bar, static_cast<UINT>(CommandId(entry.command)),
                             MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    ::DrawMenuBar(hwnd());
}

void MainWindow::SetLanguage(Language language) {
    const bool loadPanelShown = ::IsWindowVisible(control(kLoadpanel)) != FALSE;
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (CaptionFollowsLanguage(kControls[i], loadPanelShown))
            ::SetWindowTextW(controls_[i],
                             Utf8ToWide(std::string(TextIn(kControls[i], language))).c_str());
    }
    HMENU bar = ::GetMenu(hwnd());
    ForEachMenuEntry(bar, recentShown_,
                     [language](const MenuLayout& entry, HMENU menu, UINT position) {
                         if (!CaptionFollowsLanguage(entry))
                             return;
                         const std::string_view caption = CaptionIn(entry, language);
                         std::wstring text = entry.kind == MenuEntryKind::kMenu
                                                 ? Utf8ToWide(std::string(caption))
                                                 : MenuCaption(caption, entry.command);
                         MENUITEMINFOW info{};
                         info.cbSize = sizeof info;
                         info.fMask = MIIM_STRING;
                         info.dwTypeData = text.data();
                         ::SetMenuItemInfoW(menu, position, TRUE, &info);
                     });
    ::CheckMenuRadioItem(bar, static_cast<UINT>(CommandId(velmoran::Command::kLanguageRussian)),
                         static_cast<UINT>(CommandId(velmoran::Command::kLanguageEnglish)),
                         static_cast<UINT>(CommandId(LanguageCommand(language))), MF_BYCOMMAND);
    ::DrawMenuBar(hwnd());
}

void MainWindow::SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                                 bool canRedo) {
    HMENU menu = ::GetMenu(hwnd());
    const std::pair<int, std::wstring> items[] = {
        {kUndo1, MenuCaption(undo, velmoran::Command::kUndo)},
        {kRedo1, MenuCaption(redo, velmoran::Command::kRedo)},
    };
    for (const auto& [id, text] : items) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        info.fState = (id == kUndo1 ? canUndo : canRedo) ? MFS_ENABLED : MFS_GRAYED;
        ::SetMenuItemInfoW(menu, static_cast<UINT>(id), FALSE, &info);
    }
}

}  // namespace velmoran::win32
