// The recovery journal's file: its entries read back as written, a torn or damaged tail read
// as far as it is intact and never as another change, the scene it names looked at again, and
// its lock.

#include "editor/journal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/journal_steps.h"
#include "editor/scene_document.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran::testing {
namespace {

SceneIdentity SomeIdentity() {
    SceneIdentity id;
    id.path = "/scenes/scene2.bin";
    id.device = 0x801;
    id.fileId = 123456789;
    id.size = 4096;
    id.modifiedSeconds = 1'700'000'000;
    id.modifiedNanoseconds = 999'999'999;
    id.hash = 0x0123456789ABCDEFull;
    id.historyLimit = uint64_t{256} << 20;
    return id;
}

// One entry of each kind.
std::vector<JournalEntry> EveryKind() {
    return {
        JournalRename{
            Category::kDefinitions, {{0, 1'000'000}, {7, 1}}, "pre\xC4", "", NameCodePage::k1251},
        JournalDelete{Category::kOther, {{3, 2}, {0, 1}}},
        JournalDrawDistance{0x7FC00001},
        JournalImport{{{"/a/b.dnc", std::string("\0chunk\xFF", 7)}, {"c.dnc", ""}}},
        CopiedChunks(Category::kInitScripts, {"one", std::string(300, 'x')}),
        JournalUndo{},
        JournalRedo{},
    };
}

std::string JournalBytes(const SceneIdentity& id, const std::vector<JournalEntry>& entries) {
    std::string bytes(kJournalMagic);
    bytes += FrameIdentity(id);
    for (const JournalEntry& entry : entries)
        bytes += FrameEntry(entry);
    return bytes;
}

TEST(Journal, Crc32cOfTheCheckValue) {
    EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);
    EXPECT_EQ(Crc32c(""), 0u);
    EXPECT_EQ(Crc32c("6789", Crc32c("12345")), 0xE3069283u);
    // iSCSI's examples (RFC 3720, B.4), taken on eight bytes at a time.
    std::string ascending(32, '\0');
    for (size_t i = 0; i < ascending.size(); ++i)
        ascending[i] = static_cast<char>(i);
    EXPECT_EQ(Crc32c(std::string(32, '\0')), 0x8A9136AAu);
    EXPECT_EQ(Crc32c(std::string(32, '\xFF')), 0x62A8AB43u);
    EXPECT_EQ(Crc32c(ascending), 0x46DD794Eu);
    // Continued from any split, whatever falls in the pieces of eight.
    for (size_t split = 0; split <= ascending.size(); ++split) {
        const std::string_view all(ascending);
        EXPECT_EQ(Crc32c(all.substr(split), Crc32c(all.substr(0, split))), 0x46DD794Eu);
    }
}

TEST(Journal, EveryKindReadsBackAsWritten) {
    const JournalContents read = ReadJournal(JournalBytes(SomeIdentity(), EveryKind()));
    EXPECT_EQ(read.identity, SomeIdentity());
    EXPECT_EQ(read.entries, EveryKind());
    EXPECT_EQ(read.unreadable, 0u);
}

TEST(Journal, RowsAsRanges) {
    struct Case {
        std::vector<size_t> rows;
        std::vector<RowRange> ranges;
    };
    const Case cases[] = {
        {{}, {}},
        {{5}, {{5, 1}}},
        {{0, 1, 2, 3}, {{0, 4}}},
        {{0, 1, 3, 4, 9}, {{0, 2}, {3, 2}, {9, 1}}},
        {{4, 3, 2}, {{4, 1}, {3, 1}, {2, 1}}},  // the order given is kept
        {{2, 2}, {{2, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToRanges(c.rows), c.ranges);
        EXPECT_EQ(FromRanges(c.ranges, 100), c.rows);
    }
    // Rows that can name no record are left out before they are made, however many.
    EXPECT_EQ(FromRanges({{2, UINT64_MAX}, {UINT64_MAX, UINT64_MAX}}, 5),
              (std::vector<size_t>{2, 3, 4}));
}

TEST(Journal, AMillionRowsTakeOneRange) {
    std::vector<size_t> rows(1'000'000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    const std::string frame = FrameEntry(
        JournalRename{Category::kObjects, ToRanges(rows), "a_", "_b", NameCodePage::k1251});
    EXPECT_LT(frame.size(), 100u);
}

TEST(Journal, ATornTailLosesOnlyTheTornEntry) {
    const std::vector<JournalEntry> all = EveryKind();
    const std::string whole = JournalBytes(SomeIdentity(), all);
    const size_t head = kJournalMagic.size() + FrameIdentity(SomeIdentity()).size();
    for (size_t cut = head; cut < whole.size(); ++cut) {
        const JournalContents read = ReadJournal(std::string_view(whole).substr(0, cut));
        // Exactly the entries that end before the cut.
        size_t end = head;
        size_t whole_entries = 0;
        while (whole_entries < all.size() && end + FrameEntry(all[whole_entries]).size() <= cut)
            end += FrameEntry(all[whole_entries++]).size();
        ASSERT_EQ(read.entries, std::vector<JournalEntry>(all.begin(), all.begin() + whole_entries))
            << "cut at " << cut;
        EXPECT_EQ(read.unreadable, cut == end ? 0u : 1u) << "cut at " << cut;
        EXPECT_EQ(IntactLength(std::string_view(whole).substr(0, cut)), end);
    }
}

// A flipped bit anywhere in an entry (its length, its CRC, its kind, its arguments) ends the
// journal there: the entries before it are read, never a changed one.
TEST(Journal, AFlippedBitInAnyPartOfAnEntryEndsTheJournalThere) {
    const std::vector<JournalEntry> all = EveryKind();
    const std::string whole = JournalBytes(SomeIdentity(), all);
    size_t start = kJournalMagic.size() + FrameIdentity(SomeIdentity()).size();
    for (size_t e = 0; e < all.size(); ++e) {
        const size_t length = FrameEntry(all[e]).size();
        for (size_t byte = start; byte < start + length; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                std::string damaged = whole;
                damaged[byte] = static_cast<char>(damaged[byte] ^ (1 << bit));
                const JournalContents read = ReadJournal(damaged);
                ASSERT_EQ(read.entries, std::vector<JournalEntry>(all.begin(), all.begin() + e))
                    << "entry " << e << ", byte " << byte - start << ", bit " << bit;
                EXPECT_GE(read.unreadable, 1u);
                // With its length intact, the entries after it are counted as unread too.
                if (byte - start >= 4) {
                    EXPECT_EQ(read.unreadable, all.size() - e);
                }
                EXPECT_EQ(IntactLength(damaged), start);
            }
        }
        start += length;
    }
}

TEST(Journal, NoJournalWithoutItsMagicAndIdentity) {
    const std::string whole = JournalBytes(SomeIdentity(), EveryKind());
    const size_t head = kJournalMagic.size() + FrameIdentity(SomeIdentity()).size();
    for (const std::string& bytes :
         {std::string(), std::string("VMJRNL"), whole.substr(0, head - 1), "X" + whole.substr(1),
          whole.substr(0, 10) + "\x55" + whole.substr(11)}) {
        EXPECT_THROW(ReadJournal(bytes), Error);
        EXPECT_EQ(IntactLength(bytes), 0u);
    }
}

TEST(Journal, TheSceneItNamesIsLookedAtAgain) {
    TempDir folder;
    folder.Write("scene2.bin", "the scene's bytes");
    Env& env = *Env::Default();
    const SceneIdentity id = IdentifyScene(env, folder.path("scene2.bin"), 42);
    EXPECT_EQ(id.size, 17u);
    EXPECT_EQ(id.historyLimit, 42u);
    EXPECT_EQ(LookAtScene(env, id), SceneOnDisk::kSame);

    // Another scene: another file, even with the same bytes.
    folder.Write("other.bin", "the scene's bytes");
    SceneIdentity other = id;
    other.path = folder.path("other.bin");
    EXPECT_EQ(LookAtScene(env, other), SceneOnDisk::kChanged);

    SceneIdentity otherHash = id;
    otherHash.hash ^= 1;
    EXPECT_EQ(LookAtScene(env, otherHash), SceneOnDisk::kChanged);

    folder.Write("scene2.bin", "THE scene's bytes");
    EXPECT_EQ(LookAtScene(env, id), SceneOnDisk::kChanged);
    std::filesystem::remove(folder.path("scene2.bin"));
    EXPECT_EQ(LookAtScene(env, id), SceneOnDisk::kGone);
}

TEST(Journal, AWrittenJournalIsLockedFoundAndRemoved) {
    TempDir folder;
    Env& env = *Env::Default();
    const std::string journals = folder.path("state/velmoran/recovery");
    SceneIdentity id = SomeIdentity();
    auto writer = JournalWriter::Create(env, journals, id);
    writer->Append(JournalDrawDistance{1});
    ASSERT_EQ(FindJournals(journals, id.path), std::vector<std::string>{writer->path()});
    // Locked by its writer: no one else reads it, and a second editor on the scene writes its own.
    EXPECT_EQ(ReadUnlockedJournal(env, writer->path()), std::nullopt);
    auto second = JournalWriter::Create(env, journals, id);
    EXPECT_NE(second->path(), writer->path());
    EXPECT_EQ(JournalWriter::Continue(env, writer->path(), 0), nullptr);
    EXPECT_EQ(FindJournals(journals, id.path).size(), 2u);
    id.path = "/elsewhere/scene2.bin";
    EXPECT_TRUE(FindJournals(journals, id.path).empty());
    EXPECT_EQ(FindJournals(journals, "").size(), 2u);

    const std::string path = writer->path();
    writer.reset();  // a crash: the file stays, its lock goes
    const std::optional<std::string> bytes = ReadUnlockedJournal(env, path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ReadJournal(*bytes).entries, std::vector<JournalEntry>{JournalDrawDistance{1}});

    // Taken over after its intact part: a torn tail goes, the next entry follows.
    std::filesystem::resize_file(path, bytes->size() + 3);
    auto taken = JournalWriter::Continue(env, path, IntactLength(*bytes));
    ASSERT_NE(taken, nullptr);
    taken->Append(JournalUndo{});
    taken.reset();
    EXPECT_EQ(ReadJournal(*ReadUnlockedJournal(env, path)).entries,
              (std::vector<JournalEntry>{JournalDrawDistance{1}, JournalUndo{}}));

    second->Restart(SomeIdentity());
    EXPECT_TRUE(ReadJournal(folder.Read("state/velmoran/recovery/" +
                                        std::filesystem::path(second->path()).filename().string()))
                    .entries.empty());
    second->Remove();
    EXPECT_EQ(FindJournals(journals, "").size(), 1u);
}

#ifndef _WIN32
// The journals' folder: under XDG_STATE_HOME when it is an absolute path, else under HOME's
// .local/state; none without either.
TEST(Journal, TheRecoveryFolderFollowsTheStateAndHomeFolders) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> state = saved("XDG_STATE_HOME");
    const std::optional<std::string> home = saved("HOME");
    const struct {
        const char* state;  // nullptr: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"/st", "/h", "/st/velmoran/recovery"},
        {"st", "/h", "/h/.local/state/velmoran/recovery"},
        {nullptr, "/h", "/h/.local/state/velmoran/recovery"},
        {"", "/h", "/h/.local/state/velmoran/recovery"},
        {nullptr, "h", ""},
        {nullptr, nullptr, ""},
    };
    const auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        set("XDG_STATE_HOME", c.state);
        set("HOME", c.home);
        EXPECT_EQ(RecoveryFolder(), c.folder)
            << (c.state ? c.state : "-") << " " << (c.home ? c.home : "-");
    }
    set("XDG_STATE_HOME", state ? state->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
    EXPECT_THROW(JournalWriter::Create(*Env::Default(), "", SomeIdentity()), Error);
}
#endif

// A whole history cut short anywhere, or with more after it, is no history: it is refused,
// never taken in part.
TEST(Journal, ADamagedWholeHistoryIsRefused) {
    MemoryEnv files;
    files.Put("/scene2.bin", SceneFileBytes(MakeScene(4, 3, 2, 2)));
    files.Put("/a.dnc", ChunkBytes(MakeScene(2, 2, 2, 2, 5), Category::kInitScripts, 1));
    MemorySettings settings;
    Document document(&files, settings);
    document.Open("/scene2.bin", {});
    ASSERT_TRUE(document.Rename(Category::kObjects, {0, 2}, "p_", ""));
    ASSERT_TRUE(document.Delete(Category::kDefinitions, {1}));
    ASSERT_TRUE(document.Import({"/a.dnc"}));
    ASSERT_TRUE(document.SetDrawDistance(12.5f));
    ASSERT_NE(document.Undo(), nullptr);
    const std::string bytes = EncodeHistory(document.history());

    SceneDocument whole = document.records();
    History taken = document.history();
    DecodeHistory(bytes, whole, taken);
    EXPECT_EQ(taken.size(), document.history().size());
    EXPECT_EQ(taken.done(), document.history().done());
    for (size_t n = 0; n < bytes.size(); ++n) {
        SceneDocument scene = document.records();
        History history = document.history();
        EXPECT_THROW(DecodeHistory(bytes.substr(0, n), scene, history), Error) << n;
    }
    SceneDocument scene = document.records();
    History history = document.history();
    EXPECT_THROW(DecodeHistory(bytes + '\0', scene, history), Error);

    // Any byte changed: read, or refused as no history; nothing else.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0xFF);
        SceneDocument again = document.records();
        History read = document.history();
        try {
            DecodeHistory(changed, again, read);
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace velmoran::testing
