#include "win32/list_rows.h"

#include <commctrl.h>

namespace velmoran::win32 {
namespace {

LRESULT CALLBACK WholeListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) noexcept {
    if (message == WM_VSCROLL &&
        (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION)) {
        // The message carries a 16-bit position; the scroll bar knows the whole one.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(hwnd, SB_VERT, &info)) {
            ::SendMessageW(hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(info.nTrackPos), 0);
            return 0;
        }
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void ScrollWholeList(HWND list) {
    ::SetWindowSubclass(list, WholeListProc, 0, 0);
}

void DrawListRow(const DRAWITEMSTRUCT& item, const std::wstring& text, HFONT font, UINT dpi,
                 bool markCaret) {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    HWND list = item.hwndItem;
    if (item.itemID == static_cast<UINT>(-1)) {  // an empty list that has the focus
        if (item.itemState & ODS_FOCUS)
            ::DrawFocusRect(dc, &rect);
        return;
    }
    const bool enabled = ::IsWindowEnabled(list);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &rect, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                     : selected ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_WINDOWTEXT));
    HGDIOBJ previous = ::SelectObject(dc, font);
    ::ExtTextOutW(dc, rect.left + ::MulDiv(2, static_cast<int>(dpi), 96), rect.top, ETO_CLIPPED,
                  &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    ::SelectObject(dc, previous);
    const bool caret =
        markCaret && ::GetFocus() != list &&
        ::SendMessageW(list, LB_GETCARETINDEX, 0, 0) == static_cast<LRESULT>(item.itemID);
    if ((item.itemState & ODS_FOCUS) || caret)
        ::DrawFocusRect(dc, &rect);
}

}  // namespace velmoran::win32
