// The record view's Win32 window: a dialog made in memory, its controls made when it starts.

#include "win32/record_view_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "editor/record_view_model.h"
#include "platform/utf16.h"
#include "win32/list_rows.h"
#include "win32/main_window.h"

namespace velmoran::win32 {
namespace {

// "\n" to "\r\n", as edit boxes and the clipboard want lines.
std::wstring WindowsLines(const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    std::wstring out;
    out.reserve(wide.size() + wide.size() / 32);
    for (wchar_t c : wide) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

// The part of `text` from `at` that one call of MultiByteToWideChar (which takes an int)
// converts: up to a gigabyte, ended at a line's end, so that no character is cut.
static size_t PartOf(std::string_view text, size_t at) {
    const size_t most = std::min<size_t>(text.size() - at, size_t{1} << 30);
    if (at + most == text.size())
        return most;
    const size_t end = text.rfind('\n', at + most - 1);
    return end == std::string_view::npos || end < at ? most : end + 1 - at;
}

HGLOBAL ClipboardText(std::string_view text) {
    // The UTF-16 text is made once, in the clipboard's own memory: the UTF-8 converted in
    // place, then each "\n" widened to "\r\n" from the end backwards.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t part = PartOf(text, at);
        units += static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data() + at,
                                                           static_cast<int>(part), nullptr, 0));
        at += part;
    }
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (units + lines + 1) * sizeof(wchar_t));
    if (!memory)
        throw std::bad_alloc();
    auto* out = static_cast<wchar_t*>(::GlobalLock(memory));
    size_t written = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t part = PartOf(text, at);
        written += static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data() + at,
                                                             static_cast<int>(part), out + written,
                                                             static_cast<int>(units - written)));
        at += part;
    }
    size_t to = written + lines;
    out[to] = L'\0';
    for (size_t from = written; from > 0;) {
        const wchar_t c = out[--from];
        out[--to] = c;
        if (c == L'\n')
            out[--to] = L'\r';
    }
    ::GlobalUnlock(memory);
    return memory;
}

namespace {

// The properties box is read-only text: Tab, Enter and Esc go to the window, as in a dialog.
LRESULT CALLBACK PropertiesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) noexcept {
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | DLGC_HASSETSEL;
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

RecordViewWindow::RecordViewWindow(const RecordViewModel& view, HWND owner, UINT dpi)
    : view_(view), owner_(owner), dpi_(dpi == 0 ? 96 : dpi) {
    // A dialog template without controls: DLGTEMPLATE, then no menu, the default class and
    // an empty title (three WORDs); DLGTEMPLATE's DWORDs align it.
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } dialog{};
    dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
    hwnd_ = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &dialog.header, owner,
                                         DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd_)
        throw std::runtime_error("The record view could not be made");
    ::ShowWindow(hwnd_, SW_SHOW);
}

RecordViewWindow::~RecordViewWindow() {
    if (::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        ::DestroyWindow(hwnd_);
    }
    if (fixed_)
        ::DeleteObject(fixed_);
}

void RecordViewWindow::RunModal() {
    const bool ownerWasEnabled = owner_ && ::IsWindowEnabled(owner_);
    if (ownerWasEnabled)
        ::EnableWindow(owner_, FALSE);
    MSG msg{};
    while (!closed_ && ::IsWindow(hwnd_)) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
            break;
        }
        if (!::IsDialogMessageW(hwnd_, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // The owner is enabled before the view goes, so that it gets the activation back.
    if (ownerWasEnabled)
        ::EnableWindow(owner_, TRUE);
    ::ShowWindow(hwnd_, SW_HIDE);
}

INT_PTR CALLBACK RecordViewWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG)
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* self = reinterpret_cast<RecordViewWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self)
        return FALSE;
    try {
        if (message == WM_INITDIALOG)
            self->hwnd_ = hwnd;
        return self->Handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        ::MessageBoxW(hwnd, Utf8ToWide(error.what()).c_str(), L"Velmoran", MB_OK | MB_ICONSTOP);
    } catch (...) {
    }
    return FALSE;
}

INT_PTR RecordViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            CreateControls();
            ::SetFocus(control(kDump));
            return FALSE;  // the focus is set
        case WM_SIZE:
            Arrange();
            return TRUE;
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            item->itemHeight = static_cast<UINT>(rowHeight_);
            ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        case WM_DRAWITEM:
            if (wParam == kDump) {
                DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCopy && HIWORD(wParam) == BN_CLICKED) {
                CopyDump();
                return TRUE;
            }
            if (LOWORD(wParam) == kClose) {  // the button, Esc or the close box
                closed_ = true;
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            closed_ = true;
            return TRUE;
        default:
            return FALSE;
    }
}

void RecordViewWindow::CreateControls() {
    ::SetWindowTextW(hwnd_, Utf8ToWide(view_.Title()).c_str());
    LOGFONTW font{};
    font.lfHeight = -Scale(13, dpi_);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcsncpy(font.lfFaceName, L"Lucida Console", LF_FACESIZE - 1);
    fixed_ = ::CreateFontIndirectW(&font);
    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ previous = ::SelectObject(dc, fixed_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(hwnd_, dc);
    rowHeight_ = metrics.tmHeight + Scale(1, dpi_);

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int id) {
        HWND control =
            ::CreateWindowExW(exStyle, cls, text, child | style, 0, 0, 10, 10, hwnd_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SendMessageW(control, WM_SETFONT,
                       reinterpret_cast<WPARAM>(id == kCopy || id == kClose
                                                    ? ::GetStockObject(DEFAULT_GUI_FONT)
                                                    : fixed_),
                       FALSE);
        return control;
    };
    // Lines of text as an edit box wants them.
    std::wstring properties = WindowsLines(view_.PropertiesText());
    HWND edit =
        make(WC_EDITW, properties.c_str(), ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_HSCROLL,
             WS_EX_CLIENTEDGE, kProperties);
    ::SetWindowSubclass(edit, PropertiesProc, 1, 0);
    HWND dump =
        make(WC_LISTBOXW, L"",
             WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
             WS_EX_CLIENTEDGE, kDump);
    ScrollWholeList(dump);
    ::SendMessageW(dump, LB_SETCOUNT, view_.RowCount(), 0);
    make(WC_BUTTONW,
         Utf8ToWide(std::string(TextIn(Text::kCopyDumpButton, view_.language()))).c_str(),
         BS_PUSHBUTTON, 0, kCopy);
    make(WC_BUTTONW, Utf8ToWide(std::string(TextIn(Text::kCloseButton, view_.language()))).c_str(),
         BS_PUSHBUTTON, 0, kClose);

    // Wide enough for a row of the dump, as tall as the properties and some rows.
    const int width = metrics.tmAveCharWidth * 96 + Scale(40, dpi_);
    const int height =
        rowHeight_ * static_cast<int>(view_.Properties().size() + 2 + 24) + Scale(80, dpi_);
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                         0);
    RECT owner{};
    if (owner_)
        ::GetWindowRect(owner_, &owner);
    ::SetWindowPos(hwnd_, nullptr, owner.left + Scale(24, dpi_), owner.top + Scale(24, dpi_),
                   frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    FitInto(WorkAreaNear(owner_ ? owner_ : hwnd_));
}

void RecordViewWindow::FitInto(const ScreenRect& work) {
    // No larger than the work area (the window can be made larger again by its frame), and
    // moved as far as it must be to lie wholly there.
    RECT frame{};
    ::GetWindowRect(hwnd_, &frame);
    const ScreenRect wanted{frame.left, frame.top,
                            std::min<int>(frame.right - frame.left, work.width),
                            std::min<int>(frame.bottom - frame.top, work.height)};
    const ScreenRect placed = PlaceOnScreen(wanted, work);
    ::SetWindowPos(hwnd_, nullptr, placed.left, placed.top, placed.width, placed.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    Arrange();
}

void RecordViewWindow::Arrange() {
    if (!control(kDump))
        return;
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int margin = Scale(8, dpi_);
    const int buttonWidth = Scale(120, dpi_);
    const int buttonHeight = Scale(24, dpi_);
    const int width = client.right - 2 * margin;
    const int propertiesHeight =
        rowHeight_ * static_cast<int>(view_.Properties().size() + 1) + Scale(4, dpi_);
    const int buttonsTop = client.bottom - margin - buttonHeight;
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
    DrawListRow(item, Utf8ToWide(view_.RowText(item.itemID)), fixed_, dpi_, false);
}

void RecordViewWindow::CopyDump() {
    // A dump of many megabytes takes a moment: the wait cursor shows meanwhile.
    HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    struct RestoreCursor {
        HCURSOR cursor;
        ~RestoreCursor() { ::SetCursor(cursor); }
    } restore{before};
    HGLOBAL memory = ClipboardText(view_.DumpText());
    if (!::OpenClipboard(hwnd_)) {
        ::GlobalFree(memory);
        throw std::runtime_error("The clipboard is in use by another program");
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_UNICODETEXT, memory))
        ::GlobalFree(memory);
    ::CloseClipboard();
}

}  // namespace velmoran::win32
