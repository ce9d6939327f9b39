// The clipboard's text, offered at a copy and made at the first paste.

#include "win32/clipboard.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/error.h"
#include "platform/utf8.h"

namespace velmoran::win32 {
namespace {

// The offer on the clipboard, if this program's is still there: what makes its text.
std::function<std::string()> pending;
HWND owner = nullptr;

// Makes the offered text and gives it to the clipboard, which must be open (by this program, or
// by the one pasting: WM_RENDERFORMAT). Nothing when it cannot be made (no memory): the paste
// then finds no text, and the program goes on.
void Render() noexcept {
    if (!pending)
        return;
    std::function<std::string()> render = std::move(pending);
    pending = nullptr;
    try {
        HGLOBAL memory = ClipboardText(render());
        if (!::SetClipboardData(CF_UNICODETEXT, memory))
            ::GlobalFree(memory);
    } catch (...) {
    }
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_RENDERFORMAT:
            if (wParam == CF_UNICODETEXT)
                Render();
            return 0;
        case WM_RENDERALLFORMATS:
            // The window goes with the offer still on the clipboard: the text is made now.
            if (::OpenClipboard(hwnd)) {
                if (::GetClipboardOwner() == hwnd)
                    Render();
                ::CloseClipboard();
            }
            return 0;
        case WM_DESTROYCLIPBOARD:
            // Another copy took the clipboard: the offer's source is let go.
            pending = nullptr;
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND Owner() {
    if (owner)
        return owner;
    constexpr wchar_t kClass[] = L"VelmoranClipboardOwner";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
    owner = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    if (!owner)
        throw Error("The clipboard cannot be used");
    return owner;
}

}  // namespace

HGLOBAL ClipboardText(std::string_view text) {
    // Two passes of one decoder: the units counted, then written straight into the clipboard's
    // memory, taken once at its exact size (a dump of 16 MB is 184 MB of UTF-16).
    const auto decode = [text](auto&& put) {
        for (size_t i = 0; i < text.size();) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80) {
                if (byte == '\n')
                    put(L'\r');
                put(static_cast<wchar_t>(byte));
                ++i;
                continue;
            }
            char32_t c = 0;
            if (!NextUtf8(text, i, c))
                c = kReplacementCharacter;
            if (c >= 0x10000) {
                c -= 0x10000;
                put(static_cast<wchar_t>(0xD800 + (c >> 10)));
                put(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            } else {
                put(static_cast<wchar_t>(c));
            }
        }
    };
    size_t units = 0;
    decode([&units](wchar_t) { ++units; });
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(wchar_t));
    if (!memory)
        throw std::bad_alloc();
    wchar_t* out = static_cast<wchar_t*>(::GlobalLock(memory));
    decode([&out](wchar_t c) { *out++ = c; });
    *out = L'\0';
    ::GlobalUnlock(memory);
    return memory;
}

void OfferClipboardText(std::function<std::string()> render) {
    HWND hwnd = Owner();
    if (!::OpenClipboard(hwnd))
        throw Error("The clipboard is in use by another program");
    ::EmptyClipboard();  // WM_DESTROYCLIPBOARD lets go of an earlier offer of ours
    pending = std::move(render);
    // No data: the text is made on demand. (The call returns the data given, so null either way.)
    ::SetClipboardData(CF_UNICODETEXT, nullptr);
    ::CloseClipboard();
}

void RenderClipboardBeforeExit() noexcept {
    if (!owner)
        return;
    if (pending && ::OpenClipboard(owner)) {
        if (::GetClipboardOwner() == owner)
            Render();
        ::CloseClipboard();
    }
    pending = nullptr;
    ::DestroyWindow(owner);
    owner = nullptr;
}

}  // namespace velmoran::win32
