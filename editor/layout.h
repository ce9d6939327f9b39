#pragma once

// Every window as plain data: the main window (its place and client size, every control with
// its kind, parent, rectangle at 96 dpi, font, caption or initial text and tab position, the
// fonts, the menu with its items and keys, and what each control, item and key does), the
// import-from-scene dialog, the record view and the apply-mod dialog; and the rules that the
// windows ask instead of deciding: the keyboard's (the tab order, the category buttons as one
// stop, Enter and Esc on a panel, the list's keys), which commands need a scene, which
// captions follow the language, which controls are switched with the list, the looks of the
// loading panel. Both windows (Qt and Win32) create themselves by walking these tables and
// only translate them into their toolkit's calls; their wiring tests compare them with it.
// Texts are UTF-8.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/texts.h"
#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran {

// The three panels that lie over the list.
enum class Panel {
    kLoadPanel,  // `loadpanel`: "Загрузка..." and `ProgressBar`
    kPanel1,     // rename: `renpref`, `renpostf`, `Button1`, `Button2`
    kPanel2,     // draw distance: `Edit1`, `Button3`
};

// The edit boxes whose text the editor reads or writes.
enum class Field {
    kFind,      // the search box above the list
    kEdit1,     // the draw distance on Panel2
    kRenpref,   // the rename prefix on Panel1
    kRenpostf,  // the rename postfix on Panel1
};

// What working a control, choosing a menu item or pressing a key does: each is one handler
// of the presenter (Presenter::Run), except kGiveUp, which the window keeps for itself (it
// ends a wait on `loadpanel`).
enum class Command {
    kNone,
    kOpenScene,           // scene2bin1Click: "Открыть scene2.bin"
    kSave,                // N3Click: "Сохранить изменения"
    kImport,              // dnc1Click: "Импорт dnc"
    kExport,              // dnc2Click: "Экспорт dnc"
    kRename,              // N6Click: shows Panel1
    kDrawDistance,        // N7Click: shows Panel2
    kUndo,                // UndoClick
    kRedo,                // RedoClick
    kFind,                // Ctrl+F: the focus into `find`
    kRecordView,          // RecordViewClick: "Свойства записи...", Alt+Enter
    kCompare,             // CompareClick: "Сравнить со сценой..."
    kObjects,             // RadioButton1Click
    kDefinitions,         // RadioButton2Click
    kInitScripts,         // RadioButton3Click
    kOther,               // RadioButton4Click
    kRenameApply,         // Button1Click, also Enter on Panel1
    kRenameCancel,        // Button2Click, also Esc on Panel1
    kDrawDistanceApply,   // Button3Click, also Enter on Panel2
    kDrawDistanceCancel,  // Panel2Cancel: Esc on Panel2
    kGiveUp,              // the window's own: gives up a save's wait for another program
    kDelete,              // "Удалить": the selected records go; also Del on the list
    kImportFromScene,     // "Импорт из сцены...": records of another scene appended
    kExportToFolder,  // "Экспорт dnc в папку...": the selected records into one folder
    kApplyMod,  // "Применить мод...": another scene's changes to its original merged in
    // The import-from-scene dialog's buttons (its category buttons send kObjects to kOther).
    kSceneImportApply,   // "Импортировать", also Enter in the dialog
    kSceneImportCancel,  // "Отмена", also Esc and closing the dialog
    // The apply-mod dialog's buttons: its browse buttons, the sides of the selected conflicts,
    // "Применить" (also Enter from a field or the list) and "Отмена" (also Esc and closing it).
    kModBrowse,
    kModOriginalBrowse,
    kModKeepMine,
    kModTakeOthers,
    kModApply,
    kModCancel,
    kExit,  // the window's own: "Выход" closes it as its close box does
    // The recent scenes at the end of "Файл", most recent first (RecentSceneClick).
    kRecentScene1,
    kRecentScene2,
    kRecentScene3,
    kRecentScene4,
    kRecentScene5,
    kRecentScene6,
    kRecentScene7,
    kRecentScene8,
    // "Кодировка имён": the names' code page, in the order of kNameCodePages (CodePageClick).
    kNameCodePageSystem,
    kNameCodePage1250,
    kNameCodePage1251,
    kNameCodePage1252,
    kNameCodePage1253,
    kNameCodePage1254,
    kNameCodePage1257,
    // "Language / Язык": the window's language, in the order of kLanguages (LanguageClick).
    kLanguageRussian,
    kLanguageEnglish,
};

// The recent scenes' commands, one for each place of the list, and the code pages' commands,
// one for each of kNameCodePages.
inline constexpr size_t kRecentSceneCommands = 8;
static_assert(static_cast<size_t>(Command::kRecentScene8) -
                      static_cast<size_t>(Command::kRecentScene1) + 1 ==
                  kRecentSceneCommands,
              "one command for each place of the recent scenes");
static_assert(static_cast<size_t>(Command::kNameCodePage1257) -
                      static_cast<size_t>(Command::kNameCodePageSystem) + 1 ==
                  std::size(kNameCodePages),
              "one command for each code page");

static_assert(static_cast<size_t>(Command::kLanguageEnglish) -
                      static_cast<size_t>(Command::kLanguageRussian) + 1 ==
                  kLanguages.size(),
              "one command for each language");
inline constexpr Command kLastCommand = Command::kLanguageEnglish;

// The command of the recent scene at `index` (0 the most recent; below 8), and back.
Command RecentSceneCommand(size_t index);
std::optional<size_t> RecentSceneIndex(Command command);
// The command that chooses `page`, and back.
Command NameCodePageCommand(NameCodePage page);
std::optional<NameCodePage> NameCodePageOf(Command command);
// The command that chooses `language`, and back.
Command LanguageCommand(Language language);
std::optional<Language> LanguageOf(Command command);

enum class ControlKind {
    kLabel,
    kList,
    kRadioButton,
    kStatusBar,
    kPanel,
    kProgressBar,
    kEdit,
    kButton,
    kText,  // read-only text of several lines, scrolled, never wrapped
};

// The window's fonts: its own (MS Sans Serif, 11 pixels), Lucida Console at 11 and 13 pixels
// (or the platform's monospace font where that is missing), and the platform's status-bar font.
enum class LayoutFont { kWindow, kLucida11, kLucida13, kStatus };

// A font: its faces in the order they are wanted (a window takes the first one installed),
// its height in pixels at 96 dpi, whether it must be monospace (where none of the faces is
// installed, the platform's monospace font stands in, never a proportional one) and whether it
// asks for the Cyrillic character set. A font without faces is the platform's status-bar font.
struct FontLayout {
    std::array<std::string_view, 5> faces = {};
    int pixels = 0;
    bool monospace = false;
    bool cyrillic = false;
};

// In the order of LayoutFont.
inline constexpr auto kFonts = std::to_array<FontLayout>({
    {.faces = {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma"}, .pixels = 11},
    {.faces = {"Lucida Console", "Consolas", "Courier New", "DejaVu Sans Mono", "Courier"},
     .pixels = 11,
     .monospace = true,
     .cyrillic = true},
    {.faces = {"Lucida Console", "Consolas", "Courier New", "DejaVu Sans Mono", "Courier"},
     .pixels = 13,
     .monospace = true,
     .cyrillic = true},
    {},
});
static_assert(kFonts.size() == static_cast<size_t>(LayoutFont::kStatus) + 1,
              "one font for each of LayoutFont");
constexpr const FontLayout& FontOf(LayoutFont font) {
    return kFonts[static_cast<size_t>(font)];
}

// A rectangle at 96 dpi in the parent's client area.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool operator==(const LayoutRect&) const = default;
};

inline constexpr int kNoTabStop = -1;

// One control of the layout.
struct ControlLayout {
    std::string_view name;  // the layout's name: "ListBox1", "renpref", ...
    ControlKind kind = ControlKind::kLabel;
    std::string_view parent = {};  // "" for the client area, else a panel's name
    LayoutRect rect = {};
    LayoutFont font = LayoutFont::kWindow;
    std::string_view text = {};     // caption, or the initial text of an edit box or the status bar
    std::string_view english = {};  // the caption in English; empty: the same as `text`
    int tabPosition = kNoTabStop;   // place in the tab order (0 first), or kNoTabStop
    bool visible = true;            // at start; a panel is shown by the presenter when needed
    Command command = Command::kNone;  // a click on a button, a check of a category button
    // Switched off and on with the list around the commands that show a panel
    // (Window::EnableListControls): the search box, the list and the category buttons.
    bool listControl = false;
};

// The controls in creation order: a later one lies above an earlier one.
inline constexpr auto kControls = std::to_array<ControlLayout>({
    {.name = "Label2",
     .kind = ControlKind::kLabel,
     .rect = {120, 592, 161, 11},
     .font = LayoutFont::kLucida11,
     .text = "Velmoran (Drelk)"},
    {.name = "ListBox1",
     .kind = ControlKind::kList,
     .rect = {8, 32, 273, 505},
     .font = LayoutFont::kLucida13,
     .tabPosition = 0,
     .listControl = true},
    {.name = "RadioButton1",
     .kind = ControlKind::kRadioButton,
     .rect = {8, 544, 81, 17},
     .font = LayoutFont::kLucida11,
     .text = "Objects",
     .tabPosition = 1,
     .command = Command::kObjects,
     .listControl = true},
    {.name = "RadioButton2",
     .kind = ControlKind::kRadioButton,
     .rect = {80, 544, 113, 17},
     .font = LayoutFont::kLucida11,
     .text = "Definitions",
     .tabPosition = 2,
     .command = Command::kDefinitions,
     .listControl = true},
    {.name = "RadioButton3",
     .kind = ControlKind::kRadioButton,
     .rect = {176, 544, 105, 17},
     .font = LayoutFont::kLucida11,
     .text = "Init Scripts",
     .tabPosition = 3,
     .command = Command::kInitScripts,
     .listControl = true},
    {.name = "RadioButton4",
     .kind = ControlKind::kRadioButton,
     .rect = {8, 568, 57, 17},
     .font = LayoutFont::kLucida11,
     .text = "Other",
     .tabPosition = 4,
     .command = Command::kOther,
     .listControl = true},
    {.name = "StatusBar",
     .kind = ControlKind::kStatusBar,
     .rect = {0, 605, 289, 19},
     .font = LayoutFont::kStatus,
     .text = CaptionOf(Text::kNoCount).russian,
     .english = CaptionOf(Text::kNoCount).english},
    {.name = "loadpanel",
     .kind = ControlKind::kPanel,
     .rect = {16, 240, 257, 57},
     .visible = false},
    {.name = "Label1",
     .kind = ControlKind::kLabel,
     .parent = "loadpanel",
     .rect = {8, 16, 88, 13},
     .font = LayoutFont::kLucida13,
     .text = CaptionOf(Text::kLoading).russian,
     .english = CaptionOf(Text::kLoading).english},
    {.name = "ProgressBar",
     .kind = ControlKind::kProgressBar,
     .parent = "loadpanel",
     .rect = {8, 32, 233, 9}},
    {.name = "find",
     .kind = ControlKind::kEdit,
     .rect = {8, 4, 273, 21},
     .font = LayoutFont::kLucida13,
     .tabPosition = 5,
     .listControl = true},
    {.name = "Panel2", .kind = ControlKind::kPanel, .rect = {24, 160, 233, 105}, .visible = false},
    {.name = "Label5",
     .kind = ControlKind::kLabel,
     .parent = "Panel2",
     .rect = {16, 16, 168, 13},
     .font = LayoutFont::kLucida13,
     .text = "Дальность прорисовки:",
     .english = "Draw distance:"},
    {.name = "Edit1",
     .kind = ControlKind::kEdit,
     .parent = "Panel2",
     .rect = {16, 40, 201, 21},
     .font = LayoutFont::kLucida13,
     .text = "0",
     .tabPosition = 6},
    {.name = "Button3",
     .kind = ControlKind::kButton,
     .parent = "Panel2",
     .rect = {48, 72, 129, 17},
     .font = LayoutFont::kLucida11,
     .text = "Ok",
     .tabPosition = 7,
     .command = Command::kDrawDistanceApply},
    {.name = "Panel1",
     .kind = ControlKind::kPanel,
     .rect = {56, 216, 169, 185},
     .font = LayoutFont::kLucida11,
     .visible = false},
    {.name = "Label3",
     .kind = ControlKind::kLabel,
     .parent = "Panel1",
     .rect = {24, 16, 49, 11},
     .font = LayoutFont::kLucida11,
     .text = "Префикс",
     .english = "Prefix"},
    {.name = "Label4",
     .kind = ControlKind::kLabel,
     .parent = "Panel1",
     .rect = {24, 64, 56, 11},
     .font = LayoutFont::kLucida11,
     .text = "Постфикс",
     .english = "Postfix"},
    {.name = "renpref",
     .kind = ControlKind::kEdit,
     .parent = "Panel1",
     .rect = {24, 32, 121, 19},
     .font = LayoutFont::kLucida11,
     .tabPosition = 8},
    {.name = "renpostf",
     .kind = ControlKind::kEdit,
     .parent = "Panel1",
     .rect = {24, 80, 121, 19},
     .font = LayoutFont::kLucida11,
     .tabPosition = 9},
    {.name = "Button1",
     .kind = ControlKind::kButton,
     .parent = "Panel1",
     .rect = {24, 120, 121, 17},
     .font = LayoutFont::kLucida11,
     .text = "Переименовать",
     .english = "Rename",
     .tabPosition = 10,
     .command = Command::kRenameApply},
    {.name = "Button2",
     .kind = ControlKind::kButton,
     .parent = "Panel1",
     .rect = {24, 144, 121, 17},
     .font = LayoutFont::kLucida11,
     .text = CaptionOf(Text::kCancelButton).russian,
     .english = CaptionOf(Text::kCancelButton).english,
     .tabPosition = 11,
     .command = Command::kRenameCancel},
    // Shown only while a save waits for another program.
    {.name = "GiveUp",
     .kind = ControlKind::kButton,
     .parent = "loadpanel",
     .rect = {168, 35, 81, 17},
     .font = LayoutFont::kLucida11,
     .text = CaptionOf(Text::kCancelButton).russian,
     .english = CaptionOf(Text::kCancelButton).english,
     .tabPosition = 12,
     .visible = false,
     .command = Command::kGiveUp},
});

// The client area below the menu bar, the window frame's place on the screen, and the width
// of the status bar's one panel, at 96 dpi.
inline constexpr int kClientWidth = 289;
inline constexpr int kClientHeight = 624;
inline constexpr int kWindowLeft = 432;
inline constexpr int kWindowTop = 200;
inline constexpr int kStatusPanelWidth = 200;

// The control of that name, or null.
constexpr const ControlLayout* FindControl(std::string_view name) {
    for (const ControlLayout& entry : kControls) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}
// Its index in kControls, or nullopt.
constexpr std::optional<size_t> ControlIndex(std::string_view name) {
    const ControlLayout* entry = FindControl(name);
    return entry ? std::optional<size_t>(static_cast<size_t>(entry - kControls.data()))
                 : std::nullopt;
}

// How the loading panel looks: where it lies, where `Label1` lies in it and whether its text
// wraps, whether the progress bar shows, and whether the button that gives up a wait shows
// (it takes the focus when it does) and where.
struct LoadPanelLook {
    LayoutRect panel = FindControl("loadpanel")->rect;
    LayoutRect caption = {};
    bool wrap = false;
    bool progress = true;
    bool giveUp = false;
    LayoutRect giveUpButton = FindControl("GiveUp")->rect;

    constexpr bool operator==(const LoadPanelLook&) const = default;
};
// While a scene opens: the layout's own `Label1` above the bar.
inline constexpr LoadPanelLook kOpeningLook{.caption = FindControl("Label1")->rect};
// While a save writes: the caption as wide as the bar below it.
inline constexpr LoadPanelLook kSavingLook{.caption = {8, 16, 233, 13}};
// While another scene is read for its records: the caption as wide as the bar, as a save's.
inline constexpr LoadPanelLook kReadingOtherLook = kSavingLook;
// While a save waits for another program: a taller panel, with room for four lines of the
// note (a scene name of some 60 characters) above the give-up button.
inline constexpr LoadPanelLook kWaitingLook{.panel = {16, 232, 257, 105},
                                            .caption = {8, 8, 241, 64},
                                            .wrap = true,
                                            .progress = false,
                                            .giveUp = true,
                                            .giveUpButton = {168, 80, 81, 17}};

// kMenu: a menu of the bar, or a submenu; kChoice: an item that shows a check mark when it is
// the choice in force (the window checks it as the editor says).
enum class MenuEntryKind { kMenu, kItem, kChoice, kSeparator };

// One entry of the menu bar: a menu of the bar, or an item or separator in one.
struct MenuLayout {
    std::string_view name;
    std::string_view menu = {};  // the menu it lies in; "" for a menu of the bar
    MenuEntryKind kind = MenuEntryKind::kItem;
    std::string_view caption = {};
    std::string_view english = {};  // the caption in English; empty: the same as `caption`
    Command command = Command::kNone;
};

// The menu in order: no pictures; check marks only on the choices.
inline constexpr auto kMenu = std::to_array<MenuLayout>({
    {.name = "N1", .kind = MenuEntryKind::kMenu, .caption = "Файл", .english = "File"},
    {.name = "scene2bin1",
     .menu = "N1",
     .caption = "Открыть scene2.bin",
     .english = "Open scene2.bin",
     .command = Command::kOpenScene},
    {.name = "N3",
     .menu = "N1",
     .caption = "Сохранить изменения",
     .english = "Save Changes",
     .command = Command::kSave},
    // The recent scenes come in here (kRecentScenesBefore).
    {.name = "N13", .menu = "N1", .kind = MenuEntryKind::kSeparator},
    {.name = "Exit1",
     .menu = "N1",
     .caption = "Выход",
     .english = "Exit",
     .command = Command::kExit},
    {.name = "N2", .kind = MenuEntryKind::kMenu, .caption = "Функции", .english = "Functions"},
    {.name = "dnc1",
     .menu = "N2",
     .caption = "Импорт dnc",
     .english = "Import dnc",
     .command = Command::kImport},
    {.name = "ImportScene1",
     .menu = "N2",
     .caption = "Импорт из сцены...",
     .english = "Import from Scene...",
     .command = Command::kImportFromScene},
    {.name = "ApplyMod1",
     .menu = "N2",
     .caption = "Применить мод...",
     .english = "Apply Mod...",
     .command = Command::kApplyMod},
    {.name = "dnc2",
     .menu = "N2",
     .caption = "Экспорт dnc",
     .english = "Export dnc",
     .command = Command::kExport},
    {.name = "ExportFolder1",
     .menu = "N2",
     .caption = "Экспорт dnc в папку...",
     .english = "Export dnc to Folder...",
     .command = Command::kExportToFolder},
    {.name = "N5", .menu = "N2", .kind = MenuEntryKind::kSeparator},
    {.name = "N6",
     .menu = "N2",
     .caption = "Переименовать",
     .english = "Rename",
     .command = Command::kRename},
    {.name = "Delete1",
     .menu = "N2",
     .caption = "Удалить",
     .english = "Delete",
     .command = Command::kDelete},
    {.name = "N10", .menu = "N2", .kind = MenuEntryKind::kSeparator},
    {.name = "RecordView1",
     .menu = "N2",
     .caption = "Свойства записи...",
     .english = "Record Properties...",
     .command = Command::kRecordView},
    {.name = "Compare1",
     .menu = "N2",
     .caption = "Сравнить со сценой...",
     .english = "Compare with Scene...",
     .command = Command::kCompare},
    {.name = "N8", .menu = "N2", .kind = MenuEntryKind::kSeparator},
    // Their captions follow the history (Presenter::UndoCaption and RedoCaption).
    {.name = "Undo1",
     .menu = "N2",
     .caption = CaptionOf(Text::kUndo).russian,
     .english = CaptionOf(Text::kUndo).english,
     .command = Command::kUndo},
    {.name = "Redo1",
     .menu = "N2",
     .caption = CaptionOf(Text::kRedo).russian,
     .english = CaptionOf(Text::kRedo).english,
     .command = Command::kRedo},
    {.name = "N4",
     .kind = MenuEntryKind::kMenu,
     .caption = "Параметры сцены...",
     .english = "Scene Settings..."},
    {.name = "N7",
     .menu = "N4",
     .caption = "Дальность прорисовки",
     .english = "Draw Distance",
     .command = Command::kDrawDistance},
    {.name = "N9",
     .menu = "N4",
     .kind = MenuEntryKind::kMenu,
     .caption = "Кодировка имён",
     .english = "Name Code Page"},
    {.name = "CodePageSystem",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Системная (по умолчанию)",
     .english = "System (default)",
     .command = Command::kNameCodePageSystem},
    {.name = "CodePage1251",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1251 (кириллица)",
     .english = "Windows-1251 (Cyrillic)",
     .command = Command::kNameCodePage1251},
    {.name = "CodePage1250",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1250 (Центральная Европа)",
     .english = "Windows-1250 (Central European)",
     .command = Command::kNameCodePage1250},
    {.name = "CodePage1252",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1252 (Западная Европа)",
     .english = "Windows-1252 (Western)",
     .command = Command::kNameCodePage1252},
    {.name = "CodePage1253",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1253 (греческий)",
     .english = "Windows-1253 (Greek)",
     .command = Command::kNameCodePage1253},
    {.name = "CodePage1254",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1254 (турецкий)",
     .english = "Windows-1254 (Turkish)",
     .command = Command::kNameCodePage1254},
    {.name = "CodePage1257",
     .menu = "N9",
     .kind = MenuEntryKind::kChoice,
     .caption = "Windows-1257 (Прибалтика)",
     .english = "Windows-1257 (Baltic)",
     .command = Command::kNameCodePage1257},
    // Found in either language: the submenu names itself in both, each language in its own.
    {.name = "N12", .menu = "N4", .kind = MenuEntryKind::kSeparator},
    {.name = "N11", .menu = "N4", .kind = MenuEntryKind::kMenu, .caption = "Language / Язык"},
    {.name = "LanguageRussian",
     .menu = "N11",
     .kind = MenuEntryKind::kChoice,
     .caption = "Русский",
     .command = Command::kLanguageRussian},
    {.name = "LanguageEnglish",
     .menu = "N11",
     .kind = MenuEntryKind::kChoice,
     .caption = "English",
     .command = Command::kLanguageEnglish},
});

// Whether `command` needs an open scene: its menu item (and so its key) is greyed out until one
// is open, and before that the presenter does nothing for it.
constexpr bool NeedsScene(Command command) {
    switch (command) {
        case Command::kSave:
        case Command::kImport:
        case Command::kExport:
        case Command::kRename:
        case Command::kDrawDistance:
        case Command::kUndo:
        case Command::kRedo:
        case Command::kRecordView:
        case Command::kCompare:
        case Command::kDelete:
        case Command::kImportFromScene:
        case Command::kExportToFolder:
        case Command::kApplyMod:
            return true;
        case Command::kNone:
        case Command::kOpenScene:
        case Command::kFind:
        case Command::kObjects:
        case Command::kDefinitions:
        case Command::kInitScripts:
        case Command::kOther:
        case Command::kRenameApply:
        case Command::kRenameCancel:
        case Command::kDrawDistanceApply:
        case Command::kDrawDistanceCancel:
        case Command::kGiveUp:
        case Command::kSceneImportApply:
        case Command::kSceneImportCancel:
        case Command::kModBrowse:
        case Command::kModOriginalBrowse:
        case Command::kModKeepMine:
        case Command::kModTakeOthers:
        case Command::kModApply:
        case Command::kModCancel:
        case Command::kExit:
        case Command::kRecentScene1:
        case Command::kRecentScene2:
        case Command::kRecentScene3:
        case Command::kRecentScene4:
        case Command::kRecentScene5:
        case Command::kRecentScene6:
        case Command::kRecentScene7:
        case Command::kRecentScene8:
        case Command::kNameCodePageSystem:
        case Command::kNameCodePage1250:
        case Command::kNameCodePage1251:
        case Command::kNameCodePage1252:
        case Command::kNameCodePage1253:
        case Command::kNameCodePage1254:
        case Command::kNameCodePage1257:
        case Command::kLanguageRussian:
        case Command::kLanguageEnglish:
            return false;
    }
    return false;
}

// Whether a menu entry is enabled when the window opens, before any scene: all but the items
// of the commands that need one.
constexpr bool EnabledAtStart(const MenuLayout& entry) {
    return !NeedsScene(entry.command);
}

// Whether `command`'s menu item is enabled while a scene is open and greyed out while none
// is: the commands that need a scene, except undo and redo, whose items follow the history
// (Window::SetHistoryItems).
constexpr bool EnabledWithScene(Command command) {
    return NeedsScene(command) && command != Command::kUndo && command != Command::kRedo;
}

// The submenu that chooses the language; its captions read the same in both languages.
inline constexpr std::string_view kLanguageMenu = "N11";

// The label of the loading panel whose text the presenter sets while the panel shows
// (Window::SetLoadPanel).
inline constexpr std::string_view kLoadPanelCaption = "Label1";

// The text of a control and the caption of a menu entry in `language`.
constexpr std::string_view TextIn(const ControlLayout& entry, Language language) {
    return Caption{entry.text, entry.english}.In(language);
}
constexpr std::string_view CaptionIn(const MenuLayout& entry, Language language) {
    return Caption{entry.caption, entry.english}.In(language);
}

// Whether a label's caption marks an access key ("&Конфликты:"), which gives the focus to the
// control after it in its table.
constexpr bool HasAccessKey(const ControlLayout& entry) {
    return entry.kind == ControlKind::kLabel && entry.text.find('&') != std::string_view::npos;
}

// Whether a control's text follows the window's language: a caption of the layout, not an
// edit box's text (the user's), nor the status bar's (the presenter's), nor the loading
// panel's caption while that panel shows (`loadPanelShown`: the presenter's then).
constexpr bool CaptionFollowsLanguage(const ControlLayout& entry, bool loadPanelShown) {
    if (entry.text.empty() || entry.kind == ControlKind::kEdit ||
        entry.kind == ControlKind::kStatusBar)
        return false;
    return !(loadPanelShown && entry.name == kLoadPanelCaption);
}
// Whether a menu entry's caption follows the window's language: every menu and item but the
// undo and redo items, which show the history (Window::SetHistoryItems).
constexpr bool CaptionFollowsLanguage(const MenuLayout& entry) {
    return entry.kind != MenuEntryKind::kSeparator && entry.command != Command::kUndo &&
           entry.command != Command::kRedo;
}

// The recent scenes lie in this menu just before the entry kRecentScenesBefore (the separator
// above "Выход"), after a separator of their own (none while the list is empty).
inline constexpr std::string_view kRecentScenesMenu = "N1";
inline constexpr std::string_view kRecentScenesBefore = "N13";
// How many of the layout's entries of kRecentScenesMenu come before kRecentScenesBefore: the
// place of the recent scenes' separator in that menu.
inline constexpr int kRecentScenesPosition = [] {
    int position = 0;
    for (const MenuLayout& entry : kMenu) {
        if (entry.name == kRecentScenesBefore)
            return position;
        if (entry.menu == kRecentScenesMenu)
            ++position;
    }
    return -1;
}();
static_assert(kRecentScenesPosition >= 0, "the recent scenes have their place in the menu");

// Enter and Esc on a panel: Enter does what the focused button says, and from an edit box
// what the panel's default button (`enter`) says; Esc does `escape`. Elsewhere they press
// nothing (PanelKeyCommand).
struct PanelKeysLayout {
    std::string_view panel;
    Command enter;
    Command escape;
};
inline constexpr auto kPanelKeys = std::to_array<PanelKeysLayout>({
    {"Panel1", Command::kRenameApply, Command::kRenameCancel},
    {"Panel2", Command::kDrawDistanceApply, Command::kDrawDistanceCancel},
    {"loadpanel", Command::kGiveUp, Command::kGiveUp},
});

// A key with Ctrl held (and Shift, where `shift`): an upper-case letter.
struct KeyLayout {
    Command command;
    char key;
    bool shift;
};

// The keys. A menu item shows the first key of its command. Inside an edit box Ctrl+Z and
// Ctrl+Y belong to the box.
inline constexpr auto kKeys = std::to_array<KeyLayout>({
    {Command::kOpenScene, 'O', false},
    {Command::kSave, 'S', false},
    {Command::kFind, 'F', false},
    {Command::kUndo, 'Z', false},
    {Command::kRedo, 'Y', false},
    {Command::kRedo, 'Z', true},
});

// Keys that work while `ListBox1` has the focus, as a menu shows them; a menu item shows its
// command's key here as well. A double-click on a row runs kListDoubleClick, once the row
// carries the focus mark.
enum class ListKey {
    kEnter,   // either Enter key: the main one and the keypad's
    kDelete,  // Del
};
struct ListKeyLayout {
    Command command;
    ListKey key;
    bool alt = false;  // with Alt held
};
inline constexpr auto kListKeys = std::to_array<ListKeyLayout>({
    {.command = Command::kRecordView, .key = ListKey::kEnter, .alt = true},
    {.command = Command::kDelete, .key = ListKey::kDelete},
});
inline constexpr Command kListDoubleClick = Command::kRecordView;

// The import-from-scene dialog: a window of its own over the main one, titled
// kSceneImportTitle, made from this table as the main window is from kControls. Its category
// buttons form one group as the main window's do; Enter presses "Импортировать" and Esc
// "Отмена" wherever the focus is. The list is virtual (SceneImportModel::RowText) and lets
// several rows be selected, as `ListBox1` does.
inline constexpr Caption kSceneImportTitle = {"Импорт из сцены", "Import from Scene"};
// The title's name in a window's translation of the layout.
inline constexpr std::string_view kSceneImportTitleName = "SceneImportDialog";
inline constexpr int kSceneImportWidth = 289;
inline constexpr int kSceneImportHeight = 560;
inline constexpr auto kSceneImportControls = std::to_array<ControlLayout>({
    {.name = "ImportFind",
     .kind = ControlKind::kEdit,
     .rect = {8, 4, 273, 21},
     .font = LayoutFont::kLucida13,
     .tabPosition = 5},
    {.name = "ImportList",
     .kind = ControlKind::kList,
     .rect = {8, 32, 273, 433},
     .font = LayoutFont::kLucida13,
     .tabPosition = 0},
    {.name = "ImportObjects",
     .kind = ControlKind::kRadioButton,
     .rect = {8, 472, 72, 17},
     .font = LayoutFont::kLucida11,
     .text = "Objects",
     .tabPosition = 1,
     .command = Command::kObjects},
    {.name = "ImportDefinitions",
     .kind = ControlKind::kRadioButton,
     .rect = {80, 472, 96, 17},
     .font = LayoutFont::kLucida11,
     .text = "Definitions",
     .tabPosition = 2,
     .command = Command::kDefinitions},
    {.name = "ImportInitScripts",
     .kind = ControlKind::kRadioButton,
     .rect = {176, 472, 105, 17},
     .font = LayoutFont::kLucida11,
     .text = "Init Scripts",
     .tabPosition = 3,
     .command = Command::kInitScripts},
    {.name = "ImportOther",
     .kind = ControlKind::kRadioButton,
     .rect = {8, 496, 57, 17},
     .font = LayoutFont::kLucida11,
     .text = "Other",
     .tabPosition = 4,
     .command = Command::kOther},
    // How many rows the list has ("Объекты: 24").
    {.name = "ImportCount",
     .kind = ControlKind::kLabel,
     .rect = {80, 497, 201, 15},
     .font = LayoutFont::kLucida11},
    {.name = "ImportApply",
     .kind = ControlKind::kButton,
     .rect = {40, 528, 129, 23},
     .font = LayoutFont::kLucida11,
     .text = "Импортировать",
     .english = "Import",
     .tabPosition = 6,
     .command = Command::kSceneImportApply},
    {.name = "ImportCancel",
     .kind = ControlKind::kButton,
     .rect = {176, 528, 105, 23},
     .font = LayoutFont::kLucida11,
     .text = CaptionOf(Text::kCancelButton).russian,
     .english = CaptionOf(Text::kCancelButton).english,
     .tabPosition = 7,
     .command = Command::kSceneImportCancel},
});
// The control that has the focus when the dialog opens.
inline constexpr std::string_view kSceneImportFocus = "ImportList";

// The record view: a window of its own over the main one, titled with the record's name
// (RecordViewModel::Title), that the user may make larger. Its properties lie above, its dump
// (a virtual list of one selectable row, RecordViewModel::RowText) fills the rest and its
// buttons lie at the bottom right; the window arranges them by the record's size, so the
// table gives no rectangles. It opens with the focus on the dump; Esc closes it.
inline constexpr auto kRecordViewControls = std::to_array<ControlLayout>({
    {.name = "properties",
     .kind = ControlKind::kText,
     .font = LayoutFont::kLucida13,
     .tabPosition = 0},
    {.name = "dump", .kind = ControlKind::kList, .font = LayoutFont::kLucida13, .tabPosition = 1},
    {.name = "copy",
     .kind = ControlKind::kButton,
     .text = CaptionOf(Text::kCopyDumpButton).russian,
     .english = CaptionOf(Text::kCopyDumpButton).english,
     .tabPosition = 2},
    {.name = "close",
     .kind = ControlKind::kButton,
     .text = CaptionOf(Text::kCloseButton).russian,
     .english = CaptionOf(Text::kCloseButton).english,
     .tabPosition = 3},
});
inline constexpr std::string_view kRecordViewFocus = "dump";
// The button that Esc presses.
inline constexpr std::string_view kRecordViewEscape = "close";

// The apply-mod dialog: a window of its own over the main one, titled kModMergeTitle, made
// from this table as the import dialog is. A label's access key gives the focus to the control
// after it. Enter presses the focused button, else "Применить"; Esc presses "Отмена". The
// conflicts are a virtual list (ModMergeDialog::ConflictRow) that lets several rows be
// selected; the four lines of changes (ModMergeModel::ChangesText) are in the order of
// Category.
inline constexpr Caption kModMergeTitle = {"Применить мод", "Apply Mod"};
inline constexpr std::string_view kModMergeTitleName = "ModMergeDialog";
inline constexpr int kModMergeWidth = 420;
inline constexpr int kModMergeHeight = 404;
inline constexpr auto kModMergeControls = std::to_array<ControlLayout>({
    {.name = "ModSceneLabel",
     .kind = ControlKind::kLabel,
     .rect = {8, 8, 404, 14},
     .text = "&Сцена мода:",
     .english = "&Mod's scene:"},
    {.name = "ModScene", .kind = ControlKind::kEdit, .rect = {8, 24, 320, 21}, .tabPosition = 0},
    {.name = "ModBrowse",
     .kind = ControlKind::kButton,
     .rect = {334, 23, 78, 23},
     .text = "Обзор...",
     .english = "Browse...",
     .tabPosition = 1,
     .command = Command::kModBrowse},
    {.name = "ModOriginalLabel",
     .kind = ControlKind::kLabel,
     .rect = {8, 52, 404, 14},
     .text = "&Оригинал, из которого сделан мод:",
     .english = "&Original the mod was made from:"},
    {.name = "ModOriginal", .kind = ControlKind::kEdit, .rect = {8, 68, 320, 21}, .tabPosition = 2},
    {.name = "ModOriginalBrowse",
     .kind = ControlKind::kButton,
     .rect = {334, 67, 78, 23},
     .text = "Обзор...",
     .english = "Browse...",
     .tabPosition = 3,
     .command = Command::kModOriginalBrowse},
    {.name = "ModChanges0", .kind = ControlKind::kLabel, .rect = {8, 98, 404, 15}},
    {.name = "ModChanges1", .kind = ControlKind::kLabel, .rect = {8, 114, 404, 15}},
    {.name = "ModChanges2", .kind = ControlKind::kLabel, .rect = {8, 130, 404, 15}},
    {.name = "ModChanges3", .kind = ControlKind::kLabel, .rect = {8, 146, 404, 15}},
    {.name = "ModConflictsLabel",
     .kind = ControlKind::kLabel,
     .rect = {8, 166, 404, 14},
     .text = "&Конфликты:",
     .english = "&Conflicts:"},
    {.name = "ModConflicts",
     .kind = ControlKind::kList,
     .rect = {8, 182, 404, 150},
     .tabPosition = 4},
    {.name = "ModKeepMine",
     .kind = ControlKind::kButton,
     .rect = {8, 340, 160, 23},
     .text = "Оставить &эту сцену",
     .english = "Keep &this scene",
     .tabPosition = 5,
     .command = Command::kModKeepMine},
    {.name = "ModTakeOthers",
     .kind = ControlKind::kButton,
     .rect = {174, 340, 160, 23},
     .text = "Взять из &мода",
     .english = "Take from the &mod",
     .tabPosition = 6,
     .command = Command::kModTakeOthers},
    {.name = "ModApply",
     .kind = ControlKind::kButton,
     .rect = {226, 373, 90, 23},
     .text = "Применить",
     .english = "Apply",
     .tabPosition = 7,
     .command = Command::kModApply},
    {.name = "ModCancel",
     .kind = ControlKind::kButton,
     .rect = {322, 373, 90, 23},
     .text = CaptionOf(Text::kCancelButton).russian,
     .english = CaptionOf(Text::kCancelButton).english,
     .tabPosition = 8,
     .command = Command::kModCancel},
});
// The control that has the focus when the dialog opens.
inline constexpr std::string_view kModMergeFocus = "ModScene";

// The layout's names of the presenter's panels and fields.
std::string_view ControlName(Panel panel);
std::string_view ControlName(Field field);
// "Ctrl+O", "Alt+Enter": the text of a key, as a menu shows it.
std::string KeyText(const KeyLayout& key);
std::string KeyText(const ListKeyLayout& key);
// The text of the first key of `command` (kKeys, then kListKeys), or "" when it has none.
std::string KeyTextOf(Command command);

// What Enter (or Esc, with `escape`) does with the focus on the control `focused` (an index
// into kControls; nothing when the focus is on none of them): see kPanelKeys. kNone outside
// the panels.
Command PanelKeyCommand(std::optional<size_t> focused, bool escape);
// The button that Enter presses with the focus on `focused`, which a window marks as the
// default one: the focused button, or its panel's default button; nothing outside the panels.
std::optional<size_t> DefaultButton(std::optional<size_t> focused);

// The tab stops of a table of controls as indexes into it, in the table's tab order.
template <const auto& kTable>
constexpr auto TabOrderOf() {
    constexpr size_t kStops = static_cast<size_t>(
        std::count_if(kTable.begin(), kTable.end(),
                      [](const ControlLayout& entry) { return entry.tabPosition != kNoTabStop; }));
    std::array<size_t, kStops> order{};
    size_t n = 0;
    for (size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].tabPosition != kNoTabStop)
            order[n++] = i;
    }
    std::sort(order.begin(), order.end(),
              [](size_t a, size_t b) { return kTable[a].tabPosition < kTable[b].tabPosition; });
    return order;
}
// The main window's tab stops as indexes into kControls, and the dialogs' into their tables.
inline constexpr auto kTabOrder = TabOrderOf<kControls>();
inline constexpr auto kSceneImportTabOrder = TabOrderOf<kSceneImportControls>();
inline constexpr auto kRecordViewTabOrder = TabOrderOf<kRecordViewControls>();
inline constexpr auto kModMergeTabOrder = TabOrderOf<kModMergeControls>();

// The category a category button (an index into kControls) checks, or nothing for any other
// control; and the button of a category.
std::optional<Category> CategoryOfControl(size_t control);
size_t CategoryButton(Category category);
// The category that a category button's command shows, or nothing for another command.
std::optional<Category> CategoryOfCommand(Command command);

// Where Tab (or Shift+Tab with `backwards`) moves the focus from the control `from` (an index
// into kControls; nothing when the focus is on none of them): the next stop of kTabOrder,
// round, that `available` (shown and enabled) lets have it. The four category buttons are one
// stop, at the checked one (`checked`, RadioButton1 while none is): Tab never goes from one of
// them to another. Nothing when no other control can have the focus.
std::optional<size_t> NextTabStop(std::optional<size_t> from, bool backwards,
                                  std::optional<Category> checked,
                                  const std::function<bool(size_t)>& available);

// An arrow key on a category button: the next (or previous, `backwards`) of the four in the
// layout's order, round, that `enabled` lets have the focus; it gets the focus and is checked
// as by a click. Nothing when no other is enabled.
std::optional<Category> NextCategory(Category from, bool backwards,
                                     const std::function<bool(Category)>& enabled);

}  // namespace velmoran
