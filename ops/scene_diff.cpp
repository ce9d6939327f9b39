// Comparing scenes by their records' chunks, paired as ops/record_pairing.h pairs them.

#include "ops/scene_diff.h"

#include <string>

#include "ops/chunk_bytes.h"
#include "ops/record_pairing.h"
#include "platform/error.h"
#include "scene/file_io.h"
#include "scene/scene_reader.h"

namespace velmoran {
namespace {

// Compares two scenes from the record keys collected in one walk of each file and reports the
// differences to a visitor. Each SceneKeys constructor walks its file into a collector; DiffScenes
// hands both collectors to Differ, which compares the headers, then pairs the records of one
// category at a time and frees that category's keys. The files are read again for names and for
// what the keys leave open, so both must outlive the call. RecordsNotIn does a one-sided match of
// a document in memory against a file.
class Differ {
  public:
    Differ(File& a, File& b, SceneDiffVisitor& visitor) : a_(a), b_(b), visitor_(visitor) {}

    void Run(SceneKeyCollector& a, SceneKeyCollector& b) {
        CompareHeaders(a, b);
        for (Category category : kCategoryOrder) {
            CompareCategory(category, a.keys[Slot(category)], b.keys[Slot(category)],
                            b.sameRuns[Slot(category)]);
            // What is done with is given back at once.
            std::vector<ChunkKey>().swap(a.keys[Slot(category)]);
            std::vector<ChunkKey>().swap(b.keys[Slot(category)]);
        }
    }

  private:
    void CompareHeaders(const SceneKeyCollector& a, const SceneKeyCollector& b) {
        scene2params ha = a.header();
        scene2params hb = b.header();
        const uint32_t da = ha.settings[kDrawDistanceSetting].value;
        const uint32_t db = hb.settings[kDrawDistanceSetting].value;
        // Both fields are blanked in the copies, so that a scene whose draw distance alone went
        // from 100 to 200 reports that distance and no header difference.
        ha.rootSize = hb.rootSize = 0;
        ha.settings[kDrawDistanceSetting].value = hb.settings[kDrawDistanceSetting].value = 0;
        if (!(ha == hb) || a.title() != b.title())
            visitor_.OnHeaderDiffers();
        if (da != db)
            visitor_.OnDrawDistanceDiffers(DrawDistance(a.header()), DrawDistance(b.header()));
    }

    void CompareCategory(Category category, std::vector<ChunkKey>& a, std::vector<ChunkKey>& b,
                         const SameRuns& b_same) {
        FileRecords a_records(a_, category);
        FileRecords b_records(b_, category);
        const RecordPairing pairing = PairRecords(a, a_records, b, b_records, &b_same);
        for (size_t i = 0; i < a.size(); ++i) {
            if (pairing.sameBytes[i])
                continue;
            // Held as a copy: reading B's chunk may move A's window on.
            const std::string name(a_records.Name(a[i]));
            if (pairing.partner[i] == kNoPartner) {
                visitor_.OnRemoved(category, i, name);
            } else {
                visitor_.OnChanged(category, i, pairing.partner[i], name);
            }
        }
        // A record of B already reported as changed is marked in taken, so it is not reported
        // again as added.
        for (size_t j = 0; j < b.size(); ++j) {
            if (!pairing.taken[j])
                visitor_.OnAdded(category, j, b_records.Name(b[j]));
        }
        if (pairing.reordered)
            visitor_.OnReordered(category);
    }

    File& a_;
    File& b_;
    SceneDiffVisitor& visitor_;
};

}  // namespace

SceneKeys::SceneKeys(File& file) : keys_(std::make_unique<SceneKeyCollector>()) {
    WalkSceneFile(file, *keys_);
}

SceneKeys::SceneKeys(File& file, const std::array<size_t, 4>& expected)
    : keys_(std::make_unique<SceneKeyCollector>()) {
    keys_->Reserve(expected);
    WalkSceneFile(file, *keys_);
}

SceneKeys::SceneKeys(File& file, File& a_file, const SceneKeys& a)
    : keys_(std::make_unique<SceneKeyCollector>()) {
    // Has to come before the walk, which compares each chunk of B as it meets it. A's keys must
    // still be there, so this cannot follow a DiffScenes that used them up.
    keys_->Against(*a.keys_, a_file);
    WalkSceneFile(file, *keys_);
}

// Defined here because unique_ptr needs the complete SceneKeyCollector to delete it, and the
// header only declares that type.
SceneKeys::~SceneKeys() = default;

void DiffScenes(File& a, SceneKeys& a_keys, File& b, SceneKeys& b_keys, SceneDiffVisitor& visitor) {
    Differ(a, b, visitor).Run(*a_keys.keys_, *b_keys.keys_);
}

std::vector<size_t> RecordsNotIn(const SceneDocument& document, Category category, File& other) {
    // The other scene is read into memory whole, as an open reads a scene, so that its chunks
    // are compared where they lie instead of being read again one by one.
    const uint64_t size = other.Size();
    // Where size_t has 32 bits, the cast below would turn 4294967300 bytes into 4.
    if (size > SIZE_MAX)
        throw Error(kOutOfMemory);
    std::string held(static_cast<size_t>(size), '\0');
    SceneKeyCollector collector;
    collector.OnlyCategory(category);
    {
        ByteWindow in(other, held.data());
        WalkScene(in, collector);
    }
    const std::vector<ChunkKey>& b = collector.keys[Slot(category)];
    ByteWindow b_bytes(held);
    ChunkBytes chunk;
    return WithCollection(document, category, [&](const auto& records) {
        std::vector<ChunkKey> a(records.size());
        // The second half of a key is the record's index here, not a file offset, as these records
        // lie in the document.
        for (size_t i = 0; i < records.size(); ++i)
            a[i] = {HashBytes(chunk.Of(records[i])), i};
        std::vector<uint32_t> partner(a.size(), kNoPartner);
        std::vector<bool> taken(b.size());
        // Equal hashes only suggest a match, so the bytes decide. With three equal records in the
        // document and two in the other scene, the index of the third is returned as missing.
        MatchKeys(a, b, partner, taken, [&](size_t i, size_t j) {
            return chunk.Of(records[i]) == ChunkAt(b_bytes, category, OffsetOf(b[j])).bytes;
        });
        std::vector<size_t> missing;
        for (size_t i = 0; i < a.size(); ++i) {
            if (partner[i] == kNoPartner)
                missing.push_back(i);
        }
        return missing;
    });
}

}  // namespace velmoran
