// Wiring of the Win32 window: layout rectangles, events reaching the presenter, the virtual
// list, the dialogs and the error box. The rules are tested in the editor's own suite.

#include <gtest/gtest.h>

#include "win32/main_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "editor/journal.h"
#include "editor/mod_merge_dialog.h"
#include "editor/record_view_model.h"
#include "editor/scene_document.h"
#include "editor/scene_import_model.h"
#include "editor/settings.h"
#include "platform/utf16.h"
#include "support/temp_dir.h"
#include "win32/dialogs_win32.h"
#include "win32/mod_merge_dialog.h"
#include "win32/record_view_window.h"
#include "win32/scene_import_dialog.h"
#include "win32/settings_registry.h"

namespace velmoran::win32 {
namespace {

// The ids of the menu items the tests choose.
constexpr int kScene2bin1 = CommandId(Command::kOpenScene);
constexpr int kN3 = CommandId(Command::kSave);
constexpr int kDnc1 = CommandId(Command::kImport);
constexpr int kDnc2 = CommandId(Command::kExport);
constexpr int kN6 = CommandId(Command::kRename);
constexpr int kN7 = CommandId(Command::kDrawDistance);

class ScriptedDialogs final : public Dialogs {
  public:
    std::vector<FileDialogRequest> requests;
    std::vector<std::vector<std::string>> answers;  // taken from the front
    std::vector<std::string> errors;
    UnsavedChoice unsaved = UnsavedChoice::kDiscard;
    int questions = 0;

    std::vector<std::string> RunFileDialog(const FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty())
            return {};
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void ShowError(const std::string&, const std::string& message, const std::string&) override {
        errors.push_back(message);
    }
    UnsavedChoice AskUnsaved(const std::string&, const std::string&,
                             const UnsavedButtons&) override {
        ++questions;
        return unsaved;
    }
    bool AskOverwrite(const std::string&, const std::string&, const OverwriteButtons&) override {
        return true;
    }
    ExistingFilesChoice AskExistingFiles(const std::string&, const std::string&,
                                         const ExistingFilesButtons&) override {
        return ExistingFilesChoice::kReplace;
    }
    // Every record of the category shown is imported.
    bool RunSceneImport(SceneImportModel& model) override {
        std::vector<size_t> rows(model.RowCount());
        for (size_t row = 0; row < rows.size(); ++row)
            rows[row] = row;
        model.Accept(rows);
        return true;
    }
    bool RunModMerge(velmoran::ModMergeDialog&) override { return false; }
};

RECT RectInParent(HWND hwnd) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring Text(HWND hwnd) {
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

std::wstring StatusText(HWND statusBar) {
    wchar_t text[256] = {};
    ::SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

// Answers the next modal box of this process titled `title` from another thread.
class BoxAnswerer {
  public:
    BoxAnswerer(const wchar_t* title, std::function<void(HWND)> answer)
        : thread_([this, title, answer] {
              for (int i = 0; i < 500 && !done_; ++i) {
                  HWND box = ::FindWindowW(L"#32770", title);
                  if (box && ::IsWindowVisible(box)) {
                      answer(box);
                      found_ = true;
                      return;
                  }
                  ::Sleep(10);
              }
          }) {}
    ~BoxAnswerer() {
        done_ = true;
        thread_.join();
    }
    bool found() const { return found_; }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> found_{false};
    std::thread thread_;
};

class Win32WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin",
                                   dir_.root() / "scene2.bin");
        scene_ = dir_.path("scene2.bin");
        window_.Show(SW_SHOW);
    }
    // A control of the window by its layout name.
    HWND Control(std::string_view name) { return ControlIn(window_.hwnd(), name); }
    void Command(int id, HWND from = nullptr, int code = 0) {
        ::SendMessageW(window_.hwnd(), WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(from));
    }
    LRESULT List(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(Control("ListBox1"), message, wParam, lParam);
    }

    testing::TempDir dir_;
    std::string scene_;
    ScriptedDialogs dialogs_;
    MainWindow window_{dialogs_, Env::Default(), 96};
};

// Every control of the layout's table: its parent, its rectangle scaled for `dpi`, its text
// in `language` and whether it shows at start.
void ExpectTheLayout(MainWindow& window, UINT dpi, Language language = Language::kRussian) {
    const auto scale = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    for (const ControlLayout& entry : kControls) {
        SCOPED_TRACE(std::string(entry.name));
        HWND control = ControlIn(window.hwnd(), entry.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(::GetParent(control),
                  entry.parent.empty() ? window.hwnd() : ControlIn(window.hwnd(), entry.parent));
        const RECT r = RectInParent(control);
        const RECT expected{scale(entry.rect.x), scale(entry.rect.y),
                            scale(entry.rect.x) + scale(entry.rect.width),
                            scale(entry.rect.y) + scale(entry.rect.height)};
        EXPECT_TRUE(::EqualRect(&r, &expected))
            << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        const std::wstring text = Utf8ToWide(std::string(TextIn(entry, language)));
        EXPECT_EQ(entry.kind == ControlKind::kStatusBar ? StatusText(control) : Text(control),
                  text);
        EXPECT_EQ((::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0, entry.visible);
    }
    RECT client{};
    ::GetClientRect(window.hwnd(), &client);
    EXPECT_EQ(client.right, scale(kClientWidth));
    EXPECT_EQ(client.bottom, scale(kClientHeight));
    int parts[2] = {};
    EXPECT_EQ(::SendMessageW(ControlIn(window.hwnd(), "StatusBar"), SB_GETPARTS, 2,
                             reinterpret_cast<LPARAM>(parts)),
              1);
    EXPECT_EQ(parts[0], scale(kStatusPanelWidth));
}

// The menu as the layout has it in `language`, each item with its first key after a tab.
void ExpectTheMenu(MainWindow& window, Language language) {
    struct Place {
        HMENU menu;
        int position;
    };
    std::vector<std::pair<std::string_view, Place>> menus{{"", {::GetMenu(window.hwnd()), 0}}};
    const auto placeOf = [&menus](std::string_view name) -> Place& {
        for (auto& [menuName, place] : menus) {
            if (menuName == name)
                return place;
        }
        return menus.front().second;
    };
    for (const MenuLayout& entry : kMenu) {
        SCOPED_TRACE(std::string(entry.name));
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 128;
        Place& in = placeOf(entry.menu);
        ASSERT_TRUE(::GetMenuItemInfoW(in.menu, static_cast<UINT>(in.position++), TRUE, &info));
        if (entry.kind == MenuEntryKind::kMenu) {
            EXPECT_EQ(std::wstring(text), Utf8ToWide(std::string(CaptionIn(entry, language))));
            ASSERT_NE(info.hSubMenu, nullptr);
            menus.emplace_back(entry.name, Place{info.hSubMenu, 0});
            continue;
        }
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, entry.kind == MenuEntryKind::kSeparator);
        if (entry.kind == MenuEntryKind::kSeparator)
            continue;
        const std::string key = KeyTextOf(entry.command);
        EXPECT_EQ(std::wstring(text), Utf8ToWide(std::string(CaptionIn(entry, language)) +
                                                 (key.empty() ? "" : "\t" + key)));
        EXPECT_EQ(info.wID, static_cast<UINT>(CommandId(entry.command)));
        EXPECT_EQ((info.fState & MFS_GRAYED) == 0, EnabledAtStart(entry));
        EXPECT_EQ((info.fType & MFT_RADIOCHECK) != 0, entry.kind == MenuEntryKind::kChoice);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0,
                  entry.command == velmoran::Command::kNameCodePageSystem ||
                      entry.command == LanguageCommand(language));
    }
    for (const auto& [name, place] : menus)
        EXPECT_EQ(::GetMenuItemCount(place.menu), place.position) << name;
}

TEST_F(Win32WindowTest, LayoutAt96Dpi) {
    ExpectTheLayout(window_, 96);
    EXPECT_EQ(Text(window_.hwnd()), L"Velmoran");

    // A later control lies above an earlier one: Panel1 above Panel2, RadioButton2 above
    // RadioButton1.
    auto above = [](HWND upper, HWND lower) {
        for (HWND h = ::GetWindow(upper, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (h == lower)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(above(Control("Panel1"), Control("Panel2")));
    EXPECT_TRUE(above(Control("RadioButton2"), Control("RadioButton1")));
    EXPECT_TRUE(above(Control("loadpanel"), Control("ListBox1")));

    // Right after start the list controls are off.
    for (std::string_view name : {"find", "ListBox1", "RadioButton1", "RadioButton4"})
        EXPECT_FALSE(::IsWindowEnabled(Control(name))) << name;

    ExpectTheMenu(window_, Language::kRussian);
}

TEST_F(Win32WindowTest, LayoutScalesWithDpi) {
    window_.Layout(144);
    ExpectTheLayout(window_, 144);
    EXPECT_GE(List(LB_GETITEMHEIGHT), 19);  // a 20-px font's row
}

// At 96, 120, 144 and 192 dpi on work areas of 1024x768 and 1920x1080 the whole window lies
// on the work area, laid out at the largest DPI at which it fits there.
TEST_F(Win32WindowTest, FitsTheWorkAreaAtEveryDpi) {
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    for (const ScreenRect work : {ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 1920, 1080}}) {
        for (const UINT dpi : {96u, 120u, 144u, 192u}) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi on " + std::to_string(work.width) + "x" +
                         std::to_string(work.height));
            window_.FitInto(work, dpi,
                            POINT{::MulDiv(kWindowLeft, static_cast<int>(dpi), 96),
                                  ::MulDiv(kWindowTop, static_cast<int>(dpi), 96)});
            RECT frame{};
            RECT client{};
            ::GetWindowRect(window_.hwnd(), &frame);
            ::GetClientRect(window_.hwnd(), &client);
            EXPECT_GE(frame.left, work.left);
            EXPECT_GE(frame.top, work.top);
            EXPECT_LE(frame.right, work.left + work.width);
            EXPECT_LE(frame.bottom, work.top + work.height);
            const int frameWidth = frame.right - frame.left - client.right;
            const int frameHeight = frame.bottom - frame.top - client.bottom;
            EXPECT_LE(window_.dpi(), dpi);
            EXPECT_EQ(static_cast<int>(window_.dpi()),
                      FittingDpi(static_cast<int>(dpi), work, frameWidth, frameHeight));
            // Every control scaled with it (where the display itself can hold the window).
            if (frame.bottom - frame.top <= screenHeight)
                ExpectTheLayout(window_, window_.dpi());
        }
    }
    // The 1024x768 work area at 144 dpi needs a smaller layout; 1920x1080 at 120 dpi does not.
    window_.FitInto({0, 0, 1024, 768}, 144, POINT{648, 300});
    EXPECT_LT(window_.dpi(), 144u);
    window_.FitInto({0, 0, 1920, 1080}, 120, POINT{540, 250});
    EXPECT_EQ(window_.dpi(), 120u);
}

// A key pressed on `target`, as the message loop takes it from the queue.
bool PressKey(MainWindow& window, HWND target, WPARAM key, bool control = false,
              bool shift = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    MSG msg{target, WM_KEYDOWN, key, 0, 0, {}};
    const bool handled = window.PreTranslate(msg);
    keys[VK_CONTROL] = 0;
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    return handled;
}

TEST_F(Win32WindowTest, EventsReachTheEditor) {
    window_.presenter().OpenAtStart(scene_);
    EXPECT_EQ(List(LB_GETCOUNT), 24);
    EXPECT_EQ(StatusText(Control("StatusBar")), L"Объекты: 24");
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");
    EXPECT_EQ(::SendMessageW(Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(Control("ListBox1")));

    ::SendMessageW(Control("RadioButton2"), BM_CLICK, 0, 0);
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kDefinitions);
    EXPECT_EQ(static_cast<size_t>(List(LB_GETCOUNT)), window_.presenter().RowCount());
    EXPECT_EQ(::SendMessageW(Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // The search moves the focus mark, not the selection.
    ::SendMessageW(Control("RadioButton1"), BM_CLICK, 0, 0);
    List(LB_SETSEL, TRUE, 1);
    ::SetWindowTextW(Control("find"), L"ДОМ_OBJ17");
    EXPECT_EQ(List(LB_GETCARETINDEX), 17);
    EXPECT_EQ(List(LB_GETSELCOUNT), 1);
    EXPECT_EQ(List(LB_GETSEL, 1), TRUE);

    // Menu commands and panel buttons.
    Command(kN6);
    EXPECT_TRUE(::IsWindowVisible(Control("Panel1")));
    EXPECT_FALSE(::IsWindowEnabled(Control("ListBox1")));
    ::SendMessageW(Control("Button2"), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(Control("Panel1")));
    EXPECT_TRUE(::IsWindowEnabled(Control("ListBox1")));

    Command(kN7);
    EXPECT_TRUE(::IsWindowVisible(Control("Panel2")));
    ::SetWindowTextW(Control("Edit1"), L"777");
    ::SendMessageW(Control("Button3"), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(Control("Panel2")));
    EXPECT_EQ(Text(window_.hwnd()), L"*scene2.bin — Velmoran");

    // Ctrl+S through the accelerator table saves.
    MSG key{window_.hwnd(), WM_KEYDOWN, 'S', 0, 0, {}};
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    EXPECT_TRUE(window_.PreTranslate(key));
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");
    EXPECT_EQ(StatusText(Control("StatusBar")), L"Save complete.");
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
    EXPECT_FALSE(::IsWindowVisible(Control("loadpanel")));

    // The loading panel takes each look it is given: the save's caption as wide as the bar,
    // the wait's note over the give-up button, and back.
    window_.ShowPanel(Panel::kLoadPanel, true);
    const RECT label1 = RectInParent(Control("Label1"));
    window_.SetLoadPanel(kSavingLook, "Сохранение...");
    EXPECT_EQ(Text(Control("Label1")), L"Сохранение...");
    const RECT wide = RectInParent(Control("Label1"));
    const RECT bar = RectInParent(Control("ProgressBar"));
    EXPECT_EQ(wide.right - wide.left, bar.right - bar.left);  // nothing of it cut off
    const std::string note =
        "Файл «a_scene_file_with_a_rather_long_name_of_its_own.bin» занят другой программой. "
        "Сохранение ждёт…";
    window_.SetLoadPanel(kWaitingLook, note);
    EXPECT_TRUE(::IsWindowVisible(Control("GiveUp")));
    EXPECT_EQ(::GetFocus(), Control("GiveUp"));
    EXPECT_FALSE(::IsWindowVisible(Control("ProgressBar")));
    {
        // The whole note has room in its label, above the button.
        const RECT label = RectInParent(Control("Label1"));
        RECT needed{0, 0, label.right - label.left, 0};
        HDC dc = ::GetDC(Control("Label1"));
        HGDIOBJ old = ::SelectObject(
            dc, reinterpret_cast<HFONT>(::SendMessageW(Control("Label1"), WM_GETFONT, 0, 0)));
        const std::wstring text = Utf8ToWide(note);
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                    DT_CALCRECT | DT_WORDBREAK);
        ::SelectObject(dc, old);
        ::ReleaseDC(Control("Label1"), dc);
        EXPECT_LE(needed.bottom, label.bottom - label.top);
        EXPECT_LE(label.bottom, RectInParent(Control("GiveUp")).top);
    }
    // Enter (and Esc) on the give-up button gives the wait up.
    EXPECT_TRUE(window_.WaitForUser(0));
    EXPECT_TRUE(PressKey(window_, Control("GiveUp"), VK_RETURN));
    EXPECT_FALSE(window_.WaitForUser(0));
    window_.SetLoadPanel(kWaitingLook, note);
    EXPECT_TRUE(PressKey(window_, Control("GiveUp"), VK_ESCAPE));
    EXPECT_FALSE(window_.WaitForUser(0));
    window_.SetLoadPanel(kOpeningLook, "Загрузка...");
    EXPECT_FALSE(::IsWindowVisible(Control("GiveUp")));
    EXPECT_TRUE(::IsWindowVisible(Control("ProgressBar")));
    const RECT back = RectInParent(Control("Label1"));
    EXPECT_TRUE(::EqualRect(&back, &label1));
    window_.ShowPanel(Panel::kLoadPanel, false);
}

TEST_F(Win32WindowTest, TabFollowsTheLayoutOrderAndClicksNoRadioButton) {
    window_.presenter().OpenAtStart(scene_);
    ::SendMessageW(Control("RadioButton3"), BM_CLICK, 0, 0);
    ::SetFocus(Control("ListBox1"));
    // The category buttons are one stop, at the checked one.
    window_.Tab(Control("ListBox1"), false);
    EXPECT_EQ(::GetFocus(), Control("RadioButton3"));
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kInitScripts);
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control("find"));
    window_.Tab(::GetFocus(), true);
    EXPECT_EQ(::GetFocus(), Control("RadioButton3"));
    window_.Tab(::GetFocus(), true);
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));
    window_.Tab(::GetFocus(), true);  // backwards past the start
    EXPECT_EQ(::GetFocus(), Control("find"));
    window_.Tab(::GetFocus(), false);  // hidden panels are skipped
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));

    Command(kN7);  // Panel2 shows; the list controls are off
    ::SetFocus(Control("Edit1"));
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control("Button3"));
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control("Edit1"));
}

TEST_F(Win32WindowTest, TabVisitsTheLayoutsTabOrder) {
    window_.presenter().OpenAtStart(scene_);  // checks RadioButton1
    for (std::string_view name : {"Panel1", "Panel2"})
        ::ShowWindow(Control(name), SW_SHOWNA);
    std::vector<HWND> expected;
    for (int position = 0; position < static_cast<int>(kControls.size()); ++position) {
        for (const ControlLayout& entry : kControls) {
            if (entry.tabPosition != position || !entry.visible || entry.parent == "loadpanel")
                continue;
            // The category buttons are one stop, at the checked one.
            if (entry.kind == ControlKind::kRadioButton && entry.name != "RadioButton1")
                continue;
            expected.push_back(Control(entry.name));
        }
    }
    ::SetFocus(Control("ListBox1"));
    std::vector<HWND> seen{::GetFocus()};
    for (size_t i = 1; i < expected.size(); ++i) {
        window_.Tab(::GetFocus(), false);
        seen.push_back(::GetFocus());
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(Win32WindowTest, RecentScenesAndCodePageInTheMenu) {
    MemorySettings store;
    MainWindow window(dialogs_, Env::Default(), 96, &store);
    HMENU file = ::GetSubMenu(::GetMenu(window.hwnd()), 0);
    const int layoutItems = ::GetMenuItemCount(file);
    std::filesystem::copy_file(scene_, dir_.root() / "a&b.bin");
    const std::string other = dir_.path("a&b.bin");
    window.presenter().OpenAtStart(scene_);
    window.presenter().OpenAtStart(other);
    // A separator, then the scenes, most recent first, each with its number as access key,
    // above the separator and "Выход" at the end.
    ASSERT_EQ(::GetMenuItemCount(file), layoutItems + 3);
    const int first = kRecentScenesPosition + 1;
    wchar_t text[128] = {};
    ::GetMenuStringW(file, static_cast<UINT>(first), text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&1 a&&b.bin");
    ::GetMenuStringW(file, static_cast<UINT>(first + 1), text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&2 scene2.bin");
    EXPECT_EQ(::GetMenuItemID(file, layoutItems + 2),
              static_cast<UINT>(CommandId(velmoran::Command::kExit)));
    // A highlighted item shows its full path in the status bar until the menu closes.
    HWND status = ControlIn(window.hwnd(), "StatusBar");
    const std::wstring count = StatusText(status);
    ::SendMessageW(window.hwnd(), WM_MENUSELECT,
                   MAKEWPARAM(CommandId(RecentSceneCommand(1)), MF_HILITE),
                   reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(StatusText(status),
              Utf8ToWide(window.presenter().document().recentScenes().paths()[1]));
    ::SendMessageW(window.hwnd(), WM_MENUSELECT,
                   MAKEWPARAM(CommandId(velmoran::Command::kOpenScene), MF_HILITE),
                   reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(StatusText(status), count);
    ::SendMessageW(window.hwnd(), WM_MENUSELECT,
                   MAKEWPARAM(CommandId(RecentSceneCommand(0)), MF_HILITE),
                   reinterpret_cast<LPARAM>(file));
    ::SendMessageW(window.hwnd(), WM_EXITMENULOOP, FALSE, 0);
    EXPECT_EQ(StatusText(status), count);

    ::SendMessageW(window.hwnd(), WM_COMMAND, CommandId(RecentSceneCommand(1)), 0);
    EXPECT_EQ(window.presenter().document().path(), scene_);
    EXPECT_EQ(::GetMenuItemCount(file), layoutItems + 3);

    // A code page: its item is checked, and the choice is kept.
    const UINT page1252 = static_cast<UINT>(CommandId(NameCodePageCommand(NameCodePage::k1252)));
    ::SendMessageW(window.hwnd(), WM_COMMAND, page1252, 0);
    EXPECT_EQ(window.presenter().document().codePage(), NameCodePage::k1252);
    EXPECT_EQ(::GetMenuState(::GetMenu(window.hwnd()), page1252, MF_BYCOMMAND) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(store.values.at("nameCodePage"), "1252");
    ::SendMessageW(window.hwnd(), WM_COMMAND,
                   CommandId(NameCodePageCommand(NameCodePage::kSystemDefault)), 0);
    EXPECT_EQ(window.presenter().document().codePage(), NameCodePage::kSystemDefault);
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

TEST_F(Win32WindowTest, LanguageChangesEveryCaptionAtOnceAndIsRemembered) {
    MemorySettings store;
    {
        MainWindow window(dialogs_, Env::Default(), 96, &store);
        ::SendMessageW(window.hwnd(), WM_COMMAND, CommandId(LanguageCommand(Language::kEnglish)),
                       0);
        ExpectTheLayout(window, 96, Language::kEnglish);
        ExpectTheMenu(window, Language::kEnglish);
        EXPECT_EQ(store.values.at("language"), "en");
    }
    // The next run starts in English, and Russian comes back at once.
    MainWindow window(dialogs_, Env::Default(), 96, &store);
    ExpectTheLayout(window, 96, Language::kEnglish);
    ::SendMessageW(window.hwnd(), WM_COMMAND, CommandId(LanguageCommand(Language::kRussian)), 0);
    ExpectTheLayout(window, 96, Language::kRussian);
    ExpectTheMenu(window, Language::kRussian);
    EXPECT_TRUE(dialogs_.errors.empty());
}

TEST(Win32Settings, KeptInTheCurrentUsersRegistry) {
    const std::wstring key = L"Software\\Velmoran-test-" + std::to_wstring(::GetCurrentProcessId());
    {
        RegistrySettings store(key);
        EXPECT_FALSE(store.Read("nameCodePage").has_value());  // no key yet
        store.Write("recentScenes/1", "C:\\мод\\scene2.bin");
        store.Write("nameCodePage", "1251");
    }
    RegistrySettings store(key);
    EXPECT_EQ(store.Read("recentScenes/1"), std::optional<std::string>("C:\\мод\\scene2.bin"));
    EXPECT_EQ(store.Read("nameCodePage"), std::optional<std::string>("1251"));
    EXPECT_FALSE(store.Read("dialogs/sceneopen/folder").has_value());
    // A value of another type reads as damaged: the helpers give nothing.
    const DWORD number = 7;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"nameCodePage", REG_DWORD, &number,
                      sizeof number);
    EXPECT_FALSE(ReadText(store, "nameCodePage").has_value());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

std::wstring MenuText(HWND hwnd, int id) {
    wchar_t text[128] = {};
    ::GetMenuStringW(::GetMenu(hwnd), static_cast<UINT>(id), text, 128, MF_BYCOMMAND);
    return text;
}

bool MenuEnabled(HWND hwnd, int id) {
    return (::GetMenuState(::GetMenu(hwnd), static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) == 0;
}

TEST_F(Win32WindowTest, UndoAndRedoByKeyAndMenu) {
    HWND w = window_.hwnd();
    EXPECT_EQ(MenuText(w, kScene2bin1), L"Открыть scene2.bin\tCtrl+O");
    EXPECT_EQ(MenuText(w, kN3), L"Сохранить изменения\tCtrl+S");
    EXPECT_EQ(MenuText(w, kN6), L"Переименовать");
    EXPECT_EQ(MenuText(w, kUndo1), L"Отменить\tCtrl+Z");
    EXPECT_FALSE(MenuEnabled(w, kUndo1));
    EXPECT_FALSE(MenuEnabled(w, kRedo1));
    // What needs a scene is greyed out until one is open, and its key does nothing.
    for (int id : {kN3, kDnc1, kDnc2, kN6, kN7})
        EXPECT_FALSE(MenuEnabled(w, id)) << id;
    PressKey(window_, w, 'S', true);
    EXPECT_TRUE(dialogs_.errors.empty());
    window_.presenter().OpenAtStart(scene_);
    for (int id : {kN3, kDnc1, kDnc2, kN6, kN7})
        EXPECT_TRUE(MenuEnabled(w, id)) << id;
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));
    Command(kN7);
    ::SetWindowTextW(Control("Edit1"), L"777");
    EXPECT_TRUE(PressKey(window_, Control("Edit1"), VK_RETURN));  // "Ok"
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_EQ(MenuText(w, kUndo1), L"Отменить: дальность прорисовки\tCtrl+Z");
    EXPECT_TRUE(MenuEnabled(w, kUndo1));
    EXPECT_FALSE(MenuEnabled(w, kRedo1));

    // From the list and from a category button the keys reach the editor.
    EXPECT_TRUE(PressKey(window_, Control("ListBox1"), 'Z', true));
    EXPECT_EQ(Text(w), L"scene2.bin — Velmoran");
    EXPECT_EQ(MenuText(w, kRedo1), L"Повторить: дальность прорисовки\tCtrl+Y");
    EXPECT_FALSE(MenuEnabled(w, kUndo1));
    EXPECT_TRUE(PressKey(window_, Control("RadioButton1"), 'Y', true));
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_TRUE(PressKey(window_, Control("RadioButton1"), 'Z', true));
    EXPECT_TRUE(PressKey(window_, Control("RadioButton1"), 'Z', true, true));  // Ctrl+Shift+Z
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    // In an edit box Ctrl+Z is the box's own.
    EXPECT_FALSE(PressKey(window_, Control("find"), 'Z', true));
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    // The menu items do the same.
    Command(kUndo1);
    EXPECT_EQ(Text(w), L"scene2.bin — Velmoran");
    Command(kRedo1);
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

TEST_F(Win32WindowTest, DelOnTheListDeletesAndTheNewItemsReachThePresenter) {
    HWND w = window_.hwnd();
    const int deleteId = CommandId(velmoran::Command::kDelete);
    EXPECT_EQ(MenuText(w, deleteId), L"Удалить\tDel");
    EXPECT_EQ(MenuText(w, CommandId(velmoran::Command::kImportFromScene)), L"Импорт из сцены...");
    EXPECT_EQ(MenuText(w, CommandId(velmoran::Command::kApplyMod)), L"Применить мод...");
    EXPECT_EQ(MenuText(w, CommandId(velmoran::Command::kExportToFolder)),
              L"Экспорт dnc в папку...");
    window_.presenter().OpenAtStart(scene_);
    const LRESULT rows = List(LB_GETCOUNT);
    ASSERT_GT(rows, 2);
    List(LB_SETSEL, TRUE, 1);
    // Del in the search box is the box's own.
    EXPECT_FALSE(PressKey(window_, Control("find"), VK_DELETE));
    EXPECT_EQ(List(LB_GETCOUNT), rows);
    // Del on the list deletes the selected record; the row after it is selected.
    EXPECT_TRUE(PressKey(window_, Control("ListBox1"), VK_DELETE));
    EXPECT_EQ(List(LB_GETCOUNT), rows - 1);
    EXPECT_EQ(window_.SelectedRows(), std::vector<size_t>{1});
    EXPECT_EQ(MenuText(w, kUndo1), L"Отменить: удаление\tCtrl+Z");
    Command(deleteId);
    EXPECT_EQ(List(LB_GETCOUNT), rows - 2);
    Command(kUndo1);
    Command(kUndo1);
    EXPECT_EQ(List(LB_GETCOUNT), rows);
    // Ctrl+A on the list selects every row, so Del empties the category.
    EXPECT_TRUE(PressKey(window_, Control("ListBox1"), 'A', true));
    EXPECT_EQ(window_.SelectedRows().size(), static_cast<size_t>(rows));
    EXPECT_TRUE(PressKey(window_, Control("ListBox1"), VK_DELETE));
    EXPECT_EQ(List(LB_GETCOUNT), 0);
    Command(kUndo1);
    EXPECT_EQ(List(LB_GETCOUNT), rows);
    // The other two items ask for their file or folder first.
    Command(CommandId(velmoran::Command::kImportFromScene));
    ASSERT_FALSE(dialogs_.requests.empty());
    EXPECT_EQ(dialogs_.requests.back().name, "sceneimport");
    Command(CommandId(velmoran::Command::kExportToFolder));
    EXPECT_EQ(dialogs_.requests.back().kind, FileDialogKind::kFolder);
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

TEST_F(Win32WindowTest, PanelsTakeTheFocusAndAnswerEnterAndEscape) {
    window_.presenter().OpenAtStart(scene_);
    ::SetWindowTextW(Control("renpref"), L"old");
    Command(kN6);
    EXPECT_EQ(::GetFocus(), Control("renpref"));
    DWORD start = 1, end = 0;
    ::SendMessageW(Control("renpref"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    EXPECT_TRUE(PressKey(window_, Control("renpref"), VK_ESCAPE));  // "Отмена"
    EXPECT_FALSE(::IsWindowVisible(Control("Panel1")));
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));

    // Enter does what the focused button says: on "Отмена" it renames nothing. The default
    // mark follows the focus.
    List(LB_SETSEL, TRUE, 2);
    Command(kN6);
    ::SetWindowTextW(Control("renpref"), L"zz_");
    const auto isDefault = [this](std::string_view name) {
        return (::GetWindowLongPtrW(Control(name), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    };
    EXPECT_TRUE(isDefault("Button1"));
    ::SetFocus(Control("Button2"));
    EXPECT_TRUE(isDefault("Button2"));
    EXPECT_FALSE(isDefault("Button1"));
    EXPECT_TRUE(PressKey(window_, Control("Button2"), VK_RETURN));
    EXPECT_FALSE(::IsWindowVisible(Control("Panel1")));
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");

    Command(kN6);
    EXPECT_TRUE(PressKey(window_, Control("renpostf"), VK_RETURN));  // "Переименовать"
    EXPECT_FALSE(::IsWindowVisible(Control("Panel1")));
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));
    EXPECT_EQ(Text(window_.hwnd()), L"*scene2.bin — Velmoran");

    // After an undo the renamed record is selected and in view.
    Command(kUndo1);
    EXPECT_EQ(List(LB_GETSELCOUNT), 1);
    EXPECT_EQ(List(LB_GETSEL, 2), TRUE);
    EXPECT_EQ(List(LB_GETCARETINDEX), 2);

    Command(kN7);
    EXPECT_EQ(::GetFocus(), Control("Edit1"));
    ::SetWindowTextW(Control("Edit1"), L"5");
    EXPECT_TRUE(PressKey(window_, Control("Edit1"), VK_ESCAPE));  // closes without a change
    EXPECT_FALSE(::IsWindowVisible(Control("Panel2")));
    EXPECT_TRUE(::IsWindowEnabled(Control("ListBox1")));
    EXPECT_EQ(::GetFocus(), Control("ListBox1"));
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");
    // Elsewhere Enter and Esc press nothing.
    EXPECT_FALSE(PressKey(window_, Control("ListBox1"), VK_RETURN));
}

TEST_F(Win32WindowTest, ArrowsMoveAndCheckWithinTheCategoryGroup) {
    window_.presenter().OpenAtStart(scene_);
    ::SetFocus(Control("RadioButton1"));
    EXPECT_TRUE(PressKey(window_, Control("RadioButton1"), VK_RIGHT));
    EXPECT_EQ(::GetFocus(), Control("RadioButton2"));
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kDefinitions);
    EXPECT_EQ(static_cast<size_t>(List(LB_GETCOUNT)), window_.presenter().RowCount());
    EXPECT_TRUE(PressKey(window_, Control("RadioButton2"), VK_UP));
    EXPECT_TRUE(PressKey(window_, Control("RadioButton1"), VK_UP));  // round to the last
    EXPECT_EQ(::GetFocus(), Control("RadioButton4"));
    EXPECT_EQ(::SendMessageW(Control("RadioButton4"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kOther);
}

TEST_F(Win32WindowTest, ExportAsksTheSaveDialogOncePerSelectedRow) {
    window_.presenter().OpenAtStart(scene_);
    List(LB_SETSEL, TRUE, 0);
    List(LB_SETSEL, TRUE, 2);
    dialogs_.answers = {{dir_.path("a")}, {dir_.path("b")}};  // ".dnc" is appended
    Command(kDnc2);
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_EQ(dialogs_.requests[0].name, "SaveDialog1");
    EXPECT_EQ(dialogs_.requests[0].filterLabel, "dnc file");
    EXPECT_EQ(dialogs_.requests[0].filterPattern, "*.dnc");
    EXPECT_TRUE(std::filesystem::exists(dir_.root() / "a.dnc"));
    EXPECT_TRUE(std::filesystem::exists(dir_.root() / "b.dnc"));

    // A failed command reaches the error box.
    dialogs_.answers = {{dir_.path("missing.dnc")}};
    Command(kDnc1);
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(dialogs_.errors[0].substr(0, 14), "File not found");
}

// What Explorer sends when files are dropped on a window.
HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const auto& path : paths)
        names += path + L'\0';
    names += L'\0';
    size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
           names.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return memory;
}

TEST_F(Win32WindowTest, DropAndCloseGoThroughTheEditor) {
    ::SendMessageW(window_.hwnd(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(DropOf({Utf8ToWide(scene_)})), 0);
    EXPECT_EQ(List(LB_GETCOUNT), 24);
    List(LB_SETSEL, TRUE, 0);
    dialogs_.answers = {{dir_.path("a")}};
    Command(kDnc2);
    ::SendMessageW(window_.hwnd(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(DropOf({Utf8ToWide(dir_.path("a.dnc"))})), 0);
    EXPECT_EQ(List(LB_GETCOUNT), 25);
    EXPECT_EQ(Text(window_.hwnd()), L"*scene2.bin — Velmoran");

    // Unsaved changes: closing asks; cancel keeps the window, discard closes it.
    dialogs_.unsaved = UnsavedChoice::kCancel;
    ::SendMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialogs_.questions, 1);
    ASSERT_TRUE(::IsWindow(window_.hwnd()));
    dialogs_.unsaved = UnsavedChoice::kDiscard;
    HWND hwnd = window_.hwnd();
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(dialogs_.questions, 2);
    EXPECT_FALSE(::IsWindow(hwnd));
    MSG quit;
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

// The system's end of session (a logout, a restart for an update): WM_QUERYENDSESSION is
// answered at once, and the close that follows asks nothing and leaves the journal of the
// unsaved change for the next start. A session that goes on after all (WM_ENDSESSION with
// FALSE) makes a close ask again.
TEST_F(Win32WindowTest, EndOfSessionAsksNothingAndKeepsTheJournal) {
    window_.presenter().KeepJournalsIn(dir_.path("recovery"));
    ::SendMessageW(window_.hwnd(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(DropOf({Utf8ToWide(scene_)})), 0);
    List(LB_SETSEL, TRUE, 0);
    dialogs_.answers = {{dir_.path("a")}};
    Command(kDnc2);
    ::SendMessageW(window_.hwnd(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(DropOf({Utf8ToWide(dir_.path("a.dnc"))})), 0);
    const std::filesystem::path journal =
        std::filesystem::u8path(window_.presenter().document().journalPath());
    ASSERT_TRUE(std::filesystem::exists(journal));

    HWND hwnd = window_.hwnd();
    EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    dialogs_.unsaved = UnsavedChoice::kCancel;
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(dialogs_.questions, 1);
    ASSERT_TRUE(::IsWindow(hwnd));

    EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    ::SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(dialogs_.questions, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_TRUE(std::filesystem::exists(journal));
    MSG quit;
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

// The record view opens from its menu item, Alt+Enter on the list and a double-click on a row,
// for the row with the focus mark, titled with its name; Esc closes it. Its menu item shows
// the key.
TEST_F(Win32WindowTest, RecordViewOpensFromTheItemAltEnterAndDoubleClick) {
    dialogs_.answers = {{scene_}};
    Command(kScene2bin1);
    HWND list = Control("ListBox1");
    ::SetFocus(list);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        const size_t row = static_cast<size_t>(way + 1);
        window_.MoveCaret(row);
        const std::wstring title = Utf8ToWide(window_.presenter().RowText(row));
        BoxAnswerer answerer(title.c_str(),
                             [](HWND box) { ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); });
        if (way == 0) {
            Command(CommandId(velmoran::Command::kRecordView));
        } else if (way == 1) {
            MSG key{list, WM_SYSKEYDOWN, VK_RETURN, 0x20000000, 0, {}};
            EXPECT_TRUE(window_.PreTranslate(key));
        } else {
            Command(ControlId("ListBox1"), list, LBN_DBLCLK);
        }
        EXPECT_TRUE(answerer.found());
        EXPECT_EQ(::GetFocus(), list);  // back where it was, for the next key
    }
    wchar_t caption[64] = {};
    ::GetMenuStringW(::GetMenu(window_.hwnd()), CommandId(velmoran::Command::kRecordView), caption,
                     64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(caption), L"Свойства записи...\tAlt+Enter");
    EXPECT_TRUE(dialogs_.errors.empty());
}

// Alt+Enter on an empty list opens nothing, and the release of its Alt does not put the window
// into menu mode (the next key would go to the menu); an Alt pressed alone still does.
TEST_F(Win32WindowTest, AltEnterOnAnEmptyListLeavesNoMenuMode) {
    HWND list = Control("ListBox1");
    window_.ResetList(0);
    ::SetFocus(list);
    MSG enter{list, WM_SYSKEYDOWN, VK_RETURN, 0x20000000, 0, {}};
    EXPECT_TRUE(window_.PreTranslate(enter));
    MSG enterUp{list, WM_SYSKEYUP, VK_RETURN, static_cast<LPARAM>(0xE0000000), 0, {}};
    EXPECT_FALSE(window_.PreTranslate(enterUp));
    MSG altUp{list, WM_KEYUP, VK_MENU, static_cast<LPARAM>(0xC0000000), 0, {}};
    EXPECT_TRUE(window_.PreTranslate(altUp));
    MSG altDown{list, WM_SYSKEYDOWN, VK_MENU, 0x20000000, 0, {}};
    EXPECT_FALSE(window_.PreTranslate(altDown));
    MSG altAlone{list, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0000000), 0, {}};
    EXPECT_FALSE(window_.PreTranslate(altAlone));
    EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(Win32WindowTest, ListIsVirtualAndReachesRowsPastSixteenBits) {
    window_.ResetList(1'000'000);
    EXPECT_EQ(List(LB_GETCOUNT), 1'000'000);
    EXPECT_FALSE(window_.CaretRow());
    window_.MoveCaret(999'999);
    EXPECT_EQ(window_.CaretRow(), 999'999u);
    EXPECT_GT(List(LB_GETTOPINDEX), 65'536);
    EXPECT_EQ(List(LB_GETSELCOUNT), 0);
    // A thumb position carries 16 bits; the list takes the whole one from the scroll bar.
    ::SetScrollPos(Control("ListBox1"), SB_VERT, 800'000, FALSE);
    List(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 800'000 & 0xFFFF));
    EXPECT_EQ(List(LB_GETTOPINDEX), 800'000);
    List(LB_SELITEMRANGEEX, 70'000, 70'002);
    EXPECT_EQ(window_.SelectedRows(), (std::vector<size_t>{70'000, 70'001, 70'002}));
    window_.ResetList(3);
    EXPECT_EQ(List(LB_GETCOUNT), 3);
    EXPECT_TRUE(window_.SelectedRows().empty());
}

TEST(Win32Dialogs, ChosenFilesFromTheDialogBuffer) {
    struct Case {
        std::wstring buffer;  // with its NULs
        size_t offset;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {std::wstring(L"C:\\dnc\\a.dnc\0", 13), 7, {"C:\\dnc\\a.dnc"}},
        {std::wstring(L"C:\\dnc\0a.dnc\0b.dnc\0\0", 20), 7, {"C:\\dnc\\a.dnc", "C:\\dnc\\b.dnc"}},
        {std::wstring(L"C:\\\0a.dnc\0\u0434.dnc\0\0", 18), 4, {"C:\\a.dnc", "C:\\\xD0\xB4.dnc"}},
        {std::wstring(L"\0", 1), 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChosenFiles(c.buffer.c_str(), c.offset), c.files) << c.files.size();
    EXPECT_EQ(FileDialogFilter("dnc files", "*.dnc"), std::wstring(L"dnc files\0*.dnc\0\0", 17));
}

// An error with details (the whole of a long path): the message in the box, the details
// hidden behind a button of their own, OK closes it.
TEST(Win32Dialogs, ErrorBoxWithDetails) {
    Win32Dialogs dialogs;
    const std::string path = "Z:\\" + std::string(200, 'd') + "\\a.dnc";
    std::vector<std::pair<std::wstring, bool>> texts;  // each control's text, and if it shows
    {
        BoxAnswerer answer(L"Velmoran", [&](HWND box) {
            ::EnumChildWindows(
                box,
                [](HWND child, LPARAM list) {
                    wchar_t text[512] = {};
                    ::GetWindowTextW(child, text, 512);
                    reinterpret_cast<decltype(texts)*>(list)->emplace_back(
                        text, ::IsWindowVisible(child) != FALSE);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&texts));
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        dialogs.ShowError("Velmoran", "File not found\nZ:\\ddd…ddd\\a.dnc", path);
        EXPECT_TRUE(answer.found());
    }
    const std::wstring whole = Utf8ToWide(path);
    bool message = false;
    bool details = false;
    for (const auto& [text, visible] : texts) {
        message = message || (visible && text == L"File not found\nZ:\\ddd…ddd\\a.dnc");
        details = details || (!visible && text == whole);
        EXPECT_FALSE(visible && text.find(whole) != std::wstring::npos);
    }
    EXPECT_TRUE(message);
    EXPECT_TRUE(details);
}

TEST(Win32Dialogs, ErrorBoxAndQuestionsAreRealMessageBoxes) {
    Win32Dialogs dialogs;
    std::wstring shown;
    {
        BoxAnswerer answer(L"Velmoran", [&](HWND box) {
            wchar_t text[256] = {};
            ::GetDlgItemTextW(box, 0xFFFF, text, 256);
            shown = text;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        dialogs.ShowError("Velmoran", "File not found\nZ:\\a.dnc", "");
        EXPECT_TRUE(answer.found());
    }
    EXPECT_EQ(shown, L"File not found\nZ:\\a.dnc");

    std::wstring save, discard;
    UnsavedChoice choice;
    {
        BoxAnswerer answer(L"Velmoran", [&](HWND box) {
            wchar_t text[64] = {};
            ::GetDlgItemTextW(box, IDYES, text, 64);
            save = text;
            ::GetDlgItemTextW(box, IDNO, text, 64);
            discard = text;
            ::PostMessageW(box, WM_COMMAND, IDNO, 0);
        });
        choice = dialogs.AskUnsaved("Velmoran", "Сохранить изменения?",
                                    {"Сохранить", "Не сохранять", "Отмена"});
    }
    EXPECT_EQ(choice, UnsavedChoice::kDiscard);
    EXPECT_EQ(save, L"Сохранить");
    EXPECT_EQ(discard, L"Не сохранять");

    // The changed-on-disk question: Enter presses the button that writes nothing.
    LRESULT defaultButton = 0;
    bool overwrite = true;
    {
        BoxAnswerer answer(L"Velmoran", [&](HWND box) {
            // The box is answered with its default button, once that has settled.
            for (int i = 0; i < 100; ++i) {
                defaultButton = ::SendMessageW(box, DM_GETDEFID, 0, 0);
                if (LOWORD(defaultButton) == IDCANCEL)
                    break;
                ::Sleep(10);
            }
            ::PostMessageW(box, WM_COMMAND, LOWORD(defaultButton), 0);
        });
        overwrite = dialogs.AskOverwrite("Velmoran", "Перезаписать?", {"Перезаписать", "Отмена"});
    }
    EXPECT_EQ(HIWORD(defaultButton), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defaultButton), IDCANCEL);
    EXPECT_FALSE(overwrite);
}

// A journal left by an editor that ended without saving is offered at a start without a scene
// in a real box, its focus on "Восстановить": Esc leaves the journal for the next time, Enter
// restores the change into its scene.
TEST(Win32Dialogs, RecoveryQuestionAtStartRestoresByEnterAndWaitsByEsc) {
    testing::TempDir dir;
    std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin",
                               dir.root() / "scene2.bin");
    const std::string journals = dir.path("recovery");
    {
        MemorySettings settings;
        Document lost(Env::Default(), settings);
        lost.KeepJournalsIn(journals);
        lost.Open(dir.path("scene2.bin"), {});
        ASSERT_TRUE(lost.SetDrawDistance(321.0f));
    }  // dropped as a crash drops it: the journal stays
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "Esc");
        Win32Dialogs dialogs;
        MainWindow window(dialogs, Env::Default(), 96);
        dialogs.SetOwner(
            window.hwnd(), [&window](LayoutFont font) { return window.Font(font); },
            [&window] { return window.dpi(); });
        window.presenter().KeepJournalsIn(journals);
        window.Show(SW_SHOW);
        std::wstring focused;
        {
            // The key goes to the control with the focus, as a user's would.
            BoxAnswerer answer(L"Velmoran", [&](HWND box) {
                GUITHREADINFO info{};
                info.cbSize = sizeof info;
                HWND target = box;
                for (int i = 0; i < 100; ++i) {
                    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &info) &&
                        info.hwndFocus && ::IsChild(box, info.hwndFocus)) {
                        target = info.hwndFocus;
                        break;
                    }
                    ::Sleep(10);
                }
                focused = Text(target);
                ::PostMessageW(target, WM_KEYDOWN, enter ? VK_RETURN : VK_ESCAPE, 0);
            });
            window.presenter().OfferRecoveryAtStart();
            EXPECT_TRUE(answer.found());
        }
        EXPECT_EQ(focused, L"Восстановить");
        EXPECT_EQ(window.presenter().document().isOpen(), enter);
        if (enter) {
            EXPECT_EQ(window.presenter().document().DrawDistance(), 321.0f);
            EXPECT_EQ(Text(window.hwnd()), L"*scene2.bin — Velmoran");
        } else {
            EXPECT_EQ(FindJournals(journals, {}).size(), 1u);
        }
    }
}

TEST(Win32Dialogs, OpenDialogReturnsATypedNameOfAMissingFile) {
    Win32Dialogs dialogs;
    testing::TempDir dir;
    std::string typed = dir.path("missing.dnc");
    std::vector<std::string> chosen;
    {
        BoxAnswerer answer(nullptr, [&](HWND box) {
            ::Sleep(200);                          // let the dialog finish its start-up
            HWND edit = ::GetDlgItem(box, 0x47C);  // the combo box of the file name
            if (!edit)
                edit = ::GetDlgItem(box, 0x480);  // or its plain edit box
            ::SetWindowTextW(edit, Utf8ToWide(typed).c_str());
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        FileDialogRequest request;
        request.name = "opendnc";
        request.kind = FileDialogKind::kOpenMany;
        request.filterLabel = "dnc files";
        request.filterPattern = "*.dnc";
        chosen = dialogs.RunFileDialog(request);
        EXPECT_TRUE(answer.found());
    }
    EXPECT_EQ(chosen, std::vector<std::string>{typed});
}

TEST(Win32Dialogs, ExistingFilesQuestionReplacesSkipsOrCancels) {
    Win32Dialogs dialogs;
    const struct {
        int button;
        ExistingFilesChoice choice;
    } cases[] = {{IDYES, ExistingFilesChoice::kReplace},
                 {IDNO, ExistingFilesChoice::kSkip},
                 {IDCANCEL, ExistingFilesChoice::kCancel}};
    for (const auto& c : cases) {
        std::wstring replace, skip;
        ExistingFilesChoice choice{};
        {
            BoxAnswerer answer(L"Velmoran", [&](HWND box) {
                wchar_t text[64] = {};
                ::GetDlgItemTextW(box, IDYES, text, 64);
                replace = text;
                ::GetDlgItemTextW(box, IDNO, text, 64);
                skip = text;
                ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
            });
            choice = dialogs.AskExistingFiles("Velmoran", "Заменить?",
                                              {"Заменить", "Пропустить", "Отмена"});
        }
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(replace, L"Заменить");
        EXPECT_EQ(skip, L"Пропустить");
    }
}

// Works a dialog of the editor from another thread once it is shown, found by its title in
// `language`.
class DialogAnswerer {
  public:
    DialogAnswerer(Caption title, Language language, std::function<void(HWND)> answer)
        : thread_([this, title, language, answer] {
              for (int i = 0; i < 500 && !done_; ++i) {
                  if (HWND dialog = FindShownWindow(title.In(language))) {
                      answer(dialog);
                      return;
                  }
                  ::Sleep(10);
              }
          }) {}
    ~DialogAnswerer() {
        done_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The import-from-scene dialog in Russian.
class SceneImportAnswerer : public DialogAnswerer {
  public:
    explicit SceneImportAnswerer(std::function<void(HWND)> answer)
        : DialogAnswerer(kSceneImportTitle, Language::kRussian, std::move(answer)) {}
};

// The control of kSceneImportControls of that name in a shown import dialog.
HWND ImportControl(HWND dialog, std::string_view name) {
    return ::GetDlgItem(dialog, SceneImportId(name));
}

TEST(Win32Dialogs, SceneImportDialogShowsTheOtherSceneAndReturnsTheSelection) {
    testing::TempDir dir;
    std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin", dir.root() / "other.bin");
    SceneImportModel model(Env::Default(), dir.path("other.bin"), NameCodePage::k1251);
    Win32Dialogs dialogs;
    const size_t objects = model.RowCount();
    size_t definitions = 0;
    LRESULT rows = -1;
    std::wstring title, count;
    int buttons = 0;  // the layout's controls found in the dialog
    {
        SceneImportAnswerer answer([&](HWND dialog) {
            title = Text(dialog);
            for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
                 child = ::GetWindow(child, GW_HWNDNEXT))
                ++buttons;
            HWND list = ImportControl(dialog, "ImportList");
            rows = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
            // "Definitions", as a click would.
            ::SendMessageW(ImportControl(dialog, "ImportDefinitions"), BM_CLICK, 0, 0);
            definitions = static_cast<size_t>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
            count = Text(ImportControl(dialog, "ImportCount"));
            ::SendMessageW(list, LB_SELITEMRANGEEX, 0, 1);
            // Enter on the list presses "Импортировать".
            ::SetForegroundWindow(dialog);
            ::PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
        });
        EXPECT_TRUE(dialogs.RunSceneImport(model));
    }
    EXPECT_EQ(title, L"Импорт из сцены");
    EXPECT_EQ(buttons, static_cast<int>(kSceneImportControls.size()));
    EXPECT_EQ(static_cast<size_t>(rows), objects);
    EXPECT_EQ(definitions, RecordCount(model.document(), Category::kDefinitions));
    EXPECT_EQ(count, Utf8ToWide(model.CountText()));
    EXPECT_EQ(model.category(), Category::kDefinitions);
    EXPECT_EQ(model.chosen(), (std::vector<size_t>{0, 1}));
    // Esc is "Отмена".
    {
        SceneImportAnswerer answer([](HWND dialog) {
            ::PostMessageW(ImportControl(dialog, "ImportList"), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_FALSE(dialogs.RunSceneImport(model));
    }
}

// Every window of the editor lies wholly on the work area at the main window's fitted scale:
// at 96 to 192 dpi on small screens the main window is laid out smaller, and the import dialog
// (at that scale) and the record view (no larger than the work area) follow it.
TEST(Win32Dialogs, EveryWindowFitsTheWorkAreaAtEveryDpi) {
    testing::TempDir dir;
    std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin", dir.root() / "other.bin");
    SceneImportModel model(Env::Default(), dir.path("other.bin"), NameCodePage::k1251);
    const RecordViewModel view(model.document(), Category::kObjects, 0, NameCodePage::k1251);
    Win32Dialogs dialogs;
    MainWindow window(dialogs, Env::Default(), 96);
    dialogs.SetOwner(
        window.hwnd(), [&window](LayoutFont font) { return window.Font(font); },
        [&window] { return window.dpi(); });
    const auto inside = [](HWND hwnd, const ScreenRect& work) {
        RECT frame{};
        ::GetWindowRect(hwnd, &frame);
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.right, work.left + work.width);
        EXPECT_LE(frame.bottom, work.top + work.height);
    };
    for (const ScreenRect work :
         {ScreenRect{0, 0, 800, 600}, ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 1366, 768}}) {
        for (const UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi on " + std::to_string(work.width) + "x" +
                         std::to_string(work.height));
            // The main window at its layout's place, scaled for the monitor, then fitted.
            window.FitInto(work, dpi,
                           POINT{::MulDiv(kWindowLeft, static_cast<int>(dpi), 96),
                                 ::MulDiv(kWindowTop, static_cast<int>(dpi), 96)});
            inside(window.hwnd(), work);
            SceneImportDialog dialog(
                model, window.hwnd(), [&window](LayoutFont font) { return window.Font(font); },
                window.dpi());
            dialog.FitInto(work);
            inside(dialog.hwnd(), work);
            RECT client{};
            ::GetClientRect(dialog.hwnd(), &client);
            EXPECT_EQ(client.bottom, Scale(kSceneImportHeight, window.dpi()));
            RecordViewWindow record(view, window.hwnd(), window.dpi());
            record.FitInto(work);
            inside(record.hwnd(), work);
            // Its buttons are on it.
            RECT copy{};
            RECT recordFrame{};
            ::GetWindowRect(::GetDlgItem(record.hwnd(), RecordViewId("copy")), &copy);
            ::GetWindowRect(record.hwnd(), &recordFrame);
            EXPECT_LE(copy.bottom, recordFrame.bottom);
        }
    }
    // The dialog the editor shows takes the main window's scale, not the monitor's.
    window.FitInto({0, 0, 800, 600}, 192, POINT{864, 400});
    ASSERT_LT(window.dpi(), 192u);
    RECT client{};
    {
        SceneImportAnswerer answer([&](HWND dialog) {
            ::GetClientRect(dialog, &client);
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        });
        EXPECT_FALSE(dialogs.RunSceneImport(model));
    }
    EXPECT_EQ(client.right, Scale(kSceneImportWidth, window.dpi()));
}

// The import dialog's list as the main one: Ctrl+A selects every row, Shift+End from the start
// selects to the end without Home first; "Импортировать" is greyed out while nothing is chosen;
// each category keeps its selection while another is shown.
TEST(Win32Dialogs, SceneImportDialogKeysGreyingAndKeptChoices) {
    testing::TempDir dir;
    std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin", dir.root() / "other.bin");
    SceneImportModel model(Env::Default(), dir.path("other.bin"), NameCodePage::k1251);
    const auto objects = static_cast<LRESULT>(model.RowCount());
    const auto definitions =
        static_cast<LRESULT>(RecordCount(model.document(), Category::kDefinitions));
    ASSERT_GT(definitions, 1);
    SceneImportDialog dialog(model, nullptr, {});
    HWND list = ImportControl(dialog.hwnd(), "ImportList");
    HWND apply = ImportControl(dialog.hwnd(), "ImportApply");
    const auto selected = [list] { return ::SendMessageW(list, LB_GETSELCOUNT, 0, 0); };
    const auto withKeys = [](bool control, bool shift, const std::function<void()>& press) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        press();
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
    };
    EXPECT_FALSE(::IsWindowEnabled(apply));
    withKeys(true, false, [&] {
        MSG key{list, WM_KEYDOWN, 'A', 0, 0, {}};
        EXPECT_TRUE(dialog.PreTranslate(key));
    });
    EXPECT_EQ(selected(), objects);
    EXPECT_TRUE(::IsWindowEnabled(apply));
    // Definitions: nothing chosen there yet; Shift+End from the first row.
    ::SendMessageW(ImportControl(dialog.hwnd(), "ImportDefinitions"), BM_CLICK, 0, 0);
    EXPECT_EQ(selected(), 0);
    EXPECT_FALSE(::IsWindowEnabled(apply));
    withKeys(false, true, [&] { ::SendMessageW(list, WM_KEYDOWN, VK_END, 0); });
    EXPECT_EQ(selected(), definitions);
    EXPECT_TRUE(::IsWindowEnabled(apply));
    // Back to Objects: its rows are selected again; and back to Definitions.
    ::SendMessageW(ImportControl(dialog.hwnd(), "ImportObjects"), BM_CLICK, 0, 0);
    EXPECT_EQ(selected(), objects);
    ::SendMessageW(ImportControl(dialog.hwnd(), "ImportDefinitions"), BM_CLICK, 0, 0);
    EXPECT_EQ(selected(), definitions);
}

// Each status text, with the largest counts a scene holds (and an export's few hundred files)
// and a short folder name, fits in the status bar's panel in both languages, measured in the
// bar's own font.
TEST_F(Win32WindowTest, StatusTextsFitTheBarInBothLanguages) {
    const std::string many = "1000000";
    const std::string folder = "mods";
    for (const UINT dpi : {96u, 144u}) {
        window_.Layout(dpi);
        for (const Language language : kLanguages) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi");
            const std::string texts[] = {
                TextIn(Text::kNoCount, language, {}),
                TextIn(Text::kCount, language, {many}),
                TextIn(Text::kNotInOtherScene, language, {many}),
                TextIn(Text::kFilesWritten, language, {folder, "999"}),
                TextIn(Text::kFilesWrittenSkipped, language, {folder, "999", "999"}),
                // A mod's counts too long for their words stand alone (the presenter's choice).
                TextIn(Text::kModAppliedShort, language, {many, "999", "999"}),
                "Save complete.",
            };
            for (const std::string& text : texts)
                EXPECT_TRUE(window_.StatusTextFits(text)) << text;
        }
    }
    EXPECT_FALSE(window_.StatusTextFits(std::string(200, 'W')));
}

// The control of kModMergeControls of that name in a shown apply-mod dialog.
HWND ModControl(HWND dialog, std::string_view name) {
    return ::GetDlgItem(dialog, ModMergeId(name));
}

TEST(Win32Dialogs, ModMergeDialogReadsTheSourcesAndAppliesOnlyFromApply) {
    testing::TempDir dir;
    for (const char* name : {"mine.bin", "mod.bin", "base.bin"})
        std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin", dir.root() / name);
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(dir.path("mine.bin"), [](int) {});
    FileDialog modFile("modopen", FileDialogKind::kOpen, "scene2.bin", "*.bin");
    FileDialog originalFile("modoriginal", FileDialogKind::kOpen, "scene2.bin", "*.bin");
    Win32Dialogs dialogs;
    std::vector<std::string> errors;
    const auto read = [&](const std::string& mod,
                          const std::string& original) -> std::unique_ptr<ModMergeModel> {
        try {
            return document.OpenMod(mod, original, Language::kRussian);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
            return nullptr;
        }
    };
    const auto field = [](HWND dialog, std::string_view name, const std::string& text) {
        const std::wstring wide = Utf8ToWide(text);
        ::SendMessageW(ModControl(dialog, name), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(wide.c_str()));
    };
    // Typed fields are read by the first press of "Применить"; Enter on "Отмена" never applies.
    {
        ModMergeDialog dialog(dialogs, modFile, originalFile, read, Language::kRussian);
        std::wstring title, changes, before;
        {
            DialogAnswerer answer(kModMergeTitle, Language::kRussian, [&](HWND d) {
                title = Text(d);
                field(d, "ModScene", dir.path("mod.bin"));
                field(d, "ModOriginal", dir.path("base.bin"));
                before = Text(ModControl(d, "ModChanges0"));
                ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(d, IDOK)));
                changes = Text(ModControl(d, "ModChanges0"));
                ::SetForegroundWindow(d);
                ::PostMessageW(::GetDlgItem(d, IDCANCEL), WM_KEYDOWN, VK_RETURN, 0);
            });
            EXPECT_FALSE(dialogs.RunModMerge(dialog));
        }
        EXPECT_EQ(title, L"Применить мод");
        EXPECT_EQ(before, L"");
        EXPECT_EQ(changes, L"Objects: изменено 0, добавлено 0, удалено 0");
        EXPECT_NE(dialog.model(), nullptr);
        EXPECT_EQ(dialog.modPath(), dir.path("mod.bin"));
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
    // Filled and read: Enter on the conflicts' list applies.
    {
        ModMergeDialog dialog(dialogs, modFile, originalFile, read, Language::kEnglish);
        dialog.SetModPath(dir.path("mod.bin"));
        dialog.SetOriginalPath(dir.path("base.bin"));
        ASSERT_TRUE(dialog.Read());
        std::wstring title, apply, keep;
        {
            DialogAnswerer answer(kModMergeTitle, Language::kEnglish, [&](HWND d) {
                title = Text(d);
                apply = Text(ModControl(d, "ModApply"));
                keep = Text(ModControl(d, "ModKeepMine"));
                ::SetForegroundWindow(d);
                ::PostMessageW(ModControl(d, "ModConflicts"), WM_KEYDOWN, VK_RETURN, 0);
            });
            EXPECT_TRUE(dialogs.RunModMerge(dialog));
        }
        EXPECT_EQ(title, L"Apply Mod");
        EXPECT_EQ(apply, L"Apply");
        EXPECT_EQ(keep, L"Keep &this scene");
    }
    // Esc is "Отмена".
    {
        ModMergeDialog dialog(dialogs, modFile, originalFile, read, Language::kRussian);
        DialogAnswerer answer(kModMergeTitle, Language::kRussian, [](HWND d) {
            ::PostMessageW(ModControl(d, "ModScene"), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_FALSE(dialogs.RunModMerge(dialog));
    }
}

// The dialog speaks the model's language.
TEST(Win32Dialogs, SceneImportDialogInEnglish) {
    testing::TempDir dir;
    std::filesystem::copy_file(VELMORAN_SOURCE_DIR "/samples/scene2.bin", dir.root() / "other.bin");
    SceneImportModel model(Env::Default(), dir.path("other.bin"), NameCodePage::k1251,
                           Language::kEnglish);
    SceneImportDialog dialog(model, nullptr, {});
    EXPECT_EQ(Text(dialog.hwnd()), L"Import from Scene");
    EXPECT_EQ(Text(ImportControl(dialog.hwnd(), "ImportApply")), L"Import");
    EXPECT_EQ(Text(ImportControl(dialog.hwnd(), "ImportCancel")), L"Cancel");
    EXPECT_EQ(Text(ImportControl(dialog.hwnd(), "ImportCount")).rfind(L"Objects: ", 0), 0u);
}

}  // namespace
}  // namespace velmoran::win32
