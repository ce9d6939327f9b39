// Unsaved work brought back from the recovery journal: editing sessions cut short at random
// points (the document dropped, or the process killed) and recovered, a journal of a scene that
// changed since, a damaged journal, two editors on one scene, and what a save, a close and a
// discard do to the journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/journal.h"
#include "editor/journal_steps.h"
#include "editor/mod_merge_model.h"
#include "editor/presenter.h"
#include "editor/scene_document.h"
#include "editor/scene_import_model.h"
#include "fake_window.h"
#include "platform/error.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "tools/scenegen/scene_generator.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace velmoran::testing {
namespace {

struct NoWaits final : SaveWatcher {
    bool WaitForLock() override { return false; }
    bool MayOverwrite(DiskState) override { return true; }
    void Progress(int) override {}
};

// The record's tail becomes `tail`, its size following.
template <typename Record>
void SetTail(SceneDocument& d, Record& record, const std::string& tail) {
    record.size = static_cast<uint32_t>(record.size - record.tail.size() + tail.size());
    record.tail = d.Keep(tail);
}

// A scene file, exchange files and another scene to import from, a mod of the scene (with its
// original), and the journals' folder.
struct Workspace {
    Workspace() {
        const SceneDocument scene = MakeScene(12, 6, 4, 3);
        folder.Write("scene2.bin", SceneFileBytes(scene));
        folder.Write("base.bin", SceneFileBytes(scene));
        const SceneDocument other = MakeScene(5, 4, 3, 2, 11);
        folder.Write("other.bin", SceneFileBytes(other));
        folder.Write("a.dnc", ChunkBytes(other, Category::kObjects, 1));
        folder.Write("b.dnc", ChunkBytes(other, Category::kInitScripts, 0));
        folder.Write("bad.dnc", "\xFF\xFF not an exchange file");
        // Two objects and a definition changed, one object removed and one added, another
        // draw distance.
        SceneDocument mod = scene;
        SetTail(mod, mod.objects[1], "mod one");
        SetTail(mod, mod.objects[5], "mod five");
        SetTail(mod, mod.definitions[2], "mod two");
        mod.objects.push_back(mod.objects[0]);
        SetName(mod.objects.back(), "added by the mod");
        mod.objects.erase(mod.objects.begin() + 3);
        SetDrawDistance(mod.sceneHeader, 640.0f);
        FixRootSize(mod);
        folder.Write("mod.bin", SceneFileBytes(mod));
    }
    std::unique_ptr<Document> Editor() {
        auto document = std::make_unique<Document>(Env::Default(), settings);
        document->KeepJournalsIn(journals());
        return document;
    }
    std::string scene() const { return folder.path("scene2.bin"); }
    std::string journals() const { return folder.path("state/velmoran/recovery"); }

    TempDir folder;
    MemorySettings settings;
};

void Save(Document& document) {
    NoWaits watcher;
    ASSERT_TRUE(document.Save(watcher));
}

// Applies mod.bin, made from base.bin, with its conflicts decided by `side(n)`; false when
// it changed nothing.
template <typename Side>
bool ApplyTheMod(Document& document, Workspace& space, Side side) {
    const std::unique_ptr<ModMergeModel> mod = document.OpenMod(
        space.folder.path("mod.bin"), space.folder.path("base.bin"), Language::kRussian);
    for (size_t n = 0; n < mod->ConflictCount(); ++n)
        mod->SetSide(n, side(n));
    return document.ApplyMod(*mod, Category::kObjects).has_value();
}

// One random change, undo, redo or save; the same seed makes the same session.
void RandomChange(Document& document, std::mt19937& random, Workspace& space, bool saves) {
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const auto category = static_cast<Category>(pick(4));
    const size_t count = RecordCount(document.records(), category);
    std::vector<size_t> rows;
    for (size_t i = 0, n = 1 + pick(4); i < n && count > 0; ++i)
        rows.push_back(pick(count + 1));  // now and then one beyond the end
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    try {
        switch (pick(saves ? 11 : 10)) {
            case 0:
                document.Rename(category, rows, pick(2) ? "ж_" : "", pick(2) ? "_x" : "");
                break;
            case 1:
                document.Delete(category, rows);
                break;
            case 2:
                document.SetDrawDistance(static_cast<float>(pick(1000)));
                break;
            case 3:
                document.Import({space.folder.path(pick(2) ? "a.dnc" : "b.dnc"),
                                 space.folder.path(pick(4) ? "a.dnc" : "bad.dnc")});
                break;
            case 4: {
                SceneImportModel other(Env::Default(), space.folder.path("other.bin"),
                                       document.codePage());
                other.CategoryClick(category);
                other.Accept({pick(4), pick(4)});
                document.ImportFrom(other);
                break;
            }
            case 5:
            case 6:
                document.Undo();
                break;
            case 7:
            case 8:
                document.Redo();
                break;
            case 9:
                ApplyTheMod(document, space, [&](size_t) {
                    return pick(2) ? MergeSide::kOthers : MergeSide::kMine;
                });
                break;
            case 10: {
                NoWaits watcher;
                document.Save(watcher);
                break;
            }
        }
    } catch (const Error&) {
        // A refused change (a name too long, a file that is no exchange file) changes nothing.
    }
}

std::string UndoAll(Document& document) {
    while (document.Undo() != nullptr) {
    }
    return SceneFileBytes(document.records());
}

TEST(Recovery, SessionsCutShortAtRandomComeBackExactly) {
    int recovered_sessions = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Workspace space;
        std::mt19937 random(seed);
        auto lost = space.Editor();
        lost->Open(space.scene(), {});
        const size_t changes = 1 + random() % 30;
        for (size_t i = 0; i < changes; ++i)
            RandomChange(*lost, random, space, seed % 4 == 0);
        const std::string bytes = SceneFileBytes(lost->records());
        const bool modified = lost->Modified();
        const size_t steps = lost->history().size();
        const size_t done = lost->history().done();
        const std::string onDisk = space.folder.Read("scene2.bin");
        EXPECT_TRUE(lost->JournalHoldsEveryChange());
        lost.reset();  // the crash: nothing is closed or removed

        auto found = space.Editor();
        found->Open(space.scene(), {});
        const std::optional<Recovery> recovery = found->FindRecovery();
        if (!recovery) {
            EXPECT_FALSE(modified);
            continue;
        }
        EXPECT_EQ(recovery->sceneOnDisk, SceneOnDisk::kSame);
        EXPECT_EQ(recovery->scene, std::filesystem::canonical(space.scene()).string());
        const Recovered recovered = found->Recover(*recovery, {});
        ++recovered_sessions;
        EXPECT_EQ(recovered.unreadable, 0u);
        EXPECT_EQ(recovered.changes, recovery->changes);
        EXPECT_EQ(SceneFileBytes(found->records()), bytes);
        EXPECT_EQ(found->Modified(), modified);
        if (seed % 4 != 0) {
            EXPECT_EQ(found->history().size(), steps);
            EXPECT_EQ(found->history().done(), done);
        }
        // Its history undoes back to the scene on disk (the last save), or to the scene as
        // opened once the session undid or redid past a save and the journal took the whole
        // history; and it redoes again.
        const size_t recoveredDone = found->history().done();
        const bool wholeHistory = found->history().size() == steps;
        EXPECT_EQ(UndoAll(*found), wholeHistory ? space.folder.Read("base.bin") : onDisk);
        for (size_t i = 0; i < recoveredDone; ++i)
            found->Redo();
        EXPECT_EQ(SceneFileBytes(found->records()), bytes);

        // It goes on writing the same journal: a second crash loses nothing either, and a
        // save writes exactly the bytes.
        EXPECT_EQ(found->journalPath(), recovery->journal);
        found->SetDrawDistance(12345.0f);
        const std::string later = SceneFileBytes(found->records());
        found.reset();
        auto again = space.Editor();
        again->Open(space.scene(), {});
        const std::optional<Recovery> second = again->FindRecovery();
        ASSERT_TRUE(second);
        again->Recover(*second, {});
        EXPECT_EQ(SceneFileBytes(again->records()), later);
        NoWaits watcher;
        ASSERT_TRUE(again->Save(watcher));
        EXPECT_EQ(space.folder.Read("scene2.bin"), later);
    }
    EXPECT_GE(recovered_sessions, 20);
}

// The states a document's history leads through, each with its `*`: the scene now, after each
// undo down to the first step, after each redo up to the last. The document is left as it was.
std::vector<std::pair<std::string, bool>> HistoryWalk(Document& document) {
    const auto state = [&] {
        return std::make_pair(SceneFileBytes(document.records()), document.Modified());
    };
    std::vector<std::pair<std::string, bool>> states{state()};
    const size_t done = document.history().done();
    while (document.Undo() != nullptr)
        states.push_back(state());
    while (document.Redo() != nullptr)
        states.push_back(state());
    for (size_t n = document.history().size(); n > done; --n)
        document.Undo();
    return states;
}

// Undos and redos of steps made before a save, mods applied among them: every change is in the
// journal, and the recovered document has the bytes and the whole undo history of the same
// session that was never cut short.
TEST(Recovery, UndoAndRedoAroundASaveStayInTheJournal) {
    using Edit = void (*)(Document&, Workspace&);
    const struct {
        const char* name;
        Edit edit;
    } sessions[] = {
        {"undone past the save, then a change",
         [](Document& d, Workspace&) {
             d.Rename(Category::kObjects, {0, 1, 5}, "a_", "");
             d.Delete(Category::kDefinitions, {1, 2});
             Save(d);
             d.Undo();
             d.Undo();
             d.SetDrawDistance(5.0f);
         }},
        {"a step undone before the save redone after it",
         [](Document& d, Workspace& s) {
             d.Import({s.folder.path("a.dnc"), s.folder.path("b.dnc")});
             d.Rename(Category::kOther, {0}, "", "_u");
             d.Undo();
             d.Undo();
             Save(d);
             d.Redo();
             d.Redo();
             d.Delete(Category::kObjects, {2, 3});
         }},
        {"a mod applied, then undone past two saves and redone",
         [](Document& d, Workspace& s) {
             EXPECT_TRUE(ApplyTheMod(d, s, [](size_t) { return MergeSide::kOthers; }));
             d.Rename(Category::kObjects, {0, 12}, "", "_r");
             Save(d);
             d.Delete(Category::kObjects, {1, 4});
             Save(d);
             d.Undo();
             d.Undo();
             d.Undo();
             d.Redo();
         }},
        {"a rename of no record between an undo and its redo",
         [](Document& d, Workspace&) {
             d.Delete(Category::kObjects, {0, 1});
             d.Undo();
             d.Rename(Category::kObjects, {}, "p_", "");
             d.Redo();
         }},
        {"a mod applied after a save, undone with the step before it, redone",
         [](Document& d, Workspace& s) {
             d.SetDrawDistance(2.0f);
             Save(d);
             EXPECT_TRUE(ApplyTheMod(d, s, [](size_t) { return MergeSide::kMine; }));
             d.Undo();
             d.Undo();
             d.Redo();
             d.Redo();
             d.Undo();
         }},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.name);
        Workspace reference;
        Document expected(Env::Default(), reference.settings);
        expected.Open(reference.scene(), {});
        session.edit(expected, reference);

        Workspace space;
        auto lost = space.Editor();
        lost->Open(space.scene(), {});
        session.edit(*lost, space);
        EXPECT_TRUE(lost->JournalHoldsEveryChange());
        lost.reset();

        auto found = space.Editor();
        found->Open(space.scene(), {});
        const std::optional<Recovery> recovery = found->FindRecovery();
        ASSERT_TRUE(recovery);
        EXPECT_EQ(found->Recover(*recovery, {}).unreadable, 0u);
        EXPECT_EQ(SceneFileBytes(found->records()), SceneFileBytes(expected.records()));
        EXPECT_EQ(found->history().size(), expected.history().size());
        EXPECT_EQ(found->history().done(), expected.history().done());
        EXPECT_EQ(found->history().memory(), expected.history().memory());
        EXPECT_EQ(HistoryWalk(*found), HistoryWalk(expected));

        // The walk went into the same journal: a second crash brings the same back again.
        found.reset();
        auto again = space.Editor();
        again->Open(space.scene(), {});
        const std::optional<Recovery> second = again->FindRecovery();
        ASSERT_TRUE(second);
        EXPECT_EQ(again->Recover(*second, {}).unreadable, 0u);
        EXPECT_EQ(HistoryWalk(*again), HistoryWalk(expected));
    }
}

TEST(Recovery, OnlyTheSceneTheJournalWasMadeOnIsReplayed) {
    Workspace space;
    auto lost = space.Editor();
    lost->Open(space.scene(), {});
    ASSERT_TRUE(lost->Rename(Category::kObjects, {0, 1, 2}, "p_", ""));
    const std::string journal = lost->journalPath();
    lost.reset();

    // Changed on disk since: offered, said so, not replayed, kept.
    const std::string original = space.folder.Read("scene2.bin");
    space.folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 1, 1, 1, 5)));
    auto editor = space.Editor();
    editor->Open(space.scene(), {});
    std::optional<Recovery> recovery = editor->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->sceneOnDisk, SceneOnDisk::kChanged);
    EXPECT_THROW(editor->Recover(*recovery, {}), Error);
    EXPECT_FALSE(editor->Modified());
    EXPECT_TRUE(std::filesystem::exists(journal));

    // Gone: the same. (The editor that has it open closes first: on Windows a removed file
    // keeps its name while it is open.)
    editor.reset();
    std::filesystem::remove(space.scene());
    auto empty = space.Editor();
    recovery = empty->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->sceneOnDisk, SceneOnDisk::kGone);
    EXPECT_THROW(empty->Recover(*recovery, {}), Error);

    // Back as it was: an editor started without a scene opens it and replays.
    space.folder.Write("scene2.bin", original);
    recovery = empty->FindRecovery();
    ASSERT_TRUE(recovery);
    // The file was written anew: another file than the journal's, though with its bytes.
    EXPECT_NE(recovery->sceneOnDisk, SceneOnDisk::kGone);
}

// A scene opened while the look at its file for the journal fails gets no journal: its
// changes never go into a journal that names the scene open before it.
TEST(Recovery, AChangeIsNeverJournalledForTheSceneOpenBefore) {
    Workspace space;
    ErrorEnv env(Env::Default());
    Document document(&env, space.settings);
    document.KeepJournalsIn(space.journals());
    document.Open(space.scene(), {});
    // The open reads the scene; the look at it for the journal is the next open.
    env.FailNth(FaultOp::kOpen, 2, kDeviceError);
    document.Open(space.folder.path("other.bin"), {});
    env.Clear();
    ASSERT_EQ(document.path(), space.folder.path("other.bin"));
    ASSERT_TRUE(document.Rename(Category::kObjects, {0}, "p_", ""));
    EXPECT_EQ(FindJournals(space.journals(), space.scene()), std::vector<std::string>{});
    EXPECT_EQ(document.journalPath(), "");
    EXPECT_FALSE(document.JournalHoldsEveryChange());
}

TEST(Recovery, AnEditorStartedWithoutASceneOpensTheJournalsScene) {
    Workspace space;
    auto lost = space.Editor();
    lost->Open(space.scene(), {});
    ASSERT_TRUE(lost->Delete(Category::kDefinitions, {0, 1}));
    ASSERT_TRUE(lost->SetDrawDistance(3.5f));
    ASSERT_NE(lost->Undo(), nullptr);
    const std::string expected = SceneFileBytes(lost->records());
    lost.reset();

    auto editor = space.Editor();
    const std::optional<Recovery> recovery = editor->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->changes, 3u);
    editor->Recover(*recovery, {});
    ASSERT_TRUE(editor->isOpen());
    EXPECT_EQ(SceneFileBytes(editor->records()), expected);
    ASSERT_NE(editor->Redo(), nullptr);
    EXPECT_EQ(editor->DrawDistance(), 3.5f);
}

TEST(Recovery, ADamagedJournalRestoresItsIntactPart) {
    Workspace space;
    auto lost = space.Editor();
    lost->Open(space.scene(), {});
    ASSERT_TRUE(lost->Rename(Category::kObjects, {0}, "a", ""));
    const std::string afterFirst = SceneFileBytes(lost->records());
    const uint64_t firstEnd = std::filesystem::file_size(lost->journalPath());
    ASSERT_TRUE(lost->Rename(Category::kObjects, {1}, "b", ""));
    ASSERT_TRUE(lost->Rename(Category::kObjects, {2}, "c", ""));
    const std::string journal = lost->journalPath();
    lost.reset();

    std::string bytes =
        space.folder.Read(std::filesystem::relative(journal, space.folder.root()).string());
    bytes[firstEnd + 12] ^= 0x10;  // in the second change's body
    space.folder.Write(std::filesystem::relative(journal, space.folder.root()).string(), bytes);

    auto editor = space.Editor();
    editor->Open(space.scene(), {});
    const std::optional<Recovery> recovery = editor->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->changes, 1u);
    EXPECT_EQ(recovery->unreadable, 2u);
    const Recovered recovered = editor->Recover(*recovery, {});
    EXPECT_EQ(recovered.changes, 1u);
    EXPECT_EQ(recovered.unreadable, 2u);
    EXPECT_EQ(SceneFileBytes(editor->records()), afterFirst);
    // The damaged tail is cut off; the next change follows the intact part.
    ASSERT_TRUE(editor->Rename(Category::kObjects, {3}, "d", ""));
    const std::string expected = SceneFileBytes(editor->records());
    editor.reset();
    auto again = space.Editor();
    const std::optional<Recovery> second = again->FindRecovery();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->unreadable, 0u);
    again->Recover(*second, {});
    EXPECT_EQ(SceneFileBytes(again->records()), expected);
}

// ---- whole histories and merges read from a journal, checked against the scene

// The honest steps of a session on the workspace's scene: a rename, a deletion, an import, a
// draw distance and the mod applied, all undone (the scene stands as opened), with the scene
// after each is redone; and the mod applied alone to the scene, with the scene after it.
struct HonestSteps {
    explicit HonestSteps(Workspace& space)
        : live(Env::Default(), space.settings), merged(Env::Default(), space.settings) {
        live.Open(space.scene(), {});
        EXPECT_TRUE(live.Rename(Category::kObjects, {0, 2}, "p_", ""));
        EXPECT_TRUE(live.Delete(Category::kInitScripts, {1}));
        EXPECT_TRUE(live.Import({space.folder.path("a.dnc"), space.folder.path("b.dnc")}));
        EXPECT_TRUE(live.SetDrawDistance(12.5f));
        EXPECT_TRUE(ApplyTheMod(live, space, [](size_t) { return MergeSide::kOthers; }));
        while (live.Undo() != nullptr) {
        }
        while (live.Redo() != nullptr)
            redone.push_back(SceneFileBytes(live.records()));
        doneEntries = live.history().entries();
        while (live.Undo() != nullptr) {
        }
        entries = live.history().entries();

        merged.Open(space.scene(), {});
        EXPECT_TRUE(ApplyTheMod(merged, space, [](size_t) { return MergeSide::kOthers; }));
        merge = std::get<MergeStep>(merged.history().entries().back().step);
        afterMerge = SceneFileBytes(merged.records());
    }

    Document live;                           // holds the bytes the steps look into
    std::deque<History::Entry> entries;      // all undone
    std::deque<History::Entry> doneEntries;  // all done
    std::vector<std::string> redone;         // the scene after the first n + 1 steps
    Document merged;
    MergeStep merge;
    std::string afterMerge;
};

// A journal of the workspace's scene holding `entries`, written where `Recover` reads it.
Recovery WriteJournal(Workspace& space, const std::vector<JournalEntry>& entries) {
    std::string bytes(kJournalMagic);
    bytes += FrameIdentity(IdentifyScene(*Env::Default(), space.scene(), kHistoryMinimumLimit));
    for (const JournalEntry& entry : entries)
        bytes += FrameEntry(entry);
    space.folder.Write("made.journal", bytes);
    Recovery recovery;
    recovery.journal = space.folder.path("made.journal");
    return recovery;
}

std::string Encoded(std::deque<History::Entry> entries, size_t done) {
    History history;
    SceneDocument unused;
    history.Replace(std::move(entries), done, std::nullopt, unused);
    return EncodeHistory(history);
}

// Undoes and redoes every step, checking that the scene saves and opens again at both ends.
void WalkTheHistory(Document& document) {
    for (int pass = 0; pass < 2; ++pass) {
        while ((pass == 0 ? document.Undo() : document.Redo()) != nullptr) {
        }
        const std::string bytes = SceneFileBytes(document.records());
        EXPECT_EQ(SceneFileBytes(ReadSceneFromBytes(bytes)), bytes);
    }
}

template <typename Record>
std::vector<Record>& Records(RecordList& list) {
    return std::get<std::vector<Record>>(list);
}

// One way a step can be made not to fit the scene, applied to the first step of its kind; the
// states of the step in which the journal holds what is damaged.
enum States { kUndone = 1, kDone = 2, kBoth = 3 };
struct Damage {
    const char* what;
    StepKind kind;
    States states;
    std::function<void(Step&)> damage;
};

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"a renamed record past the end", StepKind::kRename, kBoth,
         [](Step& s) { std::get<RenameStep>(s).records.back().index = 100; }},
        {"renamed records out of order", StepKind::kRename, kBoth,
         [](Step& s) {
             auto& records = std::get<RenameStep>(s).records;
             std::swap(records.front(), records.back());
         }},
        {"a kept name its count disagrees with", StepKind::kRename, kBoth,
         [](Step& s) { std::get<RenameStep>(s).records.front().count += 3; }},
        {"a deleted row past the end", StepKind::kDelete, kBoth,
         [](Step& s) { std::get<DeleteStep>(s).removed.indexes = {7}; }},
        {"deleted rows given twice", StepKind::kDelete, kBoth,
         [](Step& s) {
             std::get<DeleteStep>(s).removed.indexes = {0, 0};
         }},
        {"an undone deletion holding records", StepKind::kDelete, kUndone,
         [](Step& s) {
             Records<initscript>(std::get<DeleteStep>(s).removed.records).push_back({});
         }},
        {"removed records of another kind", StepKind::kMerge, kDone,
         [](Step& s) {
             std::get<MergeStep>(s).merge.categories[1].removed.records = RecordList();
         }},
        {"deleted records of another kind", StepKind::kDelete, kDone,
         [](Step& s) {
             RemovedRecords& removed = std::get<DeleteStep>(s).removed;
             removed.indexes.clear();
             removed.records = std::vector<standobj>();
         }},
        {"a title before the merge its count disagrees with", StepKind::kMerge, kDone,
         [](Step& s) { std::get<MergeStep>(s).merge.headerBefore.titleSize += 4; }},
        {"more appended than the import holds", StepKind::kImport, kUndone,
         [](Step& s) { ++std::get<ImportStep>(s).appended[0]; }},
        {"an imported record whose name count disagrees", StepKind::kImport, kUndone,
         [](Step& s) { std::get<ImportStep>(s).undone.objects.front().nameSize += 2; }},
        {"an imported record counting 2147483647 name bytes", StepKind::kImport, kUndone,
         [](Step& s) { std::get<ImportStep>(s).undone.objects.front().nameSize = INT32_MAX; }},
        {"an imported object held as a definition", StepKind::kImport, kUndone,
         [](Step& s) {
             ImportStep& step = std::get<ImportStep>(s);
             definition wrong;
             wrong.tag = step.undone.objects.front().tag;
             step.undone.definitions.push_back(wrong);
             ++step.appended[1];
         }},
        {"a replaced record past the end", StepKind::kMerge, kBoth,
         [](Step& s) {
             MergedCategory& objects = std::get<MergeStep>(s).merge.categories[0];
             objects.replaced.push_back(999);
             Records<standobj>(objects.after).push_back(Records<standobj>(objects.after)[0]);
         }},
        {"a record replaced twice", StepKind::kMerge, kBoth,
         [](Step& s) {
             MergedCategory& objects = std::get<MergeStep>(s).merge.categories[0];
             objects.replaced.push_back(objects.replaced.front());
             Records<standobj>(objects.after).push_back(Records<standobj>(objects.after)[0]);
         }},
        {"fewer records from the mod than replaced ones", StepKind::kMerge, kUndone,
         [](Step& s) {
             Records<standobj>(std::get<MergeStep>(s).merge.categories[0].after).pop_back();
         }},
        {"a removed record past the end", StepKind::kMerge, kBoth,
         [](Step& s) {
             std::get<MergeStep>(s).merge.categories[0].removed.indexes.push_back(999);
         }},
        {"a removal in another category", StepKind::kMerge, kBoth,
         [](Step& s) {
             std::get<MergeStep>(s).merge.categories[0].removed.category = Category::kDefinitions;
         }},
        {"an appended record whose name count disagrees", StepKind::kMerge, kUndone,
         [](Step& s) {
             Records<standobj>(std::get<MergeStep>(s).merge.categories[0].appended)
                 .front()
                 .nameSize -= 1;
         }},
        {"a row from the mod past the result", StepKind::kMerge, kBoth,
         [](Step& s) { std::get<MergeStep>(s).merge.fromOther[0].push_back(999); }},
        {"a title its count disagrees with", StepKind::kMerge, kUndone,
         [](Step& s) { std::get<MergeStep>(s).merge.headerAfter.titleSize += 4; }},
    };
    return damages;
}

TEST(Recovery, AnHonestWholeHistoryAndMergeReplayExactly) {
    Workspace space;
    const HonestSteps honest(space);
    const std::string scene = space.folder.Read("scene2.bin");

    // The whole history, all undone, then every step redone by the journal.
    std::vector<JournalEntry> entries = {JournalHistory{Encoded(honest.entries, 0)}};
    for (size_t n = 0; n < honest.entries.size(); ++n)
        entries.push_back(JournalRedo{});
    Document document(Env::Default(), space.settings);
    const Recovered recovered = document.Recover(WriteJournal(space, entries), {});
    EXPECT_EQ(recovered.changes, honest.entries.size());
    EXPECT_EQ(recovered.unreadable, 0u);
    EXPECT_EQ(SceneFileBytes(document.records()), honest.redone.back());
    for (size_t n = honest.redone.size(); n-- > 1;) {
        ASSERT_NE(document.Undo(), nullptr);
        EXPECT_EQ(SceneFileBytes(document.records()), honest.redone[n - 1]) << n;
    }
    ASSERT_NE(document.Undo(), nullptr);
    EXPECT_EQ(SceneFileBytes(document.records()), scene);

    // The merge, as the journal gives it when the mod is applied.
    Document merged(Env::Default(), space.settings);
    const Recovered one =
        merged.Recover(WriteJournal(space, {JournalMerge{EncodeMergeStep(honest.merge)}}), {});
    EXPECT_EQ(one.changes, 1u);
    EXPECT_EQ(SceneFileBytes(merged.records()), honest.afterMerge);
    ASSERT_NE(merged.Undo(), nullptr);
    EXPECT_EQ(SceneFileBytes(merged.records()), scene);
}

// A whole history or a merge with a step that does not fit the scene is damaged: the journal
// restores the part before it, counts the changes from it on as not read, and every undo and
// redo after that keeps inside the scene.
TEST(Recovery, AStepThatDoesNotFitTheSceneEndsTheJournalThere) {
    Workspace space;
    const HonestSteps honest(space);
    const std::string scene = space.folder.Read("scene2.bin");
    // The intact part: a definition renamed, which no step of the history touches.
    const JournalRename first{Category::kDefinitions, {{0, 1}}, "z_", "", NameCodePage::k1251};
    Document reference(Env::Default(), space.settings);
    reference.Open(space.scene(), {});
    ASSERT_TRUE(reference.Rename(Category::kDefinitions, {0}, "z_", ""));
    const std::string afterFirst = SceneFileBytes(reference.records());

    // The intact part of a journal whose damaged history comes with every step done: the
    // honest one, all undone, then every step redone.
    std::vector<JournalEntry> redoneAll = {first, JournalHistory{Encoded(honest.entries, 0)}};
    for (size_t n = 0; n < honest.entries.size(); ++n)
        redoneAll.push_back(JournalRedo{});
    Document allDone(Env::Default(), space.settings);
    allDone.Recover(WriteJournal(space, redoneAll), {});
    const std::string afterAll = SceneFileBytes(allDone.records());

    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        const auto damaged = [&](std::deque<History::Entry> entries) {
            const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return Kind(e.step) == damage.kind;
            });
            EXPECT_NE(at, entries.end());
            if (at != entries.end())
                damage.damage(at->step);
            return entries;
        };

        // In a whole history whose steps are all undone: the journal holds what they bring.
        if (damage.states & kUndone) {
            Document document(Env::Default(), space.settings);
            const Recovered recovered = document.Recover(
                WriteJournal(space, {first, JournalHistory{Encoded(damaged(honest.entries), 0)},
                                     JournalRedo{}, JournalRedo{}}),
                {});
            EXPECT_EQ(recovered.changes, 1u);
            EXPECT_EQ(recovered.unreadable, 2u);
            EXPECT_EQ(SceneFileBytes(document.records()), afterFirst);
            EXPECT_EQ(document.history().size(), 1u);
            WalkTheHistory(document);
        }
        // In a whole history whose steps are all done: the journal holds what they took away.
        if (damage.states & kDone) {
            std::vector<JournalEntry> journal = redoneAll;
            journal.push_back(
                JournalHistory{Encoded(damaged(honest.doneEntries), honest.entries.size())});
            journal.push_back(JournalUndo{});
            journal.push_back(JournalUndo{});
            Document document(Env::Default(), space.settings);
            const Recovered recovered = document.Recover(WriteJournal(space, journal), {});
            EXPECT_EQ(recovered.changes, 1 + honest.entries.size());
            EXPECT_EQ(recovered.unreadable, 2u);
            EXPECT_EQ(SceneFileBytes(document.records()), afterAll);
            WalkTheHistory(document);
        }
        // In a merge as the journal gives it when the mod is applied: what the mod brings.
        if (damage.kind == StepKind::kMerge && (damage.states & kUndone)) {
            Step step = honest.merge;
            damage.damage(step);
            Document document(Env::Default(), space.settings);
            const Recovered recovered = document.Recover(
                WriteJournal(space,
                             {first, JournalMerge{EncodeMergeStep(std::get<MergeStep>(step))},
                              JournalUndo{}}),
                {});
            EXPECT_EQ(recovered.changes, 1u);
            EXPECT_EQ(recovered.unreadable, 2u);
            EXPECT_EQ(SceneFileBytes(document.records()), afterFirst);
            WalkTheHistory(document);
        }
    }
    EXPECT_EQ(space.folder.Read("scene2.bin"), scene);
}

// Any byte of an honest whole history or merge changed: refused, or read as steps that undo
// and redo inside the scene and leave it saving as a scene that opens to itself.
TEST(Recovery, AnyByteOfAHistoryOrMergeChangedIsRefusedOrFits) {
    Workspace space;
    const HonestSteps honest(space);
    const auto opensToItself = [](const SceneDocument& scene) {
        const std::string bytes = SceneFileBytes(scene);
        return SceneFileBytes(ReadSceneFromBytes(bytes)) == bytes;
    };
    struct Written {
        std::string bytes;
        std::string scene;  // as the bytes expect it
        bool merge;
    };
    const std::vector<Written> written = {
        {Encoded(honest.entries, 0), space.folder.Read("scene2.bin"), false},
        {Encoded(honest.doneEntries, honest.doneEntries.size()), honest.redone.back(), false},
        {EncodeMergeStep(honest.merge), space.folder.Read("scene2.bin"), true},
    };
    for (const Written& w : written) {
        size_t taken = 0;
        size_t refused = 0;
        for (size_t at = 0; at < w.bytes.size(); ++at) {
            for (const char mask : {'\x01', '\x80', '\xFF'}) {
                std::string changed = w.bytes;
                changed[at] = static_cast<char>(changed[at] ^ mask);
                SceneDocument scene = ReadSceneFromBytes(w.scene);
                const SceneDocument before = scene;
                History history;
                try {
                    if (w.merge)
                        history.Add(RedoEncodedMerge(changed, scene), scene);
                    else
                        DecodeHistory(changed, scene, history);
                } catch (const Error&) {
                    EXPECT_EQ(scene, before) << at;
                    ++refused;
                    continue;
                }
                ++taken;
                while (history.CanUndo())
                    history.Undo(scene);
                EXPECT_TRUE(opensToItself(scene)) << at;
                while (history.CanRedo())
                    history.Redo(scene);
                EXPECT_TRUE(opensToItself(scene)) << at;
            }
        }
        // Both happen: the bytes of the records' contents change what they hold, those of the
        // indexes and counts do not fit.
        EXPECT_GT(taken, 0u);
        EXPECT_GT(refused, 0u);
    }
}

TEST(Recovery, TwoEditorsOnOneSceneKeepAJournalEach) {
    Workspace space;
    auto first = space.Editor();
    first->Open(space.scene(), {});
    ASSERT_TRUE(first->SetDrawDistance(1.0f));
    auto second = space.Editor();
    second->Open(space.scene(), {});
    // The first one's journal is locked while it runs: never offered to another editor.
    EXPECT_FALSE(second->FindRecovery());
    ASSERT_TRUE(second->SetDrawDistance(2.0f));
    EXPECT_NE(first->journalPath(), second->journalPath());
    first.reset();

    auto third = space.Editor();
    third->Open(space.scene(), {});
    std::optional<Recovery> recovery = third->FindRecovery();
    ASSERT_TRUE(recovery);
    third->Recover(*recovery, {});
    EXPECT_EQ(third->DrawDistance(), 1.0f);
    second.reset();
    auto fourth = space.Editor();
    fourth->Open(space.scene(), {});
    recovery = fourth->FindRecovery();
    ASSERT_TRUE(recovery);
    fourth->Recover(*recovery, {});
    EXPECT_EQ(fourth->DrawDistance(), 2.0f);
}

TEST(Recovery, SaveCloseAndDiscard) {
    Workspace space;
    auto editor = space.Editor();
    editor->Open(space.scene(), {});
    EXPECT_TRUE(editor->journalPath().empty());  // no change, no journal
    ASSERT_TRUE(editor->SetDrawDistance(9.0f));
    const std::string journal = editor->journalPath();
    ASSERT_TRUE(std::filesystem::exists(journal));
    NoWaits watcher;
    ASSERT_TRUE(editor->Save(watcher));
    // Saved: nothing to offer, and the next change is replayed onto the saved scene.
    ASSERT_TRUE(editor->Rename(Category::kOther, {0}, "", "_1"));
    const std::string expected = SceneFileBytes(editor->records());
    editor.reset();
    editor = space.Editor();
    editor->Open(space.scene(), {});
    std::optional<Recovery> recovery = editor->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->changes, 1u);

    // "Отказаться" keeps it once more as NAME.discarded, and it is offered no more.
    editor->DiscardRecovery(*recovery);
    EXPECT_FALSE(editor->FindRecovery());
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(std::filesystem::exists(journal + ".discarded"));
    EXPECT_NE(SceneFileBytes(editor->records()), expected);

    // A close without keeping the changes removes the journal.
    ASSERT_TRUE(editor->SetDrawDistance(4.0f));
    const std::string next = editor->journalPath();
    ASSERT_TRUE(std::filesystem::exists(next));
    editor->CloseJournal();
    EXPECT_FALSE(std::filesystem::exists(next));
    editor.reset();
    EXPECT_FALSE(space.Editor()->FindRecovery());
}

// An editor that ends after a save leaves its journal with the scene's identity alone: the
// next editor that starts or opens a scene removes it, but not one whose editor still runs,
// nor one that holds a change.
TEST(Recovery, AJournalLeftEmptyByASaveGoesAtTheNextStartOrOpen) {
    Workspace space;
    auto saved_then_lost = [&] {
        auto lost = space.Editor();
        lost->Open(space.scene(), {});
        EXPECT_TRUE(lost->SetDrawDistance(7.0f));
        Save(*lost);
        const std::string journal = lost->journalPath();
        lost.reset();  // as a crash leaves it
        EXPECT_TRUE(std::filesystem::exists(journal));
        return journal;
    };

    // At an open of its scene.
    std::string empty = saved_then_lost();
    auto running = space.Editor();  // saved too, and still running: its journal is locked
    running->Open(space.scene(), {});
    ASSERT_TRUE(running->SetDrawDistance(8.0f));
    Save(*running);
    const std::string locked = running->journalPath();
    auto changed = space.Editor();  // lost with a change unsaved: offered, kept
    changed->Open(space.scene(), {});
    ASSERT_TRUE(changed->SetDrawDistance(9.0f));
    const std::string unsaved = changed->journalPath();
    changed.reset();

    auto editor = space.Editor();
    editor->Open(space.scene(), {});
    const std::optional<Recovery> recovery = editor->FindRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->journal, unsaved);
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_TRUE(std::filesystem::exists(locked));
    EXPECT_TRUE(std::filesystem::exists(unsaved));
    // The running editor goes on journalling into its own.
    ASSERT_TRUE(running->SetDrawDistance(10.0f));
    EXPECT_EQ(running->journalPath(), locked);
    running.reset();
    editor.reset();

    // At a start without a scene; the journal with a change is still offered.
    empty = saved_then_lost();
    auto started = space.Editor();
    const std::optional<Recovery> offered = started->FindRecovery();
    ASSERT_TRUE(offered);
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_TRUE(std::filesystem::exists(offered->journal));
}

#ifndef _WIN32
// A real kill: a child process edits and says after each change how many it made; it is
// killed at once, and what it had reported is all there on recovery, replayed exactly.
TEST(Recovery, AKilledEditorLosesNoChangeItHadMade) {
    for (uint32_t seed = 100; seed < 104; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Workspace space;
        int pipes[2];
        ASSERT_EQ(::pipe(pipes), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipes[0]);
            auto document = space.Editor();
            document->Open(space.scene(), {});
            std::mt19937 random(seed);
            for (unsigned char step = 1;; step = static_cast<unsigned char>(step % 100 + 1)) {
                RandomChange(*document, random, space, false);
                if (::write(pipes[1], &step, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(pipes[1]);
        const int madeBeforeKill = 5 + static_cast<int>(seed % 7);
        unsigned char made = 0;
        while (made < madeBeforeKill && ::read(pipes[0], &made, 1) == 1) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipes[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto editor = space.Editor();
        editor->Open(space.scene(), {});
        const std::optional<Recovery> recovery = editor->FindRecovery();
        ASSERT_TRUE(recovery);
        const Recovered recovered = editor->Recover(*recovery, {});
        EXPECT_EQ(recovered.unreadable, 0u);
        // The same session made again in this process: the recovered document is as it was
        // after one of its changes, no earlier than the last one the child reported.
        auto same = space.Editor();
        same->KeepJournalsIn("");
        same->Open(space.scene(), {});
        std::mt19937 random(seed);
        bool matched = false;
        for (int i = 1; i < 2000 && !matched; ++i) {
            RandomChange(*same, random, space, false);
            matched = i >= madeBeforeKill &&
                      SceneFileBytes(same->records()) == SceneFileBytes(editor->records()) &&
                      same->history().size() == editor->history().size() &&
                      same->history().done() == editor->history().done();
        }
        EXPECT_TRUE(matched);
    }
}
#endif

// ---- the presenter's question and status

// An editor window over a fake window, keeping its journals in the workspace's folder.
struct EditorWindow {
    explicit EditorWindow(Workspace& space)
        : presenter(window, dialogs, Env::Default(), &space.settings) {
        presenter.KeepJournalsIn(space.journals());
        presenter.WindowCreated();
    }
    void Open(const std::string& path) {
        dialogs.Answer({path});
        presenter.Run(Command::kOpenScene);
    }
    void TypeDrawDistance(const std::string& text) {
        presenter.Run(Command::kDrawDistance);
        window.Text(Field::kEdit1) = text;
        presenter.Run(Command::kDrawDistanceApply);
    }
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter presenter;
};

const UnsavedButtons kRecoveryButtons{"Восстановить", "Отказаться", "Позже"};

TEST(RecoveryWindow, TheQuestionRestoresLaterAsksAgainAndDiscardKeepsACopy) {
    Workspace space;
    auto lost = std::make_unique<EditorWindow>(space);
    lost->Open(space.scene());
    lost->TypeDrawDistance("250");
    lost->TypeDrawDistance("300");
    const std::string journal = lost->presenter.document().journalPath();
    ASSERT_FALSE(journal.empty());
    lost.reset();

    // Esc: nothing changes, and the next open asks again.
    EditorWindow later(space);
    later.presenter.OfferRecoveryAtStart();
    ASSERT_EQ(later.dialogs.questions.size(), 1u);
    EXPECT_NE(later.dialogs.questions[0].find("«scene2.bin»"), std::string::npos);
    EXPECT_NE(later.dialogs.questions[0].find("изменений: 2"), std::string::npos);
    EXPECT_EQ(later.dialogs.buttons.at(0),
              (std::vector<std::string>{kRecoveryButtons.save, kRecoveryButtons.discard,
                                        kRecoveryButtons.cancel}));
    EXPECT_FALSE(later.presenter.document().isOpen());
    later.Open(space.scene());
    EXPECT_EQ(later.dialogs.questions.size(), 2u);
    EXPECT_FALSE(later.presenter.Modified());

    {
        // Enter: the document, its history and the "*" come back; the status says how many.
        EditorWindow restoring(space);
        restoring.dialogs.AnswerUnsaved(UnsavedChoice::kSave);
        restoring.presenter.OfferRecoveryAtStart();
        EXPECT_TRUE(restoring.dialogs.errors.empty());
        ASSERT_TRUE(restoring.presenter.document().isOpen());
        EXPECT_EQ(restoring.window.title.substr(0, 11), "*scene2.bin");
        EXPECT_EQ(restoring.window.status, "Восстановлено изменений: 2");
        EXPECT_EQ(restoring.presenter.document().DrawDistance(), 300.0f);
        EXPECT_EQ(restoring.presenter.UndoCaption(), "Отменить: дальность прорисовки");

        // A close at the end of the session asks nothing and keeps the journal for the next start.
        EXPECT_TRUE(restoring.presenter.SessionEnding());
        const size_t asked = restoring.dialogs.questions.size();
        EXPECT_TRUE(restoring.presenter.CloseRequested());
        EXPECT_EQ(restoring.dialogs.questions.size(), asked);
        EXPECT_TRUE(std::filesystem::exists(journal));
        restoring.presenter.SessionContinues();
    }  // ended: its lock goes, the journal stays

    // "Отказаться": kept once as NAME.discarded, then offered no more.
    {
        EditorWindow refusing(space);
        refusing.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
        refusing.Open(space.scene());
    }
    EXPECT_TRUE(std::filesystem::exists(journal + ".discarded"));
    EditorWindow after(space);
    after.presenter.OfferRecoveryAtStart();
    EXPECT_TRUE(after.dialogs.questions.empty());
}

TEST(RecoveryWindow, ACloseThatDropsTheChangesRemovesTheJournal) {
    const struct {
        const char* what;
        bool save;         // saved after the first change: the journal holds its identity alone
        bool changeAgain;  // and changed again
    } cases[] = {
        {"changed, don't save", false, false},
        {"saved, closed", true, false},
        {"saved, changed again, don't save", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace space;
        EditorWindow window(space);
        window.Open(space.scene());
        window.TypeDrawDistance("250");
        const std::string journal = window.presenter.document().journalPath();
        ASSERT_TRUE(std::filesystem::exists(journal));
        if (c.save)
            window.presenter.Run(Command::kSave);
        if (c.changeAgain)
            window.TypeDrawDistance("260");
        EXPECT_EQ(window.presenter.Modified(), !c.save || c.changeAgain);
        window.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
        EXPECT_TRUE(window.presenter.CloseRequested());
        EXPECT_FALSE(std::filesystem::exists(journal));
        EXPECT_TRUE(std::filesystem::is_empty(space.journals()));
    }
}

TEST(RecoveryWindow, AChangedSceneIsNotReplayedAndTheBoxNamesTheJournal) {
    Workspace space;
    auto lost = std::make_unique<EditorWindow>(space);
    lost->Open(space.scene());
    lost->TypeDrawDistance("250");
    const std::string journal = lost->presenter.document().journalPath();
    lost.reset();
    space.folder.Write("scene2.bin", SceneFileBytes(MakeScene(2, 1, 1, 1, 3)));

    EditorWindow window(space);
    window.Open(space.scene());
    EXPECT_TRUE(window.dialogs.questions.empty());
    ASSERT_EQ(window.dialogs.errors.size(), 1u);
    EXPECT_NE(window.dialogs.errors[0].find("изменён на диске"), std::string::npos);
    EXPECT_NE(window.dialogs.errorDetails[0].find(".journal"), std::string::npos);
    EXPECT_FALSE(window.presenter.Modified());
    EXPECT_TRUE(std::filesystem::exists(journal));
}

TEST(RecoveryWindow, ADamagedJournalSaysHowManyChangesCouldNotBeRead) {
    Workspace space;
    auto lost = std::make_unique<EditorWindow>(space);
    lost->Open(space.scene());
    lost->TypeDrawDistance("250");
    lost->TypeDrawDistance("300");
    const std::string journal = lost->presenter.document().journalPath();
    lost.reset();
    std::filesystem::resize_file(journal, std::filesystem::file_size(journal) - 1);

    EditorWindow window(space);
    window.dialogs.AnswerUnsaved(UnsavedChoice::kSave);
    window.Open(space.scene());
    EXPECT_EQ(window.window.status, "Восстановлено изменений: 1, не удалось прочитать: 1");
    EXPECT_EQ(window.presenter.document().DrawDistance(), 250.0f);
}

#ifdef VELMORAN_CLI
// The tool replays a journal the editor could not offer into another file, never over the
// scene, and refuses a scene that is not the one the journal was made on.
TEST(RecoveryTool, RecoverWritesTheRecoveredSceneIntoOutput) {
    Workspace space;
    auto lost = space.Editor();
    lost->Open(space.scene(), {});
    ASSERT_TRUE(lost->Rename(Category::kObjects, {0, 1, 2, 3}, "t_", ""));
    ASSERT_TRUE(lost->Delete(Category::kOther, {1}));
    const std::string expected = SceneFileBytes(lost->records());
    const std::string journal = lost->journalPath();
    lost.reset();
    const std::string original = space.folder.Read("scene2.bin");

    const auto run = [&](const std::string& output) {
        const std::string command =
            std::string(VELMORAN_CLI) + " recover '" + journal + "' --output '" + output + "' >'" +
            space.folder.path("out.txt") + "' 2>'" + space.folder.path("err.txt") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(space.folder.path("recovered.bin")), 0) << space.folder.Read("err.txt");
    EXPECT_EQ(space.folder.Read("recovered.bin"), expected);
    EXPECT_NE(space.folder.Read("out.txt").find("recovered 2 changes"), std::string::npos);
    EXPECT_EQ(run(space.scene()), 2);  // never over the scene itself
    EXPECT_EQ(space.folder.Read("scene2.bin"), original);

    space.folder.Write("scene2.bin", SceneFileBytes(MakeScene(2, 1, 1, 1, 3)));
    EXPECT_EQ(run(space.folder.path("again.bin")), 1);
    EXPECT_NE(space.folder.Read("err.txt").find("is not the one the recovery journal was made on"),
              std::string::npos)
        << space.folder.Read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(space.folder.path("again.bin")));
    EXPECT_TRUE(std::filesystem::exists(journal));  // kept
}
#endif

}  // namespace
}  // namespace velmoran::testing
