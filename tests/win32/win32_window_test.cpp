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

#include "platform/utf16.h"
#include "support/temp_dir.h"
#include "win32/dialogs_win32.h"
#include "win32/settings_registry.h"

namespace velmoran::win32 {
namespace {

// The ids of the controls and items the tests work.
constexpr int kPanel1 = ControlId("Panel1");
constexpr int kPanel2 = ControlId("Panel2");
constexpr int kEdit1 = ControlId("Edit1");
constexpr int kRenpref = ControlId("renpref");
constexpr int kRenpostf = ControlId("renpostf");
constexpr int kButton2 = ControlId("Button2");
constexpr int kButton3 = ControlId("Button3");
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
    void ShowError(const std::string&, const std::string& message) override {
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
    HWND Control(int id) { return window_.control(id); }
    void Command(int id, HWND from = nullptr, int code = 0) {
        ::SendMessageW(window_.hwnd(), WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(from));
    }
    LRESULT List(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(Control(kListBox1), message, wParam, lParam);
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
        HWND control = window.control(ControlId(entry.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(::GetParent(control),
                  entry.parent.empty() ? window.hwnd() : window.control(ControlId(entry.parent)));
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
    EXPECT_EQ(
        ::SendMessageW(window.control(kStatusBar), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts)),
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
        EXPECT_EQ((info.fState & MFS_GRAYED) == 0, entry.enabled);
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
    EXPECT_TRUE(above(Control(kPanel1), Control(kPanel2)));
    EXPECT_TRUE(above(Control(kRadioButton2), Control(kRadioButton1)));
    EXPECT_TRUE(above(Control(kLoadpanel), Control(kListBox1)));

    // Right after start the list controls are off.
    for (int id : {kFind, kListBox1, kRadioButton1, kRadioButton4})
        EXPECT_FALSE(::IsWindowEnabled(Control(id))) << id;

    ExpectTheMenu(window_, Language::kRussian);
}

TEST_F(Win32WindowTest, LayoutScalesWithDpi) {
    window_.Layout(144);
    ExpectTheLayout(window_, 144);
    EXPECT_GE(List(LB_GETITEMHEIGHT), 19);  // a 20-px font's row
}

TEST_F(Win32WindowTest, EventsReachTheEditor) {
    window_.presenter().OpenAtStart(scene_);
    EXPECT_EQ(List(LB_GETCOUNT), 24);
    EXPECT_EQ(StatusText(Control(kStatusBar)), L"Объекты: 24");
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");
    EXPECT_EQ(::SendMessageW(Control(kRadioButton1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(Control(kListBox1)));

    ::SendMessageW(Control(kRadioButton2), BM_CLICK, 0, 0);
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kDefinitions);
    EXPECT_EQ(static_cast<size_t>(List(LB_GETCOUNT)), window_.presenter().RowCount());
    EXPECT_EQ(::SendMessageW(Control(kRadioButton1), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // The search moves the focus mark, not the selection.
    ::SendMessageW(Control(kRadioButton1), BM_CLICK, 0, 0);
    List(LB_SETSEL, TRUE, 1);
    ::SetWindowTextW(Control(kFind), L"ДОМ_OBJ17");
    EXPECT_EQ(List(LB_GETCARETINDEX), 17);
    EXPECT_EQ(List(LB_GETSELCOUNT), 1);
    EXPECT_EQ(List(LB_GETSEL, 1), TRUE);

    // Menu commands and panel buttons.
    Command(kN6);
    EXPECT_TRUE(::IsWindowVisible(Control(kPanel1)));
    EXPECT_FALSE(::IsWindowEnabled(Control(kListBox1)));
    ::SendMessageW(Control(kButton2), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(Control(kPanel1)));
    EXPECT_TRUE(::IsWindowEnabled(Control(kListBox1)));

    Command(kN7);
    EXPECT_TRUE(::IsWindowVisible(Control(kPanel2)));
    ::SetWindowTextW(Control(kEdit1), L"777");
    ::SendMessageW(Control(kButton3), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(Control(kPanel2)));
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
    EXPECT_EQ(StatusText(Control(kStatusBar)), L"Save complete.");
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
    EXPECT_FALSE(::IsWindowVisible(Control(kLoadpanel)));

    // The loading panel takes each look it is given: the save's caption as wide as the bar,
    // the wait's note over the give-up button, and back.
    window_.ShowPanel(Panel::kLoadPanel, true);
    const RECT label1 = RectInParent(Control(kLabel1));
    window_.SetLoadPanel(kSavingLook, "Сохранение...");
    EXPECT_EQ(Text(Control(kLabel1)), L"Сохранение...");
    const RECT wide = RectInParent(Control(kLabel1));
    const RECT bar = RectInParent(Control(kProgressBar));
    EXPECT_EQ(wide.right - wide.left, bar.right - bar.left);  // nothing of it cut off
    window_.SetLoadPanel(kWaitingLook, "Файл занят.");
    EXPECT_TRUE(::IsWindowVisible(Control(kGiveUp)));
    EXPECT_EQ(::GetFocus(), Control(kGiveUp));
    EXPECT_FALSE(::IsWindowVisible(Control(kProgressBar)));
    window_.SetLoadPanel(kOpeningLook, "Загрузка...");
    EXPECT_FALSE(::IsWindowVisible(Control(kGiveUp)));
    EXPECT_TRUE(::IsWindowVisible(Control(kProgressBar)));
    const RECT back = RectInParent(Control(kLabel1));
    EXPECT_TRUE(::EqualRect(&back, &label1));
    window_.ShowPanel(Panel::kLoadPanel, false);
}

TEST_F(Win32WindowTest, TabFollowsTheLayoutOrderAndClicksNoRadioButton) {
    window_.presenter().OpenAtStart(scene_);
    ::SendMessageW(Control(kRadioButton3), BM_CLICK, 0, 0);
    ::SetFocus(Control(kListBox1));
    // The category buttons are one stop, at the checked one.
    window_.Tab(Control(kListBox1), false);
    EXPECT_EQ(::GetFocus(), Control(kRadioButton3));
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kInitScripts);
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control(kFind));
    window_.Tab(::GetFocus(), true);
    EXPECT_EQ(::GetFocus(), Control(kRadioButton3));
    window_.Tab(::GetFocus(), true);
    EXPECT_EQ(::GetFocus(), Control(kListBox1));
    window_.Tab(::GetFocus(), true);  // backwards past the start
    EXPECT_EQ(::GetFocus(), Control(kFind));
    window_.Tab(::GetFocus(), false);  // hidden panels are skipped
    EXPECT_EQ(::GetFocus(), Control(kListBox1));

    Command(kN7);  // Panel2 shows; the list controls are off
    ::SetFocus(Control(kEdit1));
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control(kButton3));
    window_.Tab(::GetFocus(), false);
    EXPECT_EQ(::GetFocus(), Control(kEdit1));
}

TEST_F(Win32WindowTest, TabVisitsTheLayoutsTabOrder) {
    window_.presenter().OpenAtStart(scene_);  // checks RadioButton1
    for (int id : {kPanel1, kPanel2})
        ::ShowWindow(Control(id), SW_SHOWNA);
    std::vector<HWND> expected;
    for (int position = 0; position < static_cast<int>(kControls.size()); ++position) {
        for (const ControlLayout& entry : kControls) {
            const int id = ControlId(entry.name);
            if (entry.tabPosition != position || !entry.visible || entry.parent == "loadpanel")
                continue;
            // The category buttons are one stop, at the checked one.
            if (entry.kind == ControlKind::kRadioButton && id != kRadioButton1)
                continue;
            expected.push_back(Control(id));
        }
    }
    ::SetFocus(Control(kListBox1));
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
    // A separator, then the scenes, most recent first.
    ASSERT_EQ(::GetMenuItemCount(file), layoutItems + 3);
    wchar_t text[128] = {};
    ::GetMenuStringW(file, static_cast<UINT>(layoutItems + 1), text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"1 a&&b.bin");
    ::GetMenuStringW(file, static_cast<UINT>(layoutItems + 2), text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"2 scene2.bin");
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
    window_.presenter().OpenAtStart(scene_);
    EXPECT_EQ(::GetFocus(), Control(kListBox1));
    Command(kN7);
    ::SetWindowTextW(Control(kEdit1), L"777");
    EXPECT_TRUE(PressKey(window_, Control(kEdit1), VK_RETURN));  // "Ok"
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_EQ(MenuText(w, kUndo1), L"Отменить: дальность прорисовки\tCtrl+Z");
    EXPECT_TRUE(MenuEnabled(w, kUndo1));
    EXPECT_FALSE(MenuEnabled(w, kRedo1));

    // From the list and from a category button the keys reach the editor.
    EXPECT_TRUE(PressKey(window_, Control(kListBox1), 'Z', true));
    EXPECT_EQ(Text(w), L"scene2.bin — Velmoran");
    EXPECT_EQ(MenuText(w, kRedo1), L"Повторить: дальность прорисовки\tCtrl+Y");
    EXPECT_FALSE(MenuEnabled(w, kUndo1));
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton1), 'Y', true));
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton1), 'Z', true));
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton1), 'Z', true, true));  // Ctrl+Shift+Z
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    // In an edit box Ctrl+Z is the box's own.
    EXPECT_FALSE(PressKey(window_, Control(kFind), 'Z', true));
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    // The menu items do the same.
    Command(kUndo1);
    EXPECT_EQ(Text(w), L"scene2.bin — Velmoran");
    Command(kRedo1);
    EXPECT_EQ(Text(w), L"*scene2.bin — Velmoran");
    EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
}

TEST_F(Win32WindowTest, PanelsTakeTheFocusAndAnswerEnterAndEscape) {
    window_.presenter().OpenAtStart(scene_);
    ::SetWindowTextW(Control(kRenpref), L"old");
    Command(kN6);
    EXPECT_EQ(::GetFocus(), Control(kRenpref));
    DWORD start = 1, end = 0;
    ::SendMessageW(Control(kRenpref), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    EXPECT_TRUE(PressKey(window_, Control(kRenpref), VK_ESCAPE));  // "Отмена"
    EXPECT_FALSE(::IsWindowVisible(Control(kPanel1)));
    EXPECT_EQ(::GetFocus(), Control(kListBox1));

    List(LB_SETSEL, TRUE, 2);
    Command(kN6);
    EXPECT_TRUE(PressKey(window_, Control(kRenpostf), VK_RETURN));  // "Переименовать"
    EXPECT_FALSE(::IsWindowVisible(Control(kPanel1)));
    EXPECT_EQ(::GetFocus(), Control(kListBox1));
    EXPECT_EQ(Text(window_.hwnd()), L"*scene2.bin — Velmoran");

    // After an undo the renamed record is selected and in view.
    Command(kUndo1);
    EXPECT_EQ(List(LB_GETSELCOUNT), 1);
    EXPECT_EQ(List(LB_GETSEL, 2), TRUE);
    EXPECT_EQ(List(LB_GETCARETINDEX), 2);

    Command(kN7);
    EXPECT_EQ(::GetFocus(), Control(kEdit1));
    ::SetWindowTextW(Control(kEdit1), L"5");
    EXPECT_TRUE(PressKey(window_, Control(kEdit1), VK_ESCAPE));  // closes without a change
    EXPECT_FALSE(::IsWindowVisible(Control(kPanel2)));
    EXPECT_TRUE(::IsWindowEnabled(Control(kListBox1)));
    EXPECT_EQ(::GetFocus(), Control(kListBox1));
    EXPECT_EQ(Text(window_.hwnd()), L"scene2.bin — Velmoran");
    // Elsewhere Enter and Esc press nothing.
    EXPECT_FALSE(PressKey(window_, Control(kListBox1), VK_RETURN));
}

TEST_F(Win32WindowTest, ArrowsMoveAndCheckWithinTheCategoryGroup) {
    window_.presenter().OpenAtStart(scene_);
    ::SetFocus(Control(kRadioButton1));
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton1), VK_RIGHT));
    EXPECT_EQ(::GetFocus(), Control(kRadioButton2));
    EXPECT_EQ(window_.presenter().CheckedCategory(), Category::kDefinitions);
    EXPECT_EQ(static_cast<size_t>(List(LB_GETCOUNT)), window_.presenter().RowCount());
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton2), VK_UP));
    EXPECT_TRUE(PressKey(window_, Control(kRadioButton1), VK_UP));  // round to the last
    EXPECT_EQ(::GetFocus(), Control(kRadioButton4));
    EXPECT_EQ(::SendMessageW(Control(kRadioButton4), BM_GETCHECK, 0, 0), BST_CHECKED);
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

TEST_F(Win32WindowTest, ListIsVirtualAndReachesRowsPastSixteenBits) {
    window_.ResetList(1'000'000);
    EXPECT_EQ(List(LB_GETCOUNT), 1'000'000);
    EXPECT_FALSE(window_.CaretRow());
    window_.MoveCaret(999'999);
    EXPECT_EQ(window_.CaretRow(), 999'999u);
    EXPECT_GT(List(LB_GETTOPINDEX), 65'536);
    EXPECT_EQ(List(LB_GETSELCOUNT), 0);
    // A thumb position carries 16 bits; the list takes the whole one from the scroll bar.
    ::SetScrollPos(Control(kListBox1), SB_VERT, 800'000, FALSE);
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
        dialogs.ShowError("Velmoran", "File not found\nZ:\\a.dnc");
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

}  // namespace
}  // namespace velmoran::win32
