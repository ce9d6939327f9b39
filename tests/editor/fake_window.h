#pragma once

// A window without a toolkit for the presenter's tests: it keeps what it was told in plain
// fields and lets a test select rows as a user would. Scripted dialogs answer the file
// dialogs and questions from queues and record every box they were asked for.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/layout.h"
#include "editor/mod_merge_dialog.h"
#include "editor/record_view_model.h"
#include "editor/scene_import_model.h"
#include "editor/window.h"

namespace velmoran::testing {

class FakeWindow final : public Window {
  public:
    size_t ListCapacity() const override { return capacity; }
    void ResetList(size_t count) override {
        if (beforeReset)
            beforeReset();
        rows = count;
        selected.clear();
        caret.reset();
        ++resets;
    }
    std::vector<size_t> SelectedRows() const override { return {selected.begin(), selected.end()}; }
    void SelectRows(const std::vector<size_t>& chosen) override {
        selected = {chosen.begin(), chosen.end()};
        ++selections;
    }
    std::optional<size_t> CaretRow() const override { return caret; }
    void MoveCaret(size_t row) override {
        caret = row;
        shownRow = row;
    }
    void CheckCategory(Category category) override { checked = category; }
    // A control that is switched off or hidden drops the focus, and nothing takes it.
    void EnableListControls(bool enabled) override {
        listEnabled = enabled;
        if (!enabled &&
            (focus == "ListBox1" || focus == "find" || focus.rfind("RadioButton", 0) == 0))
            focus.clear();
    }
    void ShowPanel(Panel panel, bool visible) override {
        panels[static_cast<size_t>(panel)] = visible;
        const bool inPanel1 = focus == "renpref" || focus == "renpostf";
        if (!visible && ((panel == Panel::kPanel1 && inPanel1) ||
                         (panel == Panel::kPanel2 && focus == "Edit1")))
            focus.clear();
    }
    void SetProgress(int percent) override {
        progress = percent;
        progressSteps.push_back(percent);
        if (loadCaption == TextIn(Text::kLoading, language))
            ++loadingSteps;
    }
    void SetLoadPanel(const LoadPanelLook& look, const std::string& caption) override {
        loadLook = look;
        loadCaption = caption;
        loadCaptions.push_back(caption);
        if (look.giveUp) {
            waitNote = caption;
            gaveUp = false;
            focus = "GiveUp";
        } else if (focus == "GiveUp") {
            focus.clear();
        }
    }
    std::string FieldText(Field field) const override { return fields[static_cast<size_t>(field)]; }
    void SetFieldText(Field field, const std::string& text) override {
        fields[static_cast<size_t>(field)] = text;
    }
    void SetStatusText(const std::string& text) override { status = text; }
    // The bar holds `statusRoom` characters.
    bool StatusTextFits(const std::string& text) const override {
        return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
                   return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
               })) <= statusRoom;
    }
    size_t statusRoom = 48;
    void SetTitle(const std::string& text, const std::string& path) override {
        title = text;
        fullPath = path;
        ++titles;
    }
    void FocusField(Field field) override {
        focus = ControlName(field);
        wholeTextSelected = true;
    }
    void FocusList() override { focus = "ListBox1"; }
    void EnableSceneCommands(bool enabled) override { sceneCommands = enabled; }
    void SetHistoryItems(const std::string& undoText, bool canUndoNow, const std::string& redoText,
                         bool canRedoNow) override {
        undo = undoText;
        canUndo = canUndoNow;
        redo = redoText;
        canRedo = canRedoNow;
    }
    // Runs `duringWait` (another program's doings) and gives up at wait number `giveUpAt`.
    bool WaitForUser(int) override {
        ++waits;
        waitedWithPanel = waitedWithPanel || (Visible(Panel::kLoadPanel) && loadLook.giveUp);
        if (duringWait)
            duringWait(waits);
        gaveUp = gaveUp || (giveUpAt != 0 && waits >= giveUpAt);
        return !gaveUp;
    }

    void SetRecentScenes(const std::vector<RecentSceneItem>& items) override { recent = items; }
    void CheckNameCodePage(NameCodePage page) override {
        codePage = page;
        ++rowRepaints;
    }
    // `Label1` takes the layout's caption unless the loading panel shows the presenter's.
    void SetLanguage(Language chosen) override {
        language = chosen;
        if (!Visible(Panel::kLoadPanel))
            loadCaption = TextIn(*FindControl("Label1"), chosen);
    }

    // What a record view showed until it was closed.
    struct ShownRecordView {
        std::string title;
        std::string properties;
        size_t rows = 0;
        std::string firstRow;
    };
    void ShowRecordView(const RecordViewModel& view) override {
        recordViews.push_back(
            {view.Title(), view.PropertiesText(), view.RowCount(), view.RowText(0)});
    }
    std::vector<ShownRecordView> recordViews;

    bool Visible(Panel panel) const { return panels[static_cast<size_t>(panel)]; }
    std::string& Text(Field field) { return fields[static_cast<size_t>(field)]; }

    size_t rows = 0;
    size_t capacity = static_cast<size_t>(INT32_MAX);  // the most rows the list can hold
    std::set<size_t> selected;
    std::optional<size_t> caret;
    std::optional<size_t> shownRow;  // the row last scrolled into view
    int resets = 0;
    std::optional<Category> checked;
    bool listEnabled = true;
    bool sceneCommands = false;  // the items of NeedsScene are on
    std::array<bool, 3> panels{};
    int progress = 0;
    std::vector<int> progressSteps;
    // The layout's initial texts of find, Edit1, renpref and renpostf, and of the status bar.
    std::array<std::string, 4> fields{
        std::string(FindControl("find")->text), std::string(FindControl("Edit1")->text),
        std::string(FindControl("renpref")->text), std::string(FindControl("renpostf")->text)};
    std::string status{FindControl("StatusBar")->text};
    std::string title = "Velmoran";
    std::string fullPath;
    int selections = 0;  // calls of SelectRows
    int titles = 0;      // calls of SetTitle
    // The control with the keyboard focus, under its layout name; empty when none has it.
    std::string focus;
    bool wholeTextSelected = false;  // the focused edit box's text is selected
    std::string undo;
    bool canUndo = false;
    std::string redo;
    bool canRedo = false;
    int waits = 0;
    int giveUpAt = 0;  // 0: never
    std::string waitNote;
    bool waitedWithPanel = false;
    std::function<void(int wait)> duringWait;
    std::function<void()> beforeReset;       // runs at the start of every ResetList
    std::vector<RecentSceneItem> recent;     // the recent items at the end of "Файл"
    std::optional<NameCodePage> codePage;    // the checked item of "Кодировка имён"
    int rowRepaints = 0;                     // the rows painted anew for a code page
    Language language = Language::kRussian;  // the captions' language
    std::string loadCaption{FindControl("Label1")->text};  // the loading panel's caption
    LoadPanelLook loadLook = kOpeningLook;                 // and its look
    bool gaveUp = false;                                   // the give-up button was pressed
    std::vector<std::string> loadCaptions;                 // every caption set, in order
    size_t loadingSteps = 0;  // progress steps under "Загрузка...": an open's, not a save's
};

class ScriptedDialogs final : public Dialogs {
  public:
    // The next file-dialog answers, in order; an empty list is a cancel. A dialog shown with
    // no answer left is cancelled.
    void Answer(std::vector<std::string> files) { answers_.push_back(std::move(files)); }
    void Cancel() { answers_.emplace_back(); }
    void AnswerUnsaved(UnsavedChoice choice) { unsavedAnswers_.push_back(choice); }
    void AnswerOverwrite(bool overwrite) { overwriteAnswers_.push_back(overwrite); }
    void AnswerExisting(ExistingFilesChoice choice) { existingAnswers_.push_back(choice); }
    // The next import-from-scene dialog: `act` works it as a user would (category buttons,
    // search, selection) and returns whether "Импортировать" was pressed. A dialog shown with
    // no answer left is cancelled.
    void AnswerSceneImport(std::function<bool(SceneImportModel&)> act) {
        sceneImportAnswers_.push_back(std::move(act));
    }
    // The next apply-mod dialog: `act` works it as a user would (fields, browse buttons,
    // sides) and returns whether "Применить" was pressed. A dialog shown with no answer left
    // is cancelled.
    void AnswerModMerge(std::function<bool(ModMergeDialog&)> act) {
        modMergeAnswers_.push_back(std::move(act));
    }
    void ForgetAnswers() {
        answers_.clear();
        unsavedAnswers_.clear();
        overwriteAnswers_.clear();
        existingAnswers_.clear();
        sceneImportAnswers_.clear();
        modMergeAnswers_.clear();
    }

    std::vector<std::string> RunFileDialog(const FileDialogRequest& request) override {
        calls.push_back(request);
        if (answers_.empty()) {
            ++unanswered;
            return {};
        }
        std::vector<std::string> files = std::move(answers_.front());
        answers_.pop_front();
        return files;
    }
    void ShowError(const std::string& title, const std::string& message,
                   const std::string& details) override {
        errorTitles.push_back(title);
        errors.push_back(message);
        errorDetails.push_back(details);
    }
    UnsavedChoice AskUnsaved(const std::string&, const std::string& question,
                             const UnsavedButtons& shown) override {
        questions.push_back(question);
        buttons.push_back({shown.save, shown.discard, shown.cancel});
        if (unsavedAnswers_.empty())
            return UnsavedChoice::kCancel;
        const UnsavedChoice choice = unsavedAnswers_.front();
        unsavedAnswers_.pop_front();
        return choice;
    }
    bool AskOverwrite(const std::string&, const std::string& question,
                      const OverwriteButtons& shown) override {
        questions.push_back(question);
        confirmButtons.push_back(shown.confirm);
        buttons.push_back({shown.confirm, shown.cancel});
        if (duringOverwriteQuestion)
            duringOverwriteQuestion();
        if (overwriteAnswers_.empty())
            return false;
        const bool overwrite = overwriteAnswers_.front();
        overwriteAnswers_.pop_front();
        return overwrite;
    }

    ExistingFilesChoice AskExistingFiles(const std::string&, const std::string& question,
                                         const ExistingFilesButtons& shown) override {
        questions.push_back(question);
        buttons.push_back({shown.replace, shown.skip, shown.cancel});
        if (existingAnswers_.empty())
            return ExistingFilesChoice::kCancel;
        const ExistingFilesChoice choice = existingAnswers_.front();
        existingAnswers_.pop_front();
        return choice;
    }
    bool RunSceneImport(SceneImportModel& model) override {
        ++sceneImports;
        sceneImportRows = model.RowCount();
        if (sceneImportAnswers_.empty())
            return false;
        const auto act = std::move(sceneImportAnswers_.front());
        sceneImportAnswers_.pop_front();
        return act(model);
    }

    bool RunModMerge(ModMergeDialog& dialog) override {
        ++modMerges;
        if (modMergeAnswers_.empty())
            return false;
        const auto act = std::move(modMergeAnswers_.front());
        modMergeAnswers_.pop_front();
        return act(dialog);
    }

    std::vector<FileDialogRequest> calls;
    int modMerges = 0;           // apply-mod dialogs shown
    int sceneImports = 0;        // import-from-scene dialogs shown
    size_t sceneImportRows = 0;  // the rows the last one showed at first
    std::vector<std::string> errors;
    std::vector<std::string> errorDetails;  // the details of each box, mostly empty
    std::vector<std::string> errorTitles;
    std::vector<std::string> questions;
    std::vector<std::string> confirmButtons;        // of the overwrite questions
    std::vector<std::vector<std::string>> buttons;  // the buttons of each question, in order
    int unanswered = 0;
    // Runs while the overwrite question waits for its answer (another program at work).
    std::function<void()> duringOverwriteQuestion;

  private:
    std::deque<std::vector<std::string>> answers_;
    std::deque<UnsavedChoice> unsavedAnswers_;
    std::deque<bool> overwriteAnswers_;
    std::deque<ExistingFilesChoice> existingAnswers_;
    std::deque<std::function<bool(SceneImportModel&)>> sceneImportAnswers_;
    std::deque<std::function<bool(ModMergeDialog&)>> modMergeAnswers_;
};

}  // namespace velmoran::testing
