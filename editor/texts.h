#pragma once

// The languages of the window and the editor's own texts in each: the status texts, the
// loading panel's captions, the undo and redo captions, the questions and their buttons. The
// layout table (editor/layout.h) holds the captions of the controls and the menu in the same
// two columns. Russian is the default. Texts the program shows the same in both languages
// (the error texts, "Save complete.", the category buttons, "Ok") are in neither table.
// Texts are UTF-8.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

enum class Language { kRussian, kEnglish };
inline constexpr std::array<Language, 2> kLanguages = {Language::kRussian, Language::kEnglish};

// A caption in both languages; an empty English one is the same as the Russian one.
struct Caption {
    std::string_view russian;
    std::string_view english = {};

    constexpr std::string_view In(Language language) const {
        return language == Language::kEnglish && !english.empty() ? english : russian;
    }
};

// The editor's own texts. "%1" stands for a file's name or an undo step's name.
enum class Text {
    kNoCount,         // the status bar before the first count
    kCount,           // the status bar: the count follows
    kLoading,         // the loading panel while a scene opens
    kSaving,          // the loading panel while a save writes
    kWaitingForLock,  // the loading panel while a save waits for another program
    kUndo,            // the undo item with nothing to undo
    kRedo,            // the redo item with nothing to redo
    kUndoStep,        // the undo item: the step's name follows
    kRedoStep,        // the redo item: the step's name follows
    kRenameStep,      // the names of the steps
    kImportStep,
    kDrawDistanceStep,
    kUnsavedQuestion,  // closing or opening another scene with unsaved changes
    kChangedOnDisk,    // a save finds the file changed by another program
    kGoneFromDisk,     // a save finds the file removed
    kSaveButton,
    kDiscardButton,
    kCancelButton,
    kOverwriteButton,
};

inline constexpr std::array<Caption, 19> kTexts = {{
    {"Объекты:", "Objects:"},
    {"Объекты: ", "Objects: "},
    {"Загрузка...", "Loading..."},
    {"Сохранение...", "Saving..."},
    {"Файл «%1» занят другой программой. Сохранение ждёт…",
     "Another program is using “%1”. The save waits…"},
    {"Отменить", "Undo"},
    {"Повторить", "Redo"},
    {"Отменить: %1", "Undo %1"},
    {"Повторить: %1", "Redo %1"},
    {"переименование", "rename"},
    {"импорт", "import"},
    {"дальность прорисовки", "draw distance"},
    {"Сохранить изменения в файле «%1»?", "Save the changes to “%1”?"},
    {"Файл «%1» изменён на диске после открытия. Перезаписать его?",
     "The file “%1” was changed on disk after it was opened. Overwrite it?"},
    {"Файл «%1» удалён с диска после открытия. Сохранить его заново?",
     "The file “%1” was removed from the disk after it was opened. Save it anew?"},
    {"Сохранить", "Save"},
    {"Не сохранять", "Don't Save"},
    {"Отмена", "Cancel"},
    {"Перезаписать", "Overwrite"},
}};
static_assert(kTexts.size() == static_cast<size_t>(Text::kOverwriteButton) + 1,
              "one row for each text");

constexpr const Caption& CaptionOf(Text text) {
    return kTexts[static_cast<size_t>(text)];
}
constexpr std::string_view TextIn(Text text, Language language) {
    return CaptionOf(text).In(language);
}
// The text with "%1" replaced by `argument`.
std::string TextIn(Text text, Language language, std::string_view argument);

// How the settings keep a language ("ru", "en"), and back; nothing for any other word.
std::string_view LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);

}  // namespace velmoran
