#pragma once

// The clipboard's text in Win32, made when it is pasted. A copy only offers the text (delayed
// rendering): the clipboard holds the format with no data, and the text is made once, when a
// program first asks for it, or when this program ends with the offer still on the clipboard.
// So a copy of a dump of many megabytes returns at once, and a text nobody pastes is never made.
// The offer belongs to a hidden window of its own, which outlives the window that copied.

#include "platform/windows_api.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmoran::win32 {

// `text` (UTF-8, lines ended by "\n") as CF_UNICODETEXT wants it: UTF-16 with "\r\n" and a
// final NUL, in movable global memory that the caller owns (or gives to the clipboard). About
// two bytes of memory per byte of text besides the text itself.
HGLOBAL ClipboardText(std::string_view text);

// Puts on the clipboard, in place of what it held, the text that `render` makes (UTF-8, lines
// ended by "\n"); `render` runs at most once, later, and must own what it reads. Throws Error
// when another program holds the clipboard open.
void OfferClipboardText(std::function<std::string()> render);

// Makes the text of an offer still on the clipboard, so that it stays there after the program
// ends; then the offer's window goes. Called once, as the program ends.
void RenderClipboardBeforeExit() noexcept;

}  // namespace velmoran::win32
