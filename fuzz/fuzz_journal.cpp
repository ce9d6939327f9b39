// The recovery journal's reader on arbitrary bytes, and on a known journal damaged as the
// input says (bits flipped, bytes overwritten, the tail cut).
//
// Nothing crashes. Whatever is read is exactly what the bytes hold: the magic, the identity
// and the entries read, framed again, are the first bytes of the input, and IntactLength is
// their length. A damaged known journal gives back a prefix of its entries, never an entry
// that was not written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/journal.h"
#include "fuzz/fuzz_check.h"
#include "platform/error.h"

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
    return 0;
}
