// The recovery journal's reader on arbitrary bytes, on a known journal damaged as the input
// says (bits flipped, bytes overwritten, the tail cut), and the input as the bodies of a
// journal's entries on a known scene, each framed with its length and CRC (u16 length, then
// that many bytes, in turn), replayed onto the scene as after a crash.
//
// Nothing crashes. Whatever is read is exactly what the bytes hold: the magic, the identity
// and the entries read, framed again, are the first bytes of the input, and IntactLength is
// their length. A damaged known journal gives back a prefix of its entries, never an entry
// that was not written. A replay replays or counts as unreadable every change read, and its
// scene saves and opens again to the same records.
//
// Bodies of a whole history or a merge are replayed too: those carry the history's steps with
// their records, and each step read is checked against the scene before it is undone or redone.
// A made-up one, with its CRCs right, is refused with what follows it, and the undo and redo of
// everything that stays keep inside the collections: after the replay the history is walked
// down to its start and up to its end, and the scene saves and opens again at each end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/journal.h"
#include "editor/scene_document.h"
#include "fuzz/fuzz_check.h"
#include "platform/byte_order.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene_reader.h"
#include "support/scene_fixtures.h"

namespace {

using namespace velmoran;

// Read, framed again, is where the bytes start.
void CheckRead(std::string_view bytes, std::vector<JournalEntry>* entries) {
    JournalContents contents;
    try {
        contents = ReadJournal(bytes);
    } catch (const Error&) {
        FUZZ_CHECK(IntactLength(bytes) == 0, "no journal, yet an intact part");
        return;
    }
    std::string framed(kJournalMagic);
    framed += FrameIdentity(contents.identity);
    for (const JournalEntry& entry : contents.entries)
        framed += FrameEntry(entry);
    FUZZ_CHECK(bytes.substr(0, framed.size()) == framed, "read what the bytes do not hold");
    FUZZ_CHECK(IntactLength(bytes) == framed.size(), "the intact part is not what was read");
    FUZZ_CHECK((contents.unreadable == 0) == (framed.size() == bytes.size()),
               "unread bytes not counted, or counted without any");
    if (entries)
        *entries = std::move(contents.entries);
}

const std::vector<JournalEntry>& Known() {
    static const std::vector<JournalEntry> entries = {
        JournalRename{
            Category::kObjects, {{0, 1000}, {2000, 1}}, "pre_", "_post", NameCodePage::k1251},
        JournalDelete{Category::kDefinitions, {{4, 2}}},
        JournalUndo{},
        JournalDrawDistance{0x43FA0000},
        JournalImport{{{"a.dnc", std::string("\x01\x00\x10\x00\x00\x00name", 10)}}},
        JournalRedo{},
        CopiedChunks(Category::kOther, {"chunk one", "chunk two"}),
        JournalMerge{"a merge's step"},
        JournalHistory{std::string("a whole history\0", 16)},
    };
    return entries;
}

std::string KnownBytes() {
    SceneIdentity id;
    id.path = "/scene2.bin";
    id.size = 100;
    id.hash = 42;
    std::string bytes(kJournalMagic);
    bytes += FrameIdentity(id);
    for (const JournalEntry& entry : Known())
        bytes += FrameEntry(entry);
    return bytes;
}

const char kScene[] = "/scene2.bin";
const char kJournal[] = "/scene2.journal";

// The scene the framed entries are replayed onto (make_seeds.cpp writes seeds for it).
const std::string& SceneBytes() {
    static const std::string bytes =
        velmoran::testing::SceneFileBytes(velmoran::testing::MakeScene(4, 3, 2, 2));
    return bytes;
}

// A body framed as the journal frames its entries: its length, the masked CRC-32C of the
// length's bytes and the body, the body.
std::string Frame(std::string_view body) {
    uint8_t header[8];
    StoreU32(header, static_cast<uint32_t>(body.size()));
    const std::string_view length(reinterpret_cast<const char*>(header), 4);
    const uint32_t crc = Crc32c(body, Crc32c(length));
    StoreU32(header + 4, ((crc >> 15) | (crc << 17)) + 0xA282EAD8u);
    return std::string(reinterpret_cast<const char*>(header), 8) + std::string(body);
}

// The document saves a copy that opens again to itself.
void CheckSaves(MemoryEnv& env, Document& document) {
    document.SaveCopy("/copy.bin");
    const std::string copy = env.Get("/copy.bin");
    const SceneDocument reopened = ReadSceneFromBytes(copy);
    FUZZ_CHECK(velmoran::testing::SceneFileBytes(reopened) == copy,
               "the replayed scene does not open to itself");
}

// The rows a step just undone or redone shows lie inside its category.
void CheckTouched(const Step& step, const Document& document, bool undone) {
    const SceneDocument& records = document.records();
    const Touched touched = TouchedRows(step, records, undone);
    if (!touched.category)
        return;
    const size_t count = RecordCount(records, *touched.category);
    for (const size_t row : touched.rows)
        FUZZ_CHECK(row < count, "a step touches a row past its category");
    FUZZ_CHECK(!touched.shownRow || *touched.shownRow < count,
               "a step shows a row past its category");
}

void Replay(const uint8_t* data, size_t size) {
    MemoryEnv env;
    env.Put(kScene, SceneBytes());
    std::string journal(kJournalMagic);
    journal += FrameIdentity(IdentifyScene(env, kScene, 1 << 16));
    for (size_t at = 0; at < size;) {
        const size_t length = at + 1 < size ? (size_t{data[at + 1]} << 8 | data[at]) : 0;
        at += 2;
        const size_t n = std::min(length, size - std::min(at, size));
        const std::string_view body(reinterpret_cast<const char*>(data + at), n);
        at += n;
        journal += Frame(body);
    }
    CheckRead(journal, nullptr);
    const JournalContents contents = ReadJournal(journal);
    env.Put(kJournal, journal);

    MemorySettings settings;
    Document document(&env, settings);
    Recovery recovery;
    recovery.journal = kJournal;
    Recovered recovered;
    try {
        recovered = document.Recover(recovery, {});
    } catch (const Error& e) {
        FUZZ_CHECK(false,
                   std::string("the journal of the scene as it is does not replay: ") + e.what());
    }
    FUZZ_CHECK(recovered.changes + recovered.unreadable ==
                   CountChanges(contents.entries) + contents.unreadable,
               "changes neither replayed nor counted as unreadable");
    FUZZ_CHECK(env.Get(kScene) == SceneBytes(), "a replay wrote into the scene");
    CheckSaves(env, document);
    // Every step kept undoes and redoes inside the collections, and leaves a scene that saves.
    for (int pass = 0; pass < 2; ++pass) {
        const bool undo = pass == 0;
        while (const Step* step = undo ? document.Undo() : document.Redo())
            CheckTouched(*step, document, undo);
        CheckSaves(env, document);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckRead(input, nullptr);

    // The input as damage to the known journal: pairs of (position, xor mask), then a cut.
    std::string damaged = KnownBytes();
    size_t at = 0;
    for (; at + 3 <= size; at += 3) {
        const size_t position = (size_t{data[at]} << 8 | data[at + 1]) % damaged.size();
        damaged[position] = static_cast<char>(damaged[position] ^ data[at + 2]);
    }
    if (at < size)
        damaged.resize(damaged.size() - data[at] % damaged.size());
    std::vector<JournalEntry> read;
    CheckRead(damaged, &read);
    FUZZ_CHECK(read.size() <= Known().size(), "more entries than were written");
    for (size_t i = 0; i < read.size(); ++i)
        FUZZ_CHECK(read[i] == Known()[i], "a damaged journal read as another change");

    Replay(data, size);
    return 0;
}
