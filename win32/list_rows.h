#pragma once

// The owner-data list boxes of text rows that the windows show: the scene's names, the other
// scene's names in the import dialog, the record view's dump. Their rows are drawn here, and
// their scroll bars reach every row.

#include <windows.h>

#include <string>

namespace velmoran::win32 {

// Lets an owner-data list box's scroll bar reach rows past 65,535, whose thumb positions the
// messages carry in 16 bits.
void ScrollWholeList(HWND list);

// Draws the row `item` asks for with `text` in `font`, as the system draws a selected, a
// plain or (in a switched-off list) a greyed row; at `dpi`, the text starts 2 pixels (at 96
// dpi) in. The focus mark goes on the row with the focus; with `markCaret` also on the caret's
// row while the list does not have the focus, so that a found row stays marked.
void DrawListRow(const DRAWITEMSTRUCT& item, const std::wstring& text, HFONT font, UINT dpi,
                 bool markCaret);

}  // namespace velmoran::win32
