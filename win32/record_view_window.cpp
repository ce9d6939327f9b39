// The record view's Win32 window: its controls made from the layout's table.

#include "win32/record_view_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "editor/record_view_model.h"
#include "platform/error.h"
#include "platform/utf16.h"
#include "win32/clipboard.h"
#include "win32/list_rows.h"
#include "win32/main_window.h"

namespace velmoran::win32 {
namespace {

// "\n" to "\r\n", as edit boxes and the clipboard want lines.
std::wstring WindowsLines(const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    std::wstring out;
    // Room for one added character per 32, so 3200 characters reserve 3300; text with shorter
    // lines just makes the string grow.
    out.reserve(wide.size() + wide.size() / 32);
    for (wchar_t c : wide) {
        // "a\nb" becomes "a\r\nb". The input must have bare "\n", since a "\r" already there is
        // kept and a second one added.
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

namespace {

// The properties box is read-only text: Tab, Enter and Esc go to the window, as in a dialog.
LRESULT CALLBACK PropertiesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) noexcept {
    // A multiline edit box would itself ask for all keys. This answer asks only for the arrows,
    // which move the caret and scroll, and tells the dialog manager that the box can select text.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | DLGC_HASSETSEL;
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

// A dpi of 0 is taken as 96, the Windows default. The window is filled and placed before it is
// shown, and the focus is set last, when the controls exist.
RecordViewWindow::RecordViewWindow(const RecordViewModel& view, HWND owner, UINT dpi)
    : view_(view), owner_(owner), dpi_(dpi == 0 ? 96 : dpi) {
    CreateAsDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, owner);
    ::SetWindowTextW(hwnd(), Utf8ToWide(view_.Title()).c_str());
    try {
        CreateControls();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the window is destroyed here
        // before the exception goes on.
        Destroy();
        throw;
    }
    ::ShowWindow(hwnd(), SW_SHOW);
    ::SetFocus(control(RecordViewId(kRecordViewFocus)));
}

RecordViewWindow::~RecordViewWindow() {
    // The controls go first, because they use the fonts deleted below. Slots of fonts that were
    // not asked for are still null.
    Destroy();
    for (HFONT font : fonts_) {
        if (font)
            ::DeleteObject(font);
    }
}

void RecordViewWindow::RunModal() {
    // No focus control is named, since the constructor has already set the focus.
    WindowBase::RunModal(owner_, nullptr, {});
}

LRESULT RecordViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Arrange();
            return TRUE;
        case WM_MEASUREITEM:
            // The list asks for this while it is being created, before its font is measured, and
            // gets the initial 16. CreateControls sends the measured height later with
            // LB_SETITEMHEIGHT.
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(rowHeight_);
            return TRUE;
        case WM_DRAWITEM:
            if (wParam == static_cast<WPARAM>(kDump)) {
                DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCopy && HIWORD(wParam) == BN_CLICKED) {
                CopyDump();
                return TRUE;
            }
            if (LOWORD(wParam) == kClose) {  // the button, Esc or the close box
                EndModal();
                return TRUE;
            }
            break;
        case WM_CLOSE:
            EndModal();
            return TRUE;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

HFONT RecordViewWindow::Font(LayoutFont font) {
    // A reference to the slot, so that a font made below is kept: later calls return the same
    // handle, and the destructor deletes it once.
    HFONT& made = fonts_[static_cast<size_t>(font)];
    if (!made)
        made = CreateLayoutFont(font, dpi_);
    return made;
}

void RecordViewWindow::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Made in the tab order, which is the order the dialog manager tabs in.
    for (const size_t i : kRecordViewTabOrder) {
        // The table entry gives the kind, font and name. The defaults below suit a button, and the
        // switch changes them for other kinds.
        const ControlLayout& entry = kRecordViewControls[i];
        const wchar_t* windowClass = WC_BUTTONW;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        DWORD exStyle = 0;
        std::wstring text = Utf8ToWide(std::string(TextIn(entry, view_.language())));
        switch (entry.kind) {
            case ControlKind::kText:
                windowClass = WC_EDITW;
                // With horizontal scrolling the lines do not wrap, so a property stays on one
                // line, as the height worked out in Arrange assumes.
                style |= ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_HSCROLL;
                exStyle = WS_EX_CLIENTEDGE;
                // Lines of text as an edit box wants them.
                text = WindowsLines(view_.PropertiesText());
                break;
            case ControlKind::kList:
                windowClass = WC_LISTBOXW;
                // LBS_NODATA needs an owner-drawn list of fixed row height. The list knows only
                // the row count set below, and DrawRow supplies the text.
                style |= WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                         LBS_NOTIFY;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::kButton:
                style |= BS_PUSHBUTTON;
                break;
            case ControlKind::kLabel:
            case ControlKind::kRadioButton:
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kEdit:
                windowClass = WC_STATICW;
                break;
        }
        // The 10 by 10 size is provisional; Arrange gives the real place. The id made from the
        // name is what control() looks up.
        HWND control = ::CreateWindowExW(
            exStyle, windowClass, text.c_str(), style, 0, 0, 10, 10, hwnd(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(RecordViewId(entry.name))), instance,
            nullptr);
        if (!control)
            throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(entry.font)), FALSE);
        if (entry.kind == ControlKind::kText)
            ::SetWindowSubclass(control, PropertiesProc, 1, 0);
    }
    HWND dump = this->control(kDump);
    ScrollWholeList(dump);
    ::SendMessageW(dump, LB_SETCOUNT, view_.RowCount(), 0);
    // The dump's rows are as tall as its font asks.
    HDC dc = ::GetDC(dump);
    // A DC from GetDC does not carry the control's font, so it is selected for measuring, and the
    // previous one is put back before the DC is released.
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(dump, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(dump, dc);
    // Must be set before FitInto below, because Arrange sizes the properties box by it too.
    rowHeight_ = metrics.tmHeight + Scale(1, dpi_);
    ::SendMessageW(dump, LB_SETITEMHEIGHT, 0, rowHeight_);

    // Wide enough for a row of the dump, as tall as the properties and some rows.
    const int width = metrics.tmAveCharWidth * 96 + Scale(40, dpi_);
    // With 6 properties this is 32 rows plus the scaled extra. Arrange gives the properties box 7
    // of them, and most of the rest is left to the dump.
    const int height =
        rowHeight_ * static_cast<int>(view_.Properties().size() + 2 + 24) + Scale(80, dpi_);
    // The sizes above are for the client area; the frame is added from the style the window really
    // has.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(hwnd(), GWL_STYLE)), FALSE,
                         0);
    // Stays zero without an owner, which puts the window near the origin of the screen.
    RECT owner{};
    if (owner_)
        ::GetWindowRect(owner_, &owner);
    ::SetWindowPos(hwnd(), nullptr, owner.left + Scale(24, dpi_), owner.top + Scale(24, dpi_),
                   frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    FitInto(WorkAreaNear(owner_ ? owner_ : hwnd()));
}

void RecordViewWindow::FitInto(const ScreenRect& work) {
    // No larger than the work area (the window can be made larger again by its frame), and
    // moved as far as it must be to lie wholly there.
    RECT frame{};
    ::GetWindowRect(hwnd(), &frame);
    // The size is only ever reduced: a frame 1100 wide in a work area of 1024 becomes 1024, a
    // smaller one keeps its width.
    const ScreenRect wanted{frame.left, frame.top,
                            std::min<int>(frame.right - frame.left, work.width),
                            std::min<int>(frame.bottom - frame.top, work.height)};
    const ScreenRect placed = PlaceOnScreen(wanted, work);
    ::SetWindowPos(hwnd(), nullptr, placed.left, placed.top, placed.width, placed.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_SIZE does not come when only the position changes, so the controls are laid out here in
    // any case.
    Arrange();
}

void RecordViewWindow::Arrange() {
    // WM_SIZE can arrive while the window is being created, before it has controls to place.
    if (!control(kDump))
        return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const int margin = Scale(8, dpi_);
    // The buttons are placed from the right edge. With a client width of 600, a margin of 8 and
    // this at 120, the close button starts at 472 and the copy button at 344, one margin apart.
    const int buttonWidth = Scale(120, dpi_);
    const int buttonHeight = Scale(24, dpi_);
    const int width = client.right - 2 * margin;
    const int propertiesHeight =
        rowHeight_ * static_cast<int>(view_.Properties().size() + 1) + Scale(4, dpi_);
    const int buttonsTop = client.bottom - margin - buttonHeight;
    // The dump fills what is left above the buttons. With a margin of 8 and properties 116 high it
    // starts at 132; if buttonsTop is 368, it is 228 high. In a low window the height stops at 0
    // instead of going negative.
    const int dumpTop = margin + propertiesHeight + margin;
    ::MoveWindow(control(kProperties), margin, margin, width, propertiesHeight, TRUE);
    ::MoveWindow(control(kDump), margin, dumpTop, width, std::max(0, buttonsTop - margin - dumpTop),
                 TRUE);
    ::MoveWindow(control(kClose), client.right - margin - buttonWidth, buttonsTop, buttonWidth,
                 buttonHeight, TRUE);
    ::MoveWindow(control(kCopy), client.right - 2 * (margin + buttonWidth), buttonsTop, buttonWidth,
                 buttonHeight, TRUE);
}

void RecordViewWindow::DrawRow(const DRAWITEMSTRUCT& item) {
    // The item's index is the row number in the view, and the text is made anew at each paint.
    DrawListRow(item, Utf8ToWide(view_.RowText(item.itemID)),
                reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)), dpi_,
                false);
}

void RecordViewWindow::CopyDump() {
    // The clipboard gets the dump's text when it is pasted; the source goes with the offer
    // (a copy of the chunk), since this window may close first.
    auto view = std::make_shared<const RecordView>(view_.view());
    // The lambda owns the copy through its shared pointer, so the text can still be made after
    // this window is gone, and copying the lambda does not copy the chunk again.
    OfferClipboardText([view] { return view->DumpText(); });
}

}  // namespace velmoran::win32
