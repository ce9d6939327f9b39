// Applying a mod in the editor: the dialog's model (what the mod changes, its conflicts and
// their sides), the one undo step, the records from the mod selected, and a source that
// cannot be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/history.h"
#include "editor/mod_merge_dialog.h"
#include "editor/mod_merge_model.h"
#include "editor/presenter.h"
#include "editor/scene_document.h"
#include "fake_window.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::testing {
namespace {

// The object's tail becomes `tail`, its size following.
void SetTail(SceneDocument& d, size_t index, const std::string& tail) {
    // The new size is computed first because it subtracts the length of the tail still in place.
    // Going from "base1" to "mine" takes out 5 bytes and adds 4, so the size drops by 1. The root
    // size isn't touched here; the callers run FixRootSize once their edits are done.
    standobj& object = d.objects[index];
    object.size = static_cast<uint32_t>(object.size - object.tail.size() + tail.size());
    object.tail = d.Keep(tail);
}

// Copies every object's tail, in record order. The tests give the tails distinct texts per side,
// so this list shows at once which side each record of a merge came from.
std::vector<std::string> Tails(const SceneDocument& d) {
    std::vector<std::string> tails;
    for (const standobj& object : d.objects)
        tails.emplace_back(object.tail.view());
    return tails;
}

// Three scenes on disk, one of each role in a three-way merge: base.bin is the common original,
// mine.bin the open scene, mod.bin the mod. The document has mine.bin open, and its records are
// kept in opened_ to compare with later.
class ApplyMod : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneDocument base = MakeScene(4, 1, 1, 1);
        // Distinct names tell the records apart in the conflict rows, and distinct tails tell the
        // sides apart. The objects become obj0 to obj3 with tails base0 to base3.
        for (size_t i = 0; i < base.objects.size(); ++i) {
            SetName(base.objects[i], "obj" + std::to_string(i));
            SetTail(base, i, "base" + std::to_string(i));
        }
        // Runs after the last edit and before the bytes are made, as for each scene written below,
        // since the edits change record sizes and counts.
        FixRootSize(base);
        folder_.Write("base.bin", SceneFileBytes(base));
        // The open scene changed object 1; the mod changed it otherwise, changed object 2,
        // removed object 3 and added "new".
        SceneDocument mine = base;
        SetTail(mine, 1, "mine");
        FixRootSize(mine);
        folder_.Write("mine.bin", SceneFileBytes(mine));
        SceneDocument mod = base;
        SetTail(mod, 1, "mod1");
        SetTail(mod, 2, "mod2");
        // The added record is a copy of obj0, so it carries the tail "base0" under the name "new".
        // That is why "base0" stands twice in the tails expected of a merge.
        mod.objects.push_back(mod.objects[0]);
        SetName(mod.objects.back(), "new");
        // Erased after the append, index 3 is still obj3. The mod then holds obj0, obj1, obj2 and
        // "new", with "new" at index 3.
        mod.objects.erase(mod.objects.begin() + 3);
        FixRootSize(mod);
        folder_.Write("mod.bin", SceneFileBytes(mod));
        document_.Open(folder_.path("mine.bin"), [](int) {});
        // A copy, not a reference: the tests compare it with the document's records after merges
        // and undos have changed them.
        opened_ = document_.records();
    }

    TempDir folder_;
    MemorySettings settings_;
    // Constructed from settings_, so it must stay declared after it: members are made in
    // declaration order and destroyed in reverse.
    Document document_{Env::Default(), settings_};
    SceneDocument opened_;
};

TEST_F(ApplyMod, TheDialogShowsTheModsChangesAndConflictsEachOnTheOpenScenesSide) {
    const auto model =
        document_.OpenMod(folder_.path("mod.bin"), folder_.path("base.bin"), Language::kRussian);
    // The counts compare the mod with its original, whatever the open scene did: obj1 and obj2
    // changed, "new" added, obj3 removed. The conflicting obj1 is counted here too.
    EXPECT_EQ(model->ChangesText(Category::kObjects),
              "Objects: изменено 2, добавлено 1, удалено 1");
    EXPECT_EQ(model->ChangesText(Category::kDefinitions),
              "Definitions: изменено 0, добавлено 0, удалено 0");
    // Only obj1 was changed on both sides. obj2, obj3 and "new" were touched by the mod alone, so
    // they need no decision.
    ASSERT_EQ(model->ConflictCount(), 1u);
    EXPECT_EQ(model->ConflictText(0), "Objects «obj1»: изменена здесь и в моде");
    // A row past the last conflict gives an empty text, not an error.
    EXPECT_EQ(model->ConflictText(1), "");
    EXPECT_EQ(model->side(0), MergeSide::kMine);
    EXPECT_EQ(document_.records(), opened_) << "nothing changes before Применить";
}

// Each kind of conflict has its row: the header, the draw distance, and a record changed on
// one side and removed on the other, or added on both.
TEST_F(ApplyMod, EveryKindOfConflictIsNamedInItsRow) {
    // This test builds its own three files, because the fixture's scenes disagree about one object
    // only. The names must be set again, as the expected rows quote them.
    SceneDocument base = MakeScene(4, 1, 1, 1);
    for (size_t i = 0; i < base.objects.size(); ++i)
        SetName(base.objects[i], "obj" + std::to_string(i));
    FixRootSize(base);
    // Makes one side of the merge from the same base. Each side changes the object that the other
    // removes, and both edit the header and add a record named "new", so the five conflicts come
    // out of one pair of calls.
    const auto change = [&base](bool mod) {
        SceneDocument scene = base;
        const char* side = mod ? "mod" : "mine";
        if (mod) {
            SetTail(scene, 2, "changed");
            scene.objects.erase(scene.objects.begin() + 3);
        } else {
            // The tail is set before the erase, while index 3 still means obj3. After the erase
            // obj3 would be at index 2 and index 3 would be past the end.
            SetTail(scene, 3, "changed");
            scene.objects.erase(scene.objects.begin() + 2);
        }
        scene.objects.push_back(scene.objects[0]);
        SetName(scene.objects.back(), "new");
        // The two records named "new" get different tails, "mine" and "mod", so that the additions
        // disagree and don't pass for the same record.
        SetTail(scene, scene.objects.size() - 1, side);
        // The setting and the draw distance both live in the scene header, yet each must give a
        // row of its own: "Scene header" for this value, "Draw distance" for the next one.
        scene.sceneHeader.settings[0].value = mod ? 2 : 1;
        SetDrawDistance(scene.sceneHeader, mod ? 200.0f : 100.0f);
        FixRootSize(scene);
        return SceneFileBytes(scene);
    };
    folder_.Write("base2.bin", SceneFileBytes(base));
    folder_.Write("mine2.bin", change(false));
    folder_.Write("mod2.bin", change(true));
    document_.Open(folder_.path("mine2.bin"), [](int) {});
    const auto model =
        document_.OpenMod(folder_.path("mod2.bin"), folder_.path("base2.bin"), Language::kEnglish);
    std::vector<std::string> rows;
    for (size_t row = 0; row < model->ConflictCount(); ++row)
        rows.push_back(model->ConflictText(row));
    // Sorted so that the test doesn't depend on the order in which the model lists its conflicts;
    // the expected rows are in sorted order too.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Draw distance: 100 here, 200 in the mod",
                        "Objects \u201cnew\u201d: added here and in the mod",
                        "Objects \u201cobj2\u201d: removed here, changed in the mod",
                        "Objects \u201cobj3\u201d: changed here, removed in the mod",
                        "Scene header: changed here and in the mod",
                    }));
}

TEST_F(ApplyMod, OneUndoStepEachSideOfTheConflictAndTheModsRecordsSelected) {
    // The three changes are the same for both sides: obj2 changed, obj3 removed, "new" added. The
    // conflict over obj1 is counted apart, under the side that won it, which gives {3, 1, 0} or
    // {3, 0, 1}.
    const struct {
        MergeSide side;
        std::vector<std::string> tails;
        AppliedMergeCounts counts;
    } cases[] = {
        {MergeSide::kMine, {"base0", "mine", "mod2", "base0"}, {3, 1, 0}},
        {MergeSide::kOthers, {"base0", "mod1", "mod2", "base0"}, {3, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side == MergeSide::kMine ? "mine" : "the mod's");
        auto model = document_.OpenMod(folder_.path("mod.bin"), folder_.path("base.bin"),
                                       Language::kRussian);
        // The side has to be chosen before ApplyMod, which takes the decisions from the model.
        model->SetSide(0, c.side);
        const std::optional<AppliedMergeCounts> counts =
            document_.ApplyMod(*model, Category::kObjects);
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->changes, c.counts.changes);
        EXPECT_EQ(counts->conflictsMine, c.counts.conflictsMine);
        EXPECT_EQ(counts->conflictsOthers, c.counts.conflictsOthers);
        EXPECT_EQ(Tails(document_.records()), c.tails);
        // The record's name includes its terminating null. The length 4 is given because a
        // string_view made from the bare literal would end before the null and hold 3 characters.
        EXPECT_EQ(document_.records().objects.back().name, std::string_view("new\0", 4));
        EXPECT_TRUE(document_.Modified());

        const Step* step = document_.history().NextUndo();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(TextIn(Text::kUndoStep, Language::kRussian,
                         {TextIn(StepName(*step), Language::kRussian)}),
                  "Отменить: применение мода");
        // Rows are counted in the merged scene: obj2 is 2 and "new" is 3, while the removed obj3
        // has no row. obj1 joins them only when the mod's side wins, since otherwise its record
        // stays the open scene's.
        const std::vector<size_t> from_mod =
            c.side == MergeSide::kMine ? std::vector<size_t>{2, 3} : std::vector<size_t>{1, 2, 3};
        const Touched touched = TouchedRows(*step, document_.records(), false);
        EXPECT_EQ(touched.category, Category::kObjects);
        EXPECT_EQ(touched.rows, from_mod);

        // Copied before the undo, so that the redo can be checked against the exact merged
        // records.
        const SceneDocument merged = document_.records();
        document_.Undo();
        EXPECT_EQ(document_.records(), opened_);
        EXPECT_FALSE(document_.Modified());
        document_.Redo();
        EXPECT_EQ(document_.records(), merged);
        // Leaves the scene as it was opened for the next case, and after the last case leaves an
        // undone merge for the deletion below to drop.
        document_.Undo();
    }
    // A change after the undo drops the undone merge, and what it brought in goes.
    EXPECT_TRUE(document_.Delete(Category::kObjects, {0}));
    // The one step left is the deletion itself.
    EXPECT_EQ(document_.history().size(), 1u);
}

TEST_F(ApplyMod, ASourceThatCannotBeReadChangesNothingAndNamesIt) {
    folder_.Write("broken.bin", "not a scene");
    // Either source can fail, and the error must name the one that did: an original that isn't a
    // scene, a mod that isn't one, and an original that doesn't exist.
    for (const auto& [mod, original, named] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"mod.bin", "broken.bin", "broken.bin"},
             {"broken.bin", "base.bin", "broken.bin"},
             {"mod.bin", "none.bin", "none.bin"}}) {
        try {
            document_.OpenMod(folder_.path(mod), folder_.path(original), Language::kRussian);
            // Reached only if OpenMod returned without throwing. It records the failure and goes
            // on, so the checks on the scene and the history still run.
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.file(), folder_.path(named)) << e.what();
        }
        EXPECT_EQ(document_.records(), opened_);
        EXPECT_EQ(document_.history().size(), 0u);
    }
}

// ---- "Применить мод..." through the presenter, over the fake window

class ApplyModCommand : public ApplyMod {
  protected:
    // The base class goes first, as it writes the mine.bin that is opened here. The dialog's
    // answer is queued before the command runs, because the command asks for the file while it
    // runs.
    void SetUp() override {
        ApplyMod::SetUp();
        editor_.WindowCreated();
        dialogs_.Answer({folder_.path("mine.bin")});
        editor_.Run(Command::kOpenScene);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its open scene.
        ASSERT_EQ(dialogs_.errors, std::vector<std::string>{});
        opened_bytes_ = Bytes();
    }
    // The presenter has a document of its own, separate from the fixture's document_, although
    // both opened mine.bin. Comparing whole files catches a difference in any part of the scene
    // that is written.
    std::string Bytes() const { return SceneFileBytes(editor_.document().records()); }
    // The dialog filled as a user would: the mod typed, the original browsed to.
    void FillAndRead(ModMergeDialog& dialog, const std::string& mod = "mod.bin",
                     const std::string& original = "base.bin") {
        // The mod's path is set directly and asks no dialog, so only one answer is queued, for the
        // original. After a failed Read the dialog has no model, and callers that expect a failure
        // check that.
        dialog.SetModPath(folder_.path(mod));
        dialogs_.Answer({folder_.path(original)});
        EXPECT_TRUE(dialog.BrowseOriginal());
        dialog.Read();
    }

    FakeWindow window_;
    ScriptedDialogs dialogs_;
    // Built from window_ and dialogs_, so it must stay declared after both.
    Presenter editor_{window_, dialogs_, Env::Default()};
    std::string opened_bytes_;
};

TEST_F(ApplyModCommand, EachSideOfTheConflictOneStepWithTheModsRecordsSelected) {
    const struct {
        MergeSide side;
        std::vector<std::string> tails;
        std::set<size_t> selected;
        std::string status;
    } cases[] = {
        {MergeSide::kMine, {"base0", "mine", "mod2", "base0"}, {2, 3}, "Мод: 3; сцена 1, мод 0"},
        {MergeSide::kOthers,
         {"base0", "mod1", "mod2", "base0"},
         {1, 2, 3},
         "Мод: 3; сцена 0, мод 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side == MergeSide::kMine ? "mine" : "the mod's");
        // The callback plays the user. It runs inside Run(kApplyMod), and its result says whether
        // the dialog was accepted (true) or cancelled (false).
        dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
            FillAndRead(dialog);
            EXPECT_EQ(dialog.model()->ConflictCount(), 1u);
            dialog.model()->SetSide(0, c.side);
            return true;
        });
        editor_.Run(Command::kApplyMod);
        ASSERT_EQ(dialogs_.errors, std::vector<std::string>{});
        EXPECT_EQ(Tails(editor_.document().records()), c.tails);
        EXPECT_EQ(window_.checked, Category::kObjects);
        // Still four rows: the merge removes obj3 and adds "new". The row's text is the name
        // without the null that the record stores.
        EXPECT_EQ(window_.rows, 4u);
        EXPECT_EQ(editor_.RowText(3), "new");
        EXPECT_EQ(window_.selected, c.selected);
        EXPECT_EQ(window_.status, c.status);
        EXPECT_EQ(window_.undo, "Отменить: применение мода");
        EXPECT_TRUE(editor_.Modified());
        const std::string merged = Bytes();

        editor_.Run(Command::kUndo);
        EXPECT_EQ(Bytes(), opened_bytes_);
        EXPECT_EQ(window_.rows, 4u);
        EXPECT_EQ(window_.redo, "Повторить: применение мода");
        EXPECT_FALSE(editor_.Modified());
        editor_.Run(Command::kRedo);
        EXPECT_EQ(Bytes(), merged);
        EXPECT_EQ(window_.selected, c.selected);
        // The next case has to start from the opened scene again, or the mod would be merged into
        // the result of this one.
        editor_.Run(Command::kUndo);
    }
    // One dialog for each case: undo and redo replay the merge without asking again.
    EXPECT_EQ(dialogs_.modMerges, 2);
}

// The status bar holds the counts in both languages: with their words where the bar has room
// for them, the numbers alone and whole where it has not.
TEST_F(ApplyModCommand, TheStatusFitsTheBarInBothLanguages) {
    // The full text is 22 characters in either language and the short one 13, so a room of 26
    // takes the full text and 16 only the short. The room counts characters, not bytes: the
    // Russian text takes 33 bytes in UTF-8 and still fits 26.
    const struct {
        size_t room;  // characters, as many as the window's bar holds and fewer
        Command language;
        std::string status;
    } cases[] = {
        {26, Command::kLanguageRussian, "Мод: 3; сцена 0, мод 1"},
        {26, Command::kLanguageEnglish, "Mod: 3; scene 0, mod 1"},
        {16, Command::kLanguageRussian, "Мод: 3; 0 / 1"},
        {16, Command::kLanguageEnglish, "Mod: 3; 0 / 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        window_.statusRoom = c.room;
        editor_.Run(c.language);
        dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
            FillAndRead(dialog);
            dialog.model()->SetSide(0, MergeSide::kOthers);
            return true;
        });
        editor_.Run(Command::kApplyMod);
        ASSERT_EQ(dialogs_.errors, std::vector<std::string>{});
        EXPECT_EQ(window_.status, c.status);
        EXPECT_TRUE(window_.StatusTextFits(window_.status));
        editor_.Run(Command::kUndo);
    }
    // Switching the language measures the text anew.
    window_.statusRoom = 22;
    editor_.Run(Command::kLanguageRussian);
    dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
        FillAndRead(dialog);
        dialog.model()->SetSide(0, MergeSide::kOthers);
        return true;
    });
    editor_.Run(Command::kApplyMod);
    // 22 characters in a room of 22: a text that fills the bar exactly is still shown with its
    // words.
    EXPECT_EQ(window_.status, "Мод: 3; сцена 0, мод 1");
    // One character too few for the English text, also 22 long. No mod is applied after this, so
    // the switch of language alone must bring up the short form.
    window_.statusRoom = 21;
    editor_.Run(Command::kLanguageEnglish);
    EXPECT_EQ(window_.status, "Mod: 3; 0 / 1");
}

TEST_F(ApplyModCommand, TheModsRecordsAreSelectedInTheCategoryShown) {
    // The mod also renamed the definition; the list shows definitions when it is applied.
    SceneDocument mod = opened_;
    // The rename is the only difference from opened_, which holds the records of mine.bin. The
    // file replaces the fixture's mod.bin.
    SetName(mod.definitions[0], "renamed");
    FixRootSize(mod);
    folder_.Write("mod.bin", SceneFileBytes(mod));
    editor_.Run(Command::kDefinitions);
    dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
        // With mine.bin as the original, the open scene has no changes of its own. Nothing can
        // conflict, so no side needs choosing.
        FillAndRead(dialog, "mod.bin", "mine.bin");
        return true;
    });
    editor_.Run(Command::kApplyMod);
    ASSERT_EQ(dialogs_.errors, std::vector<std::string>{});
    EXPECT_EQ(window_.checked, Category::kDefinitions);
    EXPECT_EQ(editor_.RowText(0), "renamed");
    EXPECT_EQ(window_.selected, std::set<size_t>{0});
}

TEST_F(ApplyModCommand, CancelAndNothingToApplyLeaveTheSceneAndTheHistory) {
    // Four ways to end the dialog with nothing applied. All must leave the same state: no error,
    // the same bytes, no history step and no loading panel. The cases share one presenter, so a
    // change left by one would also fail those after it.
    const struct {
        const char* what;
        std::function<bool(ModMergeDialog&)> act;
    } cases[] = {
        {"cancelled after reading",
         [&](ModMergeDialog& dialog) {
             FillAndRead(dialog);
             dialog.model()->SetSide(0, MergeSide::kOthers);
             return false;
         }},
        {"Применить with an empty field", [](ModMergeDialog&) { return true; }},
        {"the mod is the open scene itself",
         [&](ModMergeDialog& dialog) {
             // The mod's only change against base.bin is obj1's tail "mine", which the open scene
             // already has, so accepting the dialog has nothing to apply.
             FillAndRead(dialog, "mine.bin", "base.bin");
             return true;
         }},
        // The original changes after it was read: the applied merge is the one shown.
        {"a field changed after reading drops what was read",
         [&](ModMergeDialog& dialog) {
             FillAndRead(dialog);
             dialog.SetOriginalPath(folder_.path("mod.bin"));
             // Expected to be false, as the new path drops the model. Had the old model survived,
             // this would accept the dialog, and the merge would show up in the checks below.
             return dialog.model() != nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.AnswerModMerge(c.act);
        editor_.Run(Command::kApplyMod);
        EXPECT_EQ(dialogs_.errors, std::vector<std::string>{});
        EXPECT_EQ(Bytes(), opened_bytes_);
        EXPECT_EQ(editor_.document().history().size(), 0u);
        EXPECT_FALSE(editor_.Modified());
        EXPECT_FALSE(window_.Visible(Panel::kLoadPanel));
    }
}

TEST_F(ApplyModCommand, AnUnreadableSourceShowsTheErrorNamingItAndChangesNothing) {
    folder_.Write("broken.bin", "not a scene");
    for (const auto& [mod, original, named] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"mod.bin", "broken.bin", "broken.bin"},
             {"broken.bin", "base.bin", "broken.bin"},
             {"none.bin", "base.bin", "none.bin"}}) {
        SCOPED_TRACE(mod + " " + original);
        // The scripted dialogs collect errors across the cases, and each case expects exactly one.
        dialogs_.errors.clear();
        // Starts as true so that the check below also fails if the callback never ran.
        bool read = true;
        // Copies: clang 14 cannot capture structured bindings in a lambda.
        const std::string modPath = mod;
        const std::string originalPath = original;
        dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
            FillAndRead(dialog, modPath, originalPath);
            read = dialog.model() != nullptr;
            return true;  // a window never accepts then; the command must not apply anyway
        });
        editor_.Run(Command::kApplyMod);
        EXPECT_FALSE(read);
        // Exactly one: reading shows the error, and accepting the dialog afterwards must not show
        // it again.
        ASSERT_EQ(dialogs_.errors.size(), 1u);
        EXPECT_NE(dialogs_.errors[0].find(named), std::string::npos) << dialogs_.errors[0];
        EXPECT_EQ(Bytes(), opened_bytes_);
        EXPECT_EQ(editor_.document().history().size(), 0u);
        EXPECT_FALSE(window_.Visible(Panel::kLoadPanel));
    }
}

TEST_F(ApplyModCommand, TheBrowseButtonsStartInTheFoldersLastUsed) {
    // The first round uses both browse buttons and then cancels the dialog. The folders must be
    // remembered even though nothing was applied.
    dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
        dialogs_.Answer({folder_.path("mod.bin")});
        EXPECT_TRUE(dialog.BrowseMod());
        FillAndRead(dialog);
        return false;
    });
    editor_.Run(Command::kApplyMod);
    dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
        dialogs_.Cancel();
        EXPECT_FALSE(dialog.BrowseMod());
        // A new dialog starts with an empty mod field, and a cancelled browse leaves it empty,
        // although the folder from the first round is remembered.
        EXPECT_EQ(dialog.modPath(), "");
        dialogs_.Cancel();
        dialog.BrowseOriginal();
        return false;
    });
    editor_.Run(Command::kApplyMod);
    ASSERT_GE(dialogs_.calls.size(), 4u);
    // The second round browsed for the mod and then for the original, so these are the last two
    // requests. The size check above keeps the indexing within the list.
    const FileDialogRequest& mod = dialogs_.calls[dialogs_.calls.size() - 2];
    const FileDialogRequest& original = dialogs_.calls.back();
    EXPECT_EQ(mod.name, "modopen");
    EXPECT_EQ(original.name, "modoriginal");
    EXPECT_EQ(mod.folder, FolderOf(folder_.path("mod.bin")));
    EXPECT_EQ(original.folder, FolderOf(folder_.path("base.bin")));
    // For the original, the request offers the file used last as well as its folder.
    EXPECT_EQ(original.fileName, folder_.path("base.bin"));
}

// The fields as a window hands them over: a pair is read once both are filled, a pair that
// failed is not read again (nor its error shown again) until a field changes or a file is
// browsed to, and "Применить" first shows what typed fields hold before it applies.
TEST_F(ApplyModCommand, FieldsAreReadOnceAndApplyShowsBeforeItApplies) {
    folder_.Write("broken.bin", "not a scene");
    dialogs_.AnswerModMerge([&](ModMergeDialog& dialog) {
        // With one field empty there is no pair to read, so there is neither a model nor an error.
        dialog.FieldsEdited(folder_.path("mod.bin"), "");
        EXPECT_EQ(dialog.model(), nullptr);
        dialog.FieldsEdited(folder_.path("mod.bin"), folder_.path("broken.bin"));
        dialog.FieldsEdited(folder_.path("mod.bin"), folder_.path("broken.bin"));
        // One error for two calls: the second brings the same failed pair and is not read again.
        EXPECT_EQ(dialogs_.errors.size(), 1u);
        dialogs_.Answer({folder_.path("broken.bin")});
        EXPECT_TRUE(dialog.BrowseOriginal());
        dialog.FieldsEdited(dialog.modPath(), dialog.originalPath());
        // Browsing to the same broken file counts as a new attempt, so its error is shown a second
        // time even though neither path changed.
        EXPECT_EQ(dialogs_.errors.size(), 2u);
        // Typed and pressed: read and shown, not applied; pressed again: applied.
        EXPECT_FALSE(dialog.ApplyPressed(folder_.path("mod.bin"), folder_.path("base.bin")));
        EXPECT_NE(dialog.model(), nullptr);
        EXPECT_TRUE(dialog.ApplyPressed(folder_.path("mod.bin"), folder_.path("base.bin")));
        // Each conflict's row names the side it is decided for, in the dialog's language.
        EXPECT_EQ(dialog.ConflictRow(0), "[эта сцена] " + dialog.model()->ConflictText(0));
        dialog.model()->SetSide(0, MergeSide::kOthers);
        EXPECT_EQ(dialog.ConflictRow(0), "[мод] " + dialog.model()->ConflictText(0));
        EXPECT_EQ(dialog.ConflictRow(1), "");
        // Cancels the dialog although ApplyPressed has accepted: this test is about the dialog's
        // own answers, not about the merge.
        return false;
    });
    editor_.Run(Command::kApplyMod);
    // Shows that the callback ran; without it the expectations inside would be skipped unnoticed.
    EXPECT_EQ(dialogs_.modMerges, 1);
}

TEST_F(ApplyModCommand, NeedsAnOpenScene) {
    // A presenter of its own, because the fixture's already has a scene open. The command must
    // stop before it asks the dialog, so no answer is queued for it.
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter editor(window, dialogs, Env::Default());
    editor.WindowCreated();
    editor.Run(Command::kApplyMod);
    EXPECT_EQ(dialogs.modMerges, 0);
}

}  // namespace
}  // namespace velmoran::testing
