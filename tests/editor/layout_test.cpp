// The window's layout table is consistent (what both windows rely on when they walk it), and
// every command of it reaches its handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "editor/layout.h"
#include "editor/presenter.h"
#include "fake_window.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran::testing {
namespace {

TEST(Layout, ControlsAreNamedOnceAndLieInPanelsThatComeFirst) {
    std::set<std::string_view> names;
    std::set<int> tabPositions;
    for (const ControlLayout& entry : kControls) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(names.insert(entry.name).second);
        EXPECT_EQ(FindControl(entry.name), &entry);
        if (!entry.parent.empty()) {
            // A parent is a panel made before its children.
            ASSERT_NE(FindControl(entry.parent), nullptr);
            EXPECT_EQ(FindControl(entry.parent)->kind, ControlKind::kPanel);
            EXPECT_LT(*ControlIndex(entry.parent), *ControlIndex(entry.name));
        }
        if (entry.tabPosition != kNoTabStop) {
            EXPECT_TRUE(tabPositions.insert(entry.tabPosition).second);
        }
        EXPECT_GT(entry.rect.width, 0);
        EXPECT_GT(entry.rect.height, 0);
        const LayoutRect room = entry.parent.empty() ? LayoutRect{0, 0, kClientWidth, kClientHeight}
                                                     : FindControl(entry.parent)->rect;
        EXPECT_LE(entry.rect.x + entry.rect.width, room.width);
        EXPECT_LE(entry.rect.y + entry.rect.height, room.height);
    }
    // The tab order has no gaps.
    EXPECT_EQ(*tabPositions.begin(), 0);
    EXPECT_EQ(*tabPositions.rbegin(), static_cast<int>(tabPositions.size()) - 1);
    EXPECT_EQ(FindControl("nothing"), nullptr);
    EXPECT_FALSE(ControlIndex("nothing").has_value());
    // The editor's panels and fields are controls of the right kind.
    for (const Panel panel : {Panel::kLoadPanel, Panel::kPanel1, Panel::kPanel2})
        EXPECT_EQ(FindControl(ControlName(panel))->kind, ControlKind::kPanel);
    for (const Field field : {Field::kFind, Field::kEdit1, Field::kRenpref, Field::kRenpostf})
        EXPECT_EQ(FindControl(ControlName(field))->kind, ControlKind::kEdit);
    for (const PanelKeysLayout& keys : kPanelKeys)
        EXPECT_EQ(FindControl(keys.panel)->kind, ControlKind::kPanel);
}

TEST(Layout, MenuEntriesLieInMenusMadeBeforeThemAndKeysShowOnTheirItems) {
    std::set<std::string_view> menus;
    for (const MenuLayout& entry : kMenu) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(entry.menu.empty() ? entry.kind == MenuEntryKind::kMenu
                                       : menus.count(entry.menu) == 1);
        if (entry.kind == MenuEntryKind::kMenu)
            menus.insert(entry.name);
    }
    EXPECT_EQ(menus.count(kRecentScenesMenu), 1u);
    EXPECT_EQ(KeyTextOf(Command::kOpenScene), "Ctrl+O");
    EXPECT_EQ(KeyTextOf(Command::kRedo), "Ctrl+Y");  // the first of its two keys
    EXPECT_EQ(KeyText(kKeys.back()), "Ctrl+Shift+Z");
    EXPECT_EQ(KeyTextOf(Command::kImport), "");
    // The numbered commands and back.
    for (size_t i = 0; i < RecentScenes::kMaxCount; ++i)
        EXPECT_EQ(RecentSceneIndex(RecentSceneCommand(i)), i);
    EXPECT_FALSE(RecentSceneIndex(Command::kGiveUp).has_value());
    EXPECT_FALSE(RecentSceneIndex(Command::kNameCodePageSystem).has_value());
    for (const NameCodePage page : kNameCodePages)
        EXPECT_EQ(NameCodePageOf(NameCodePageCommand(page)), page);
    EXPECT_FALSE(NameCodePageOf(Command::kRecentScene8).has_value());
    for (const Language language : kLanguages)
        EXPECT_EQ(LanguageOf(LanguageCommand(language)), language);
    EXPECT_FALSE(LanguageOf(Command::kNameCodePage1257).has_value());
}

bool HasCyrillic(std::string_view text) {
    // Cyrillic letters are U+0400 to U+04FF: 0xD0 to 0xD3 lead their UTF-8.
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3;
    });
}

TEST(Layout, EveryRussianCaptionHasAnEnglishOne) {
    const auto expectEnglish = [](std::string_view name, std::string_view russian,
                                  std::string_view english) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(HasCyrillic(Caption{russian, english}.In(Language::kEnglish)));
        // The arguments of the text stay in both.
        for (const std::string_view argument : {"%1", "%2", "%3"}) {
            EXPECT_EQ(russian.find(argument) != std::string_view::npos,
                      english.find(argument) != std::string_view::npos);
        }
    };
    for (const ControlLayout& entry : kControls)
        expectEnglish(entry.name, entry.text, entry.english);
    for (const ControlLayout& entry : kSceneImportControls)
        expectEnglish(entry.name, entry.text, entry.english);
    expectEnglish(kSceneImportTitleName, kSceneImportTitle.russian, kSceneImportTitle.english);
    for (const MenuLayout& entry : kMenu) {
        // The language menu reads the same in both: each language in its own.
        if (entry.name != kLanguageMenu && entry.menu != kLanguageMenu)
            expectEnglish(entry.name, entry.caption, entry.english);
    }
    for (const auto& [key, text] : kTexts)
        expectEnglish(text.russian, text.russian, text.english);
    const MenuLayout* language = nullptr;
    for (const MenuLayout& entry : kMenu) {
        if (entry.name == kLanguageMenu)
            language = &entry;
    }
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->menu, "N4");  // the last entry of "Параметры сцены..."
    EXPECT_EQ(kMenu.back().menu, kLanguageMenu);
    EXPECT_EQ(CaptionIn(*language, Language::kRussian), "Language / Язык");
    EXPECT_EQ(CaptionIn(*language, Language::kEnglish), "Language / Язык");
    // The texts that read the same in both languages.
    EXPECT_EQ(TextIn(*FindControl("RadioButton1"), Language::kEnglish), "Objects");
    EXPECT_EQ(TextIn(*FindControl("Button3"), Language::kRussian), "Ok");
    EXPECT_EQ(TextIn(*FindControl("Label5"), Language::kEnglish), "Draw distance:");
    EXPECT_EQ(TextIn(Text::kUnsavedQuestion, Language::kEnglish, {"a.bin"}),
              "Save the changes to “a.bin”?");
    // Each argument in its place, once; one that holds a placeholder stays as it is.
    EXPECT_EQ(TextIn(Text::kFilesWrittenSkipped, Language::kRussian, {"%2", "4", "1"}),
              "«%2»: 4, пропущено 1");
    EXPECT_EQ(TextIn(Text::kExistingFiles, Language::kEnglish, {"out", "2", "\na.dnc\nb.dnc"}),
              "The folder “out” holds files of these names already (2):\na.dnc\nb.dnc\n"
              "Replace them?");
    EXPECT_EQ(LanguageFromCode("en"), Language::kEnglish);
    EXPECT_FALSE(LanguageFromCode("de").has_value());
}

// Enter does what the focused button says, and from an edit box what the panel's default
// button says; Esc cancels; outside the panels neither does anything.
TEST(Layout, EnterAndEscGoToTheFocusedButtonOrThePanelsDefault) {
    const struct {
        const char* focused;
        Command enter;
        Command escape;
        const char* defaultButton;  // "" for none
    } cases[] = {
        {"renpref", Command::kRenameApply, Command::kRenameCancel, "Button1"},
        {"renpostf", Command::kRenameApply, Command::kRenameCancel, "Button1"},
        {"Button1", Command::kRenameApply, Command::kRenameCancel, "Button1"},
        {"Button2", Command::kRenameCancel, Command::kRenameCancel, "Button2"},
        {"Edit1", Command::kDrawDistanceApply, Command::kDrawDistanceCancel, "Button3"},
        {"Button3", Command::kDrawDistanceApply, Command::kDrawDistanceCancel, "Button3"},
        {"GiveUp", Command::kGiveUp, Command::kGiveUp, "GiveUp"},
        {"ListBox1", Command::kNone, Command::kNone, ""},
        {"find", Command::kNone, Command::kNone, ""},
        {"RadioButton2", Command::kNone, Command::kNone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        const std::optional<size_t> focused = ControlIndex(c.focused);
        ASSERT_TRUE(focused.has_value());
        EXPECT_EQ(PanelKeyCommand(focused, false), c.enter);
        EXPECT_EQ(PanelKeyCommand(focused, true), c.escape);
        EXPECT_EQ(DefaultButton(focused), ControlIndex(c.defaultButton));
    }
    EXPECT_EQ(PanelKeyCommand(std::nullopt, false), Command::kNone);
    EXPECT_EQ(DefaultButton(std::nullopt), std::nullopt);
}

// Each font but the status bar's names a face and a height; the list's fonts are monospace and
// Cyrillic, the larger one taller; the status bar takes the platform's font.
TEST(Layout, FontsNameTheirFacesAndHeights) {
    for (const LayoutFont font :
         {LayoutFont::kWindow, LayoutFont::kLucida11, LayoutFont::kLucida13}) {
        const FontLayout& layout = FontOf(font);
        EXPECT_FALSE(layout.faces[0].empty());
        EXPECT_GT(layout.pixels, 0);
    }
    EXPECT_TRUE(FontOf(LayoutFont::kLucida11).monospace);
    EXPECT_TRUE(FontOf(LayoutFont::kLucida13).cyrillic);
    EXPECT_GT(FontOf(LayoutFont::kLucida13).pixels, FontOf(LayoutFont::kLucida11).pixels);
    EXPECT_TRUE(FontOf(LayoutFont::kStatus).faces[0].empty());
}

// Tab goes round the tab order with the four category buttons as one stop, at the checked one,
// passing over what cannot take the focus; an arrow key goes round the enabled category
// buttons.
TEST(Layout, TabAndArrowKeysGoRoundByTheLayoutsRules) {
    for (const Category category :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther}) {
        EXPECT_EQ(CategoryOfControl(CategoryButton(category)), category);
        EXPECT_EQ(CategoryOfCommand(kControls[CategoryButton(category)].command), category);
    }
    EXPECT_EQ(CategoryOfControl(*ControlIndex("ListBox1")), std::nullopt);
    EXPECT_EQ(CategoryOfControl(kControls.size()), std::nullopt);
    EXPECT_EQ(CategoryOfCommand(Command::kUndo), std::nullopt);

    const auto all = [](size_t) { return true; };
    for (const std::optional<Category> checked :
         {std::optional<Category>(), std::optional(Category::kInitScripts)}) {
        // The stops, in order: every control of the tab order but the unchecked category buttons.
        const size_t groupStop = CategoryButton(checked.value_or(Category::kObjects));
        std::vector<size_t> stops;
        for (const size_t control : kTabOrder) {
            if (!CategoryOfControl(control) || control == groupStop)
                stops.push_back(control);
        }
        ASSERT_GT(stops.size(), 2u);
        EXPECT_EQ(NextTabStop(std::nullopt, false, checked, all), stops.front());
        EXPECT_EQ(NextTabStop(std::nullopt, true, checked, all), stops.back());
        for (size_t i = 0; i < stops.size(); ++i) {
            const size_t next = stops[(i + 1) % stops.size()];
            const size_t previous = stops[(i + stops.size() - 1) % stops.size()];
            EXPECT_EQ(NextTabStop(stops[i], false, checked, all), next);
            EXPECT_EQ(NextTabStop(stops[i], true, checked, all), previous);
        }
        // From an unchecked category button (the focus put there by a click), on to the stop
        // after it.
        const size_t other = CategoryButton(Category::kOther);
        if (other != groupStop)
            EXPECT_TRUE(NextTabStop(other, false, checked, all).has_value());
        // What cannot take the focus is passed over; with nothing else, there is nowhere to go.
        const size_t skipped = stops[1];
        EXPECT_EQ(NextTabStop(stops[0], false, checked, [&](size_t c) { return c != skipped; }),
                  stops[2]);
        EXPECT_EQ(NextTabStop(stops[0], false, checked, [&](size_t c) { return c == stops[0]; }),
                  std::nullopt);
        EXPECT_EQ(NextTabStop(std::nullopt, true, checked, [](size_t) { return false; }),
                  std::nullopt);
    }

    const auto enabled = [](Category c) { return c != Category::kDefinitions; };
    EXPECT_EQ(NextCategory(Category::kObjects, false, enabled), Category::kInitScripts);
    EXPECT_EQ(NextCategory(Category::kObjects, true, enabled), Category::kOther);
    EXPECT_EQ(NextCategory(Category::kInitScripts, true, enabled), Category::kObjects);
    EXPECT_EQ(NextCategory(Category::kOther, false, enabled), Category::kObjects);
    EXPECT_EQ(
        NextCategory(Category::kObjects, false, [](Category c) { return c == Category::kObjects; }),
        std::nullopt);
}

// Each look of the loading panel keeps its caption and button inside the panel, and the panel
// inside the client area.
TEST(Layout, LoadPanelLooksFitTheirPanel) {
    const auto inside = [](const LayoutRect& r, const LayoutRect& room) {
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= room.width && r.y + r.height <= room.height;
    };
    const LayoutRect client{0, 0, kClientWidth, kClientHeight};
    for (const LoadPanelLook& look : {kOpeningLook, kSavingLook, kWaitingLook}) {
        EXPECT_TRUE(inside(look.caption, look.panel));
        EXPECT_TRUE(inside(look.giveUpButton, look.panel));
        EXPECT_TRUE(look.panel.x + look.panel.width <= client.width &&
                    look.panel.y + look.panel.height <= client.height);
        // The note ends above the button it lies over.
        if (look.giveUp) {
            EXPECT_LE(look.caption.y + look.caption.height, look.giveUpButton.y);
        }
    }
}

TEST(Layout, AccessKeyCaptionsMarkTheKeyAndDoubleAmpersands) {
    EXPECT_EQ(AccessKeyCaption("1 scene2.bin", 0), "&1 scene2.bin");
    EXPECT_EQ(AccessKeyCaption("2 a&b.bin — maps", 0), "&2 a&&b.bin — maps");
    EXPECT_EQ(AccessKeyCaption("&", 0), "&&");
    EXPECT_EQ(AccessKeyCaption("", 0), "");
}

TEST(Layout, ItemsThatNeedASceneStartGreyedOut) {
    const struct {
        std::string_view item;
        bool enabled;
    } items[] = {
        {"scene2bin1", true}, {"N3", false},          {"Exit1", true},           {"dnc1", false},
        {"Delete1", false},   {"Undo1", false},       {"Redo1", false},          {"N7", false},
        {"N9", true},         {"CodePage1251", true}, {"LanguageEnglish", true},
    };
    for (const auto& i : items) {
        const auto entry = std::find_if(kMenu.begin(), kMenu.end(),
                                        [&](const MenuLayout& e) { return e.name == i.item; });
        ASSERT_NE(entry, kMenu.end()) << i.item;
        EXPECT_EQ(EnabledAtStart(*entry), i.enabled) << i.item;
    }
}

TEST(Layout, EveryCommandReachesItsHandler) {
    TempDir folder;
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter presenter(window, dialogs);
    presenter.WindowCreated();
    folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 2, 1, 1)));
    dialogs.Answer({folder.path("scene2.bin")});
    presenter.Run(Command::kOpenScene);
    ASSERT_EQ(window.title, "scene2.bin — Velmoran");
    const struct {
        Command command;
        const char* after;  // what the window shows then
    } cases[] = {
        {Command::kDefinitions, "definitions checked"},
        {Command::kInitScripts, "init scripts checked"},
        {Command::kOther, "other checked"},
        {Command::kObjects, "objects checked"},
        {Command::kFind, "focus in find"},
        {Command::kRename, "Panel1 shown"},
        {Command::kRenameCancel, "Panel1 hidden"},
        {Command::kRename, "Panel1 shown"},
        {Command::kRenameApply, "Panel1 hidden"},
        {Command::kDrawDistance, "Panel2 shown"},
        {Command::kDrawDistanceCancel, "Panel2 hidden"},
        {Command::kDrawDistance, "Panel2 shown"},
        {Command::kDrawDistanceApply, "Panel2 hidden"},
    };
    const auto shows = [&window](const std::string& what) {
        if (what == "definitions checked")
            return window.checked == Category::kDefinitions;
        if (what == "init scripts checked")
            return window.checked == Category::kInitScripts;
        if (what == "other checked")
            return window.checked == Category::kOther;
        if (what == "objects checked")
            return window.checked == Category::kObjects;
        if (what == "focus in find")
            return window.focus == "find";
        const bool shown = what.find("shown") != std::string::npos;
        const Panel panel = what.rfind("Panel1", 0) == 0 ? Panel::kPanel1 : Panel::kPanel2;
        return window.Visible(panel) == shown;
    };
    for (const auto& c : cases) {
        presenter.Run(c.command);
        EXPECT_TRUE(shows(c.after)) << c.after;
    }
    EXPECT_TRUE(dialogs.errors.empty());
    // A rename is one step to undo and redo; saving clears the mark.
    window.selected = {0};
    presenter.Run(Command::kRename);
    window.Text(Field::kRenpref) = "x";
    presenter.Run(Command::kRenameApply);
    EXPECT_TRUE(presenter.Modified());
    presenter.Run(Command::kUndo);
    EXPECT_FALSE(presenter.Modified());
    presenter.Run(Command::kRedo);
    EXPECT_TRUE(presenter.Modified());
    presenter.Run(Command::kSave);
    EXPECT_FALSE(presenter.Modified());
    // Import and export ask their dialogs; cancelled, they change nothing.
    dialogs.Cancel();
    presenter.Run(Command::kImport);
    window.selected = {0};
    dialogs.Cancel();
    presenter.Run(Command::kExport);
    ASSERT_GE(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[dialogs.calls.size() - 2].name, "opendnc");
    EXPECT_EQ(dialogs.calls.back().name, "SaveDialog1");
    // The window's own command, the dialogs' own buttons (the dialog answers them) and none do
    // nothing here.
    const std::string title = window.title;
    const size_t calls = dialogs.calls.size();
    for (const Command command :
         {Command::kGiveUp, Command::kNone, Command::kSceneImportApply, Command::kSceneImportCancel,
          Command::kModBrowse, Command::kModOriginalBrowse, Command::kModKeepMine,
          Command::kModTakeOthers, Command::kModApply, Command::kModCancel})
        presenter.Run(command);
    EXPECT_FALSE(presenter.Modified());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.calls.size(), calls);
    EXPECT_EQ(window.title, title);
}

}  // namespace
}  // namespace velmoran::testing

namespace velmoran::testing {
namespace {

// A control that overlaps another hides part of it (a category button's circle under the
// next button): no two controls of a dialog overlap, and each lies inside it.
TEST(Layout, TheDialogsControlsDoNotOverlap) {
    const auto overlap = [](const LayoutRect& a, const LayoutRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    const struct {
        std::span<const ControlLayout> controls;
        int width;
        int height;
    } dialogs[] = {{kSceneImportControls, kSceneImportWidth, kSceneImportHeight},
                   {kModMergeControls, kModMergeWidth, kModMergeHeight}};
    for (const auto& dialog : dialogs) {
        for (size_t i = 0; i < dialog.controls.size(); ++i) {
            const ControlLayout& a = dialog.controls[i];
            EXPECT_LE(a.rect.x + a.rect.width, dialog.width) << a.name;
            EXPECT_LE(a.rect.y + a.rect.height, dialog.height) << a.name;
            for (size_t j = i + 1; j < dialog.controls.size(); ++j) {
                const ControlLayout& b = dialog.controls[j];
                EXPECT_FALSE(overlap(a.rect, b.rect)) << a.name << " and " << b.name;
            }
        }
    }
}

// What both windows rely on when they make a dialog from its table: each control named once,
// the tab order without gaps, the control that opens with the focus a tab stop, and a label's
// access key followed by a control that can take the focus. The record view and the apply-mod
// dialog are made in their table's order, which must then be their tab order.
TEST(Layout, DialogTablesNameTheirControlsOnceAndTabThroughThemInOrder) {
    const struct {
        std::span<const ControlLayout> controls;
        std::string_view focus;
        bool madeInTableOrder;
    } dialogs[] = {{kSceneImportControls, kSceneImportFocus, false},
                   {kRecordViewControls, kRecordViewFocus, true},
                   {kModMergeControls, kModMergeFocus, true}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(std::string(dialog.focus));
        std::set<std::string_view> names;
        std::vector<int> tabPositions;
        bool focusIsAStop = false;
        for (size_t i = 0; i < dialog.controls.size(); ++i) {
            const ControlLayout& entry = dialog.controls[i];
            EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
            if (entry.tabPosition != kNoTabStop)
                tabPositions.push_back(entry.tabPosition);
            if (entry.name == dialog.focus)
                focusIsAStop = entry.tabPosition != kNoTabStop;
            if (HasAccessKey(entry)) {
                ASSERT_LT(i + 1, dialog.controls.size()) << entry.name;
                EXPECT_NE(dialog.controls[i + 1].tabPosition, kNoTabStop) << entry.name;
            }
        }
        EXPECT_TRUE(focusIsAStop);
        std::vector<int> sorted = tabPositions;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(sorted[i], static_cast<int>(i));
        if (dialog.madeInTableOrder) {
            EXPECT_EQ(tabPositions, sorted);
        }
    }
}

// The rules both windows ask instead of deciding: which captions follow the language, which
// menu items follow the scene, how the list's keys read.
TEST(Layout, CaptionsAndItemsFollowTheLanguageAndTheScene) {
    const struct {
        const char* control;
        bool loadPanelShown;
        bool follows;
    } controls[] = {
        {"Label5", false, true},     {"Button2", true, true},    {"Label1", false, true},
        {"Label1", true, false},     {"find", false, false},     {"Edit1", false, false},
        {"StatusBar", false, false}, {"ListBox1", false, false}, {"RadioButton1", false, true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(CaptionFollowsLanguage(*FindControl(c.control), c.loadPanelShown), c.follows);
    }
    for (const MenuLayout& entry : kMenu) {
        SCOPED_TRACE(std::string(entry.name));
        const bool history = entry.command == Command::kUndo || entry.command == Command::kRedo;
        EXPECT_EQ(CaptionFollowsLanguage(entry),
                  entry.kind != MenuEntryKind::kSeparator && !history);
        EXPECT_EQ(EnabledWithScene(entry.command), NeedsScene(entry.command) && !history);
    }
    EXPECT_TRUE(EnabledWithScene(Command::kSave));
    EXPECT_FALSE(EnabledWithScene(Command::kOpenScene));
    EXPECT_EQ(KeyTextOf(Command::kRecordView), "Alt+Enter");
    EXPECT_EQ(KeyTextOf(Command::kDelete), "Del");
}

}  // namespace
}  // namespace velmoran::testing
