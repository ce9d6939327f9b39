#pragma once

// The languages of the window and the editor's own texts in each: the status texts, the
// loading panel's captions, the undo and redo captions, the questions and their buttons, the
// record view's labels. The layout table (editor/layout.h) holds the captions of the controls
// and the menu in the same two columns. Russian is the default. Texts the program shows the same in
// both languages (the error texts, the category buttons, "Ok") are in neither table, but for the
// status texts, which are all here ("Save complete." with no English of its own). Texts are UTF-8.

#include <array>
#include <cstddef>
#include <initializer_list>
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

// The editor's own texts. "%1", "%2" and "%3" stand for a file's name, a number, an undo
// step's name and the like, in the order TextIn is given them.
enum class Text {
    kNoCount,              // the status bar before the first count
    kCount,                // the status bar: how many rows the list has
    kNotInOtherScene,      // the status bar after a compare
    kFilesWritten,         // the status bar after an export into a folder: the folder, the count
    kFilesWrittenSkipped,  // the same, with the files left as they were
    kSaveComplete,         // the status bar after a save, the same in both languages
    kModApplied,           // the status bar after a mod's changes were merged in: the changes,
                           // the conflicts decided for this scene and for the mod
    kModAppliedShort,      // the same, the numbers alone, when the words leave them no room
    kLoading,              // the loading panel while a scene opens
    kSaving,               // the loading panel while a save writes
    kReadingOther,         // the loading panel while another scene is read
    kImporting,            // the loading panel while chosen records are copied in
    kWaitingForLock,       // the loading panel while a save waits for another program
    kUndo,                 // the undo item with nothing to undo
    kRedo,                 // the redo item with nothing to redo
    kUndoStep,             // the undo item: the step's name follows
    kRedoStep,             // the redo item: the step's name follows
    kRenameStep,           // the names of the steps
    kImportStep,
    kImportSceneStep,
    kDrawDistanceStep,
    kDeleteStep,
    kMergeStep,
    // The apply-mod dialog: what the mod changes in a category, and its conflicts.
    kModChanges,
    kHeaderConflict,
    kDrawDistanceConflict,
    kChangedInBoth,
    kChangedHereDeletedThere,
    kDeletedHereChangedThere,
    kAddedInBoth,
    kMineSide,         // before a conflict decided for the open scene
    kOthersSide,       // before a conflict decided for the mod
    kUnsavedQuestion,  // closing or opening another scene with unsaved changes
    kChangedOnDisk,    // a save finds the file changed by another program
    kGoneFromDisk,     // a save finds the file removed
    kExistingFiles,    // an export into a folder finds files of its names there
    kSaveButton,
    kDiscardButton,
    kCancelButton,
    kOverwriteButton,
    kReplaceButton,
    kSkipButton,
    // The record view: its labels (the format's field names stay as they are), values and
    // buttons.
    kCategoryLabel,
    kIndexLabel,
    kOffsetLabel,
    kLengthLabel,
    kNameLabel,
    kNameBytesLabel,
    kNotSaved,       // the offset of a record imported since the last read or save
    kSizeDisagrees,  // after the stored size where it disagrees with the chunk's length
    kByteCount,      // how many bytes a long name has
    kNoSubBlock,     // an object without a subBlock
    kCopyDumpButton,
    kCloseButton,
    kSceneForRecords,  // the title of the scene dialog for exchange files given without a scene
    // The recovery of unsaved changes from a journal.
    kRecoveryQuestion,      // a journal of the scene was found: its name, changes, last one
    kRecoverySceneChanged,  // its scene changed on disk since: the scene and the journal
    kRecoverySceneGone,     // its scene is gone: the scene and the journal
    kRecovered,             // the status bar after a recovery: how many changes came back
    kRecoveredUnreadable,   // the same, with how many could not be read
    kRestoreButton,
    kRefuseButton,
    kLaterButton,
};

// A text and its caption.
struct TextRow {
    Text text;
    Caption caption;
};

// One row per text, keyed by it, in the order of Text (checked below).
inline constexpr auto kTexts = std::to_array<TextRow>({
    {Text::kNoCount, {"Объекты:", "Objects:"}},
    {Text::kCount, {"Объекты: %1", "Objects: %1"}},
    {Text::kNotInOtherScene, {"Нет в другой сцене: %1", "Not in the other scene: %1"}},
    {Text::kFilesWritten, {"«%1»: записано %2", "“%1”: %2 written"}},
    {Text::kFilesWrittenSkipped, {"«%1»: %2, пропущено %3", "“%1”: %2, %3 skipped"}},
    {Text::kSaveComplete, {"Save complete."}},
    {Text::kModApplied, {"Мод: %1; сцена %2, мод %3", "Mod: %1; scene %2, mod %3"}},
    {Text::kModAppliedShort, {"Мод: %1; %2 / %3", "Mod: %1; %2 / %3"}},
    {Text::kLoading, {"Загрузка...", "Loading..."}},
    {Text::kSaving, {"Сохранение...", "Saving..."}},
    {Text::kReadingOther, {"Чтение другой сцены...", "Reading the other scene..."}},
    {Text::kImporting, {"Импорт...", "Importing..."}},
    {Text::kWaitingForLock,
     {"Файл «%1» занят другой программой. Сохранение ждёт…",
      "Another program is using “%1”. The save waits…"}},
    {Text::kUndo, {"Отменить", "Undo"}},
    {Text::kRedo, {"Повторить", "Redo"}},
    {Text::kUndoStep, {"Отменить: %1", "Undo %1"}},
    {Text::kRedoStep, {"Повторить: %1", "Redo %1"}},
    {Text::kRenameStep, {"переименование", "rename"}},
    {Text::kImportStep, {"импорт", "import"}},
    {Text::kImportSceneStep, {"импорт из сцены", "import from scene"}},
    {Text::kDrawDistanceStep, {"дальность прорисовки", "draw distance"}},
    {Text::kDeleteStep, {"удаление", "delete"}},
    {Text::kMergeStep, {"применение мода", "apply mod"}},
    {Text::kModChanges,
     {"%1: изменено %2, добавлено %3, удалено %4", "%1: %2 changed, %3 added, %4 removed"}},
    {Text::kHeaderConflict,
     {"Заголовок сцены изменён здесь и в моде", "Scene header: changed here and in the mod"}},
    {Text::kDrawDistanceConflict,
     {"Дальность прорисовки: здесь %1, в моде %2", "Draw distance: %1 here, %2 in the mod"}},
    {Text::kChangedInBoth,
     {"%1 «%2»: изменена здесь и в моде", "%1 “%2”: changed here and in the mod"}},
    {Text::kChangedHereDeletedThere,
     {"%1 «%2»: изменена здесь, удалена в моде", "%1 “%2”: changed here, removed in the mod"}},
    {Text::kDeletedHereChangedThere,
     {"%1 «%2»: удалена здесь, изменена в моде", "%1 “%2”: removed here, changed in the mod"}},
    {Text::kAddedInBoth,
     {"%1 «%2»: добавлена здесь и в моде", "%1 “%2”: added here and in the mod"}},
    {Text::kMineSide, {"[эта сцена] ", "[this scene] "}},
    {Text::kOthersSide, {"[мод] ", "[the mod] "}},
    {Text::kUnsavedQuestion, {"Сохранить изменения в файле «%1»?", "Save the changes to “%1”?"}},
    {Text::kChangedOnDisk,
     {"Файл «%1» изменён на диске после открытия. Перезаписать его?",
      "The file “%1” was changed on disk after it was opened. Overwrite it?"}},
    {Text::kGoneFromDisk,
     {"Файл «%1» удалён с диска после открытия. Сохранить его заново?",
      "The file “%1” was removed from the disk after it was opened. Save it anew?"}},
    {Text::kExistingFiles,
     {"В папке «%1» уже есть файлы с такими именами (%2):%3\nЗаменить их?",
      "The folder “%1” holds files of these names already (%2):%3\nReplace them?"}},
    {Text::kSaveButton, {"Сохранить", "Save"}},
    {Text::kDiscardButton, {"Не сохранять", "Don't Save"}},
    {Text::kCancelButton, {"Отмена", "Cancel"}},
    {Text::kOverwriteButton, {"Перезаписать", "Overwrite"}},
    {Text::kReplaceButton, {"Заменить", "Replace"}},
    {Text::kSkipButton, {"Пропустить", "Skip"}},
    {Text::kCategoryLabel, {"Категория", "Category"}},
    {Text::kIndexLabel, {"Индекс", "Index"}},
    {Text::kOffsetLabel, {"Смещение", "Offset"}},
    {Text::kLengthLabel, {"Длина", "Length"}},
    {Text::kNameLabel, {"Имя", "Name"}},
    {Text::kNameBytesLabel, {"Байты имени", "Name bytes"}},
    {Text::kNotSaved, {"не сохранена", "not saved"}},
    {Text::kSizeDisagrees, {"не совпадает с длиной", "disagrees with the length"}},
    {Text::kByteCount, {"%1 байт", "%1 bytes"}},
    {Text::kNoSubBlock, {"нет", "none"}},
    {Text::kCopyDumpButton, {"Копировать дамп", "Copy Dump"}},
    {Text::kCloseButton, {"Закрыть", "Close"}},
    {Text::kSceneForRecords,
     {"Сцена, в которую импортировать «%1»", "Scene to receive the records of “%1”"}},
    {Text::kRecoveryQuestion,
     {"После аварийного завершения остались несохранённые изменения сцены «%1» (изменений: %2, "
      "последнее — %3). Восстановить их?",
      "Unsaved changes to “%1” were kept when the editor ended unexpectedly (changes: %2, the "
      "last at %3). Restore them?"}},
    {Text::kRecoverySceneChanged,
     {"Файл «%1» изменён на диске после того, как были сделаны несохранённые изменения, "
      "поэтому они не восстанавливаются. Журнал восстановления сохранён: %2",
      "The file “%1” was changed on disk after the unsaved changes were made, so they are not "
      "restored. The recovery journal is kept: %2"}},
    {Text::kRecoverySceneGone,
     {"Файл «%1» удалён с диска, поэтому несохранённые изменения не восстанавливаются. Журнал "
      "восстановления сохранён: %2",
      "The file “%1” was removed from the disk, so the unsaved changes are not restored. The "
      "recovery journal is kept: %2"}},
    {Text::kRecovered, {"Восстановлено изменений: %1", "Changes restored: %1"}},
    {Text::kRecoveredUnreadable,
     {"Восстановлено изменений: %1, не удалось прочитать: %2",
      "Changes restored: %1, could not be read: %2"}},
    {Text::kRestoreButton, {"Восстановить", "Restore"}},
    {Text::kRefuseButton, {"Отказаться", "Discard"}},
    {Text::kLaterButton, {"Позже", "Later"}},
});
static_assert(kTexts.size() == static_cast<size_t>(Text::kLaterButton) + 1,
              "one row for each text");
static_assert(
    [] {
        for (size_t i = 0; i < kTexts.size(); ++i) {
            if (kTexts[i].text != static_cast<Text>(i))
                return false;
        }
        return true;
    }(),
    "each text's row in its place");

constexpr const Caption& CaptionOf(Text text) {
    return kTexts[static_cast<size_t>(text)].caption;
}
// The shorter form of a status text, shown when the text does not fit in the bar; the text
// itself when it has none.
constexpr Text ShorterForm(Text text) {
    return text == Text::kModApplied ? Text::kModAppliedShort : text;
}
constexpr std::string_view TextIn(Text text, Language language) {
    return CaptionOf(text).In(language);
}
// The text with "%1", "%2", ... replaced by `arguments` in their order (a placeholder
// without an argument is left out).
std::string TextIn(Text text, Language language, std::initializer_list<std::string_view> arguments);

// How the settings keep a language ("ru", "en"), and back; nothing for any other word.
std::string_view LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);

}  // namespace velmoran
