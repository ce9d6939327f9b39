// velmoran_probe.exe: reads the running editor's window from outside, for the end-to-end
// scenario in scripts/ci-windows.sh (which clicks and types with xdotool). It only reads:
//   velmoran_probe center CONTROL   screen position of the control's centre, "X Y"
//   velmoran_probe row N            screen position of the centre of the list's row N
//   velmoran_probe title|status|count|caret|selected|checked
//   velmoran_probe dialog           1: a dialog box is in front, ready to type into; up; 0
//   velmoran_probe dialogtext       the text of the dialog's box that has the focus
//   velmoran_probe visible CONTROL  1 or 0

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "editor/layout.h"
#include "platform/utf16.h"
#include "win32/main_window.h"

namespace {

using namespace velmoran::win32;

// A control by its layout name, inside its panel where it lies in one.
HWND Control(HWND main, const wchar_t* name) {
    return ControlIn(main, velmoran::WideToUtf8(name));
}

void Print(const std::wstring& text) {
    std::string utf8 = velmoran::WideToUtf8(text) + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
                &written, nullptr);
}

std::wstring Text(HWND hwnd) {
    wchar_t text[512] = {};
    ::SendMessageW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

void PrintCentre(const RECT& r) {
    Print(std::to_wstring((r.left + r.right) / 2) + L" " + std::to_wstring((r.top + r.bottom) / 2));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HWND main = ::FindWindowW(L"VelmoranMainWindow", nullptr);
    if (argc < 2)
        return 2;
    std::wstring what = argv[1];
    if (what == L"dialog") {
        // 1 when a dialog box is up, in front, with the keyboard focus in a box to type into.
        HWND box = ::FindWindowW(L"#32770", nullptr);
        bool ready = false;
        if (box && ::IsWindowVisible(box) && ::GetForegroundWindow() == box) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            wchar_t name[32] = {};
            if (::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &info) &&
                info.hwndFocus && ::GetClassNameW(info.hwndFocus, name, 32))
                ready = _wcsicmp(name, L"Edit") == 0;
        }
        Print(ready ? L"1" : (box && ::IsWindowVisible(box) ? L"up" : L"0"));
        return 0;
    }
    if (what == L"dialogtext") {
        // The text of the box that has the keyboard focus in the dialog in front.
        HWND box = ::FindWindowW(L"#32770", nullptr);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        wchar_t text[512] = {};
        if (box && ::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &info) &&
            info.hwndFocus)
            ::SendMessageW(info.hwndFocus, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        Print(text);
        return 0;
    }
    if (!main)
        return 1;
    HWND list = ControlIn(main, "ListBox1");
    if (what == L"center" && argc > 2) {
        HWND control = Control(main, argv[2]);
        if (!control)
            return 1;
        RECT r{};
        ::GetWindowRect(control, &r);
        PrintCentre(r);
    } else if (what == L"row" && argc > 2) {
        auto row = static_cast<LONG>(_wtoi(argv[2]));
        auto top = static_cast<LONG>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        auto height = static_cast<LONG>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        RECT r{};
        ::GetClientRect(list, &r);
        r.top = (row - top) * height;
        r.bottom = r.top + height;
        r.right = r.left + 40;  // near the start of the name
        ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        PrintCentre(r);
    } else if (what == L"title") {
        Print(Text(main));
    } else if (what == L"status") {
        Print(Text(ControlIn(main, "StatusBar")));
    } else if (what == L"count") {
        Print(std::to_wstring(::SendMessageW(list, LB_GETCOUNT, 0, 0)));
    } else if (what == L"caret") {
        Print(std::to_wstring(::SendMessageW(list, LB_GETCARETINDEX, 0, 0)));
    } else if (what == L"selected") {
        Print(std::to_wstring(::SendMessageW(list, LB_GETSELCOUNT, 0, 0)));
    } else if (what == L"checked") {
        int checked = 0;
        for (int i = 0; i < 4; ++i) {
            if (::SendMessageW(ControlIn(main, "RadioButton" + std::to_string(i + 1)), BM_GETCHECK,
                               0, 0) == BST_CHECKED)
                checked = i + 1;
        }
        Print(std::to_wstring(checked));
    } else if (what == L"visible" && argc > 2) {
        HWND control = Control(main, argv[2]);
        Print(control && ::IsWindowVisible(control) ? L"1" : L"0");
    } else {
        return 2;
    }
    return 0;
}
