// Three-way merge: both sides paired with the original, conflicts and edits worked out per
// category, then the edits applied to the document in one pass per category.

#include "ops/merge.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ops/chunk_bytes.h"
#include "ops/record_pairing.h"
#include "platform/error.h"
#include "scene/chunks.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

// Chunks of OTHER read again by their offsets.
constexpr size_t kRereadBuffer = 4 * 1024;

// The records of a category of the document, by their index (a key's offset).
class DocumentRecords : public RecordSource {
  public:
    // Holds only a reference to the document, which must outlive this source and keep its records
    // in place while keys made from their indexes are in use.
    DocumentRecords(const SceneDocument& document, Category category)
        : document_(document), category_(category) {}
    // Only the key's offset is used, as an index into the category's list; the hash is not looked
    // at, so a key such as {0, k} is enough to fetch record k.
    std::string_view Chunk(const ChunkKey& key) override {
        return WithCollection(document_, category_, [&](const auto& records) {
            return chunk_.Of(records[static_cast<size_t>(key.offset)]);
        });
    }
    std::string_view Name(const ChunkKey& key) override {
        return WithCollection(document_, category_, [&](const auto& records) {
            return records[static_cast<size_t>(key.offset)].name.view();
        });
    }

  private:
    const SceneDocument& document_;
    Category category_;
    ChunkBytes chunk_;
};

// SCENE as a merge is worked out for it: its header, and per category its records' keys (in
// index order, each the hash of its chunk and where its source finds it) and their source.
class PlannedScene {
  public:
    virtual ~PlannedScene() = default;
    virtual const scene2params& Header() = 0;
    // Called once, when the keys are first needed; BASE's keys are collected, and its scene
    // is in `base_file`.
    virtual void CollectKeys(const SceneKeyCollector& base, File& base_file) = 0;
    virtual std::vector<ChunkKey>& Keys(Category category) = 0;
    virtual RecordSource& Records(Category category) = 0;
    // Where the keys marked kSameAsA lie in BASE, when they were collected against it.
    virtual const SameRuns* Runs(Category category) = 0;
    // The category is merged: what only the planning needed may go.
    virtual void Done(Category category) = 0;
};

// Plans over an open document. Keys are built one category at a time in the single vector keys_,
// so Records gives the source of the category last passed to Keys, and Keys has to come first.
class PlannedDocument : public PlannedScene {
  public:
    explicit PlannedDocument(const SceneDocument& document) : document_(document) {}
    const scene2params& Header() override { return document_.sceneHeader; }
    // Nothing to collect up front: Keys makes the keys from the document when a category's turn
    // comes.
    void CollectKeys(const SceneKeyCollector&, File&) override {}
    std::vector<ChunkKey>& Keys(Category category) override {
        records_.emplace(document_, category);
        const size_t count = RecordCount(document_, category);
        keys_.resize(count);
        // The record's index takes the place of a file offset, which is how DocumentRecords finds
        // it again and how the edits come to name it.
        for (size_t k = 0; k < count; ++k)
            keys_[k] = {HashBytes(records_->Chunk({0, k})), k};
        return keys_;
    }
    RecordSource& Records(Category) override { return *records_; }
    // These keys were not collected against BASE, so the pairing gets no runs and has to work from
    // the hashes and chunks.
    const SameRuns* Runs(Category) override { return nullptr; }
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    void Done(Category) override { std::vector<ChunkKey>().swap(keys_); }

  private:
    const SceneDocument& document_;
    std::vector<ChunkKey> keys_;
    std::optional<DocumentRecords> records_;
};

// Plans over a scene held as bytes. It works through references into the HeldScene, so the keys
// collected here stay there after the planning, and MergedContent later finds SCENE's chunks by
// them.
class PlannedHeld : public PlannedScene {
  public:
    PlannedHeld(std::string_view bytes, const scene2params& header, CategoryKeys& keys,
                const std::array<uint64_t, 4>& chunks_end, const std::array<size_t, 4>& counts)
        : bytes_(bytes), header_(header), keys_(keys), chunks_end_(chunks_end), counts_(counts) {}
    const scene2params& Header() override { return header_; }
    // Walked again now, from memory, so that its keys are not held beside OTHER's; BASE is
    // read beside it, so that the records SCENE kept need no hashing and no second look.
    void CollectKeys(const SceneKeyCollector& base, File& base_file) override {
        SceneKeyCollector collector;
        // The counts come from the first walk, made when the scene was held, so the key lists can
        // get their room before they fill.
        collector.Reserve(counts_);
        // Has to come before the walk: the comparison with BASE is made as the chunks go by, and
        // its outcome ends up in sameRuns.
        collector.Against(base, base_file);
        ByteWindow in(bytes_);
        WalkScene(in, collector);
        keys_ = std::move(collector.keys);
        runs_ = std::move(collector.sameRuns);
    }
    std::vector<ChunkKey>& Keys(Category category) override {
        // A key gives only where a chunk starts, so the source also needs the end of the
        // category's last chunk. As with a document, Records is valid only after Keys for the same
        // category.
        records_.emplace(bytes_, category, keys_[Slot(category)], chunks_end_[Slot(category)]);
        return keys_[Slot(category)];
    }
    RecordSource& Records(Category) override { return *records_; }
    // Filled by CollectKeys and emptied by Done, so it is of use only between the two.
    const SameRuns* Runs(Category category) override { return &runs_[Slot(category)]; }
    // The keys say where the chunks are to be written from.
    void Done(Category category) override { SameRuns().swap(runs_[Slot(category)]); }

  private:
    std::string_view bytes_;
    const scene2params& header_;
    CategoryKeys& keys_;
    const std::array<uint64_t, 4>& chunks_end_;
    const std::array<size_t, 4>& counts_;
    std::array<SameRuns, 4> runs_;
    std::optional<FileRecords> records_;
};

// The header's fields other than rootSize and the draw distance: what a merge takes as one.
bool SameHeaderUnit(const scene2params& a, std::string_view a_title, const scene2params& b,
                    std::string_view b_title) {
    // Works on a copy with the fields that are merged some other way set to the same values, so
    // that == judges the rest. The title is a view and is passed in apart from the header, hence
    // it is blanked here and compared by its text.
    auto unit = [](scene2params header) {
        header.rootSize = 0;
        header.settings[kDrawDistanceSetting].value = 0;
        header.title = {};
        return header;
    };
    return unit(a) == unit(b) && a_title == b_title;
}

// The stored bits are compared and copied rather than a converted number, so that a value taken
// from OTHER arrives exactly as it was there.
uint32_t DrawDistanceBits(const scene2params& header) {
    return header.settings[kDrawDistanceSetting].value;
}

// Conflicts over the header or the draw distance concern no record; they leave the category at its
// default, which then means nothing.
MergeConflict ConflictOf(MergeConflictKind kind, Category category = Category::kObjects) {
    MergeConflict conflict;
    conflict.kind = kind;
    conflict.category = category;
    return conflict;
}

// What OTHER did to the records of BASE of one category, kept once OTHER's keys are let go.
struct ChangesThere {
    // With three BASE records of which OTHER keeps 0, edits 1 and drops 2, and adds one of its
    // own, kept is {1,0,0}, deleted is {0,0,1}, changed holds one pair for index 1, and addedAt
    // holds one offset.
    std::vector<bool> kept;                              // by BASE's index: the same bytes in OTHER
    std::vector<bool> deleted;                           // by BASE's index
    std::vector<std::pair<uint32_t, uint64_t>> changed;  // BASE's index, OTHER's offset
    std::vector<uint64_t> addedAt;                       // in OTHER's order
};

// Works out one plan, once: it empties the key lists of both collectors as it goes. Conflicts are
// numbered in the order found, the header's first, then the draw distance's, then those of the
// records by category, and the caller's sides must follow that numbering.
class Planner {
  public:
    Planner(PlannedScene& scene, File& base, File& other, MergePlan& plan)
        : scene_(scene), base_(base), other_(other), plan_(plan) {}

    void Run(SceneKeyCollector& base, SceneKeyCollector& other) {
        // OTHER against BASE first, every category: what OTHER changed is kept, its keys go
        // before SCENE's come.
        std::array<ChangesThere, 4> there;
        for (Category category : kCategoryOrder) {
            // There also repairs the hashes in BASE's keys, which both CollectKeys and Here rely
            // on afterwards.
            there[Slot(category)] = There(category, base, other);
        }
        // BASE's keys must still be there for SCENE's to be collected against; they are let go
        // only in the loop below, one category after another.
        scene_.CollectKeys(base, base_);
        Header(base, other);
        for (Category category : kCategoryOrder) {
            Here(category, base, there[Slot(category)]);
            // What is done with is given back at once.
            there[Slot(category)] = ChangesThere();
            // Here was the last user of this category's BASE keys.
            std::vector<ChunkKey>().swap(base.keys[Slot(category)]);
            scene_.Done(category);
        }
    }

  private:
    void Header(const SceneKeyCollector& base, const SceneKeyCollector& other) {
        const scene2params& mine = scene_.Header();
        // Copied into the plan whether or not they are taken, since the draw distance may be taken
        // from this header when the rest of it is not.
        plan_.otherHeader = other.header();
        plan_.otherTitle = other.title();
        const bool mine_kept = SameHeaderUnit(mine, mine.title, base.header(), base.title());
        const bool others_kept =
            SameHeaderUnit(other.header(), other.title(), base.header(), base.title());
        // Only OTHER changed the header, so it is taken without a question. When only SCENE
        // changed it, or both made the same change, neither branch runs and SCENE's stays.
        if (mine_kept && !others_kept) {
            plan_.takeHeader = true;
        } else if (!mine_kept && !others_kept &&
                   !SameHeaderUnit(mine, mine.title, other.header(), other.title())) {
            // Set for a conflict too: the flag says that OTHER's header is on offer, and the side
            // chosen for headerConflict decides whether it goes in.
            plan_.takeHeader = true;
            plan_.headerConflict = Conflict(ConflictOf(MergeConflictKind::kHeader));
        }
        const uint32_t m = DrawDistanceBits(mine);
        const uint32_t b = DrawDistanceBits(base.header());
        const uint32_t o = DrawDistanceBits(other.header());
        // With BASE at 100: SCENE 100 and OTHER 200 takes 200; SCENE 150 and OTHER 200 is a
        // conflict; SCENE 200 and OTHER 200 needs nothing; SCENE 150 and OTHER 100 keeps 150.
        if (m == b && o != b) {
            plan_.takeDrawDistance = true;
        } else if (m != b && o != b && m != o) {
            plan_.takeDrawDistance = true;
            MergeConflict conflict = ConflictOf(MergeConflictKind::kDrawDistance);
            // The conflict carries both values so that the two can be shown side by side when a
            // side is chosen.
            conflict.mine = DrawDistance(mine);
            conflict.others = DrawDistance(other.header());
            plan_.drawDistanceConflict = Conflict(std::move(conflict));
        }
    }

    // OTHER's records of `category` paired with BASE's; OTHER's keys are let go, and BASE's
    // hold the hashes of their chunks again.
    ChangesThere There(Category category, SceneKeyCollector& base, SceneKeyCollector& other) {
        std::vector<ChunkKey>& base_keys = base.keys[Slot(category)];
        std::vector<ChunkKey>& other_keys = other.keys[Slot(category)];
        FileRecords base_records(base_, category, base_keys, base.chunksEnd[Slot(category)]);
        FileRecords other_records(other_, category, other_keys, other.chunksEnd[Slot(category)]);
        const size_t base_count = base_keys.size();
        ChangesThere there;
        there.deleted.assign(base_count, false);
        {
            // The pairing lives in a block of its own so that its memory is gone before the
            // hashing below.
            RecordPairing pairing = PairRecords(base_keys, base_records, other_keys, other_records,
                                                &other.sameRuns[Slot(category)]);
            for (size_t i = 0; i < base_count; ++i) {
                // No partner means that OTHER deleted the record; a partner with other bytes means
                // that it changed it. Since i ascends, changed comes out sorted by BASE's index,
                // which the binary search in Here depends on.
                if (pairing.partner[i] == kNoPartner)
                    there.deleted[i] = true;
                else if (!pairing.sameBytes[i])
                    there.changed.emplace_back(static_cast<uint32_t>(i),
                                               OffsetOf(other_keys[pairing.partner[i]]));
            }
            for (size_t j = 0; j < other_keys.size(); ++j) {
                // A record of OTHER that no BASE record was paired with is an addition.
                if (!pairing.taken[j])
                    there.addedAt.push_back(OffsetOf(other_keys[j]));
            }
            // Moved out only now, because the loop over BASE's records above still reads it.
            there.kept = std::move(pairing.sameBytes);
        }
        // From here on OTHER's records are reached by the offsets kept in `there`, not by keys.
        std::vector<ChunkKey>().swap(other_keys);
        SameRuns().swap(other.sameRuns[Slot(category)]);
        ModChanges& mod = plan_.modChanges[Slot(category)];
        // These count what OTHER did to BASE, whatever SCENE did; the number of edits in the plan
        // can differ, as when both sides made the same change.
        mod.changed = there.changed.size();
        mod.added = there.addedAt.size();
        mod.removed =
            static_cast<size_t>(std::count(there.deleted.begin(), there.deleted.end(), true));
        // The pairing used up the hashes of BASE's records that OTHER did not keep.
        for (size_t i = 0; i < base_count; ++i) {
            // Here pairs these same keys with SCENE's records and needs true hashes for that.
            // Records that OTHER kept are skipped, which saves reading their chunks again.
            if (!there.kept[i])
                base_keys[i].hash = HashBytes(base_records.Chunk(base_keys[i]));
        }
        return there;
    }

    // SCENE's records of `category` paired with BASE's, and the edits and conflicts.
    void Here(Category category, SceneKeyCollector& base, const ChangesThere& there) {
        std::vector<ChunkKey>& base_keys = base.keys[Slot(category)];
        FileRecords base_records(base_, category, base_keys, base.chunksEnd[Slot(category)]);
        FileRecords other_records(other_, category);  // OTHER's keys are gone
        std::vector<ChunkKey>& scene_keys = scene_.Keys(category);
        RecordSource& scene_records = scene_.Records(category);
        const size_t scene_count = scene_keys.size();
        const std::vector<bool>& kept_there = there.kept;
        const auto& changed_there = there.changed;
        // OTHER's version of BASE's record i, when OTHER changed it.
        auto changed_at = [&](uint32_t i) -> std::optional<uint64_t> {
            // An offset of 0 is the lowest there is, so the search lands on the first pair whose
            // index is i or more. With changed at {(2,900), (5,1400)}, i = 5 gives 1400, while i =
            // 3 also lands on the pair of 5 and is turned down by the index check.
            auto at = std::lower_bound(changed_there.begin(), changed_there.end(),
                                       std::make_pair(i, uint64_t{0}));
            if (at == changed_there.end() || at->first != i)
                return std::nullopt;
            return at->second;
        };

        RecordPairing here =
            PairRecords(base_keys, base_records, scene_keys, scene_records, scene_.Runs(category));

        std::vector<MergeEdit>& edits = plan_.edits[Slot(category)];
        auto record_conflict = [&](MergeConflictKind kind, std::string_view name) {
            MergeConflict conflict = ConflictOf(kind, category);
            // The name is copied, so the conflict does not depend on the source it was read from.
            conflict.name.assign(name);
            return Conflict(std::move(conflict));
        };

        // SCENE's records in SCENE's order.
        std::vector<uint32_t> base_of = NoPartners(scene_count);
        // Turns the pairing round, from BASE's index to SCENE's, so that the edits can be made in
        // SCENE's order. Records without a partner in BASE stay at kNoPartner.
        for (size_t i = 0; i < here.partner.size(); ++i) {
            if (here.partner[i] != kNoPartner)
                base_of[here.partner[i]] = static_cast<uint32_t>(i);
        }
        for (size_t k = 0; k < scene_count; ++k) {
            const uint32_t i = base_of[k];
            // The order of the two tests matters: kNoPartner is no index into kept_there.
            if (i == kNoPartner || kept_there[i])
                continue;  // an addition of SCENE, or a record OTHER kept
            // OTHER did not keep record i, so having no changed version of it means that OTHER
            // deleted it.
            const std::optional<uint64_t> theirs = changed_at(i);
            // SCENE left the record as it was in BASE, so OTHER's deletion or change goes in
            // without a question.
            if (here.sameBytes[i]) {
                if (!theirs)
                    edits.push_back({MergeEdit::kRemove, MergeEdit::kAlways, k, 0});
                else
                    edits.push_back({MergeEdit::kReplace, MergeEdit::kAlways, k, *theirs});
                continue;
            }
            const ChunkKey& key = scene_keys[k];
            // SCENE changed what OTHER deleted. The edit is a removal that happens only if OTHER's
            // side is chosen; otherwise SCENE's changed record stays.
            if (!theirs) {
                edits.push_back({MergeEdit::kRemove,
                                 record_conflict(MergeConflictKind::kChangedHereDeletedThere,
                                                 std::string(scene_records.Name(key))),
                                 k, 0});
                continue;
            }
            // Both differ from BASE, but if their bytes are equal there is nothing to choose and
            // no edit.
            if (scene_records.Chunk(key) == other_records.Chunk({0, *theirs}))
                continue;  // the same change on both sides
            edits.push_back({MergeEdit::kReplace,
                             record_conflict(MergeConflictKind::kChangedInBoth,
                                             std::string(scene_records.Name(key))),
                             k, *theirs});
        }
        std::vector<uint32_t>().swap(base_of);

        // BASE's records that SCENE deleted, in BASE's order.
        for (const auto& [i, theirs] : changed_there) {
            // SCENE still has this one, so the loop above dealt with it. Of the records SCENE
            // deleted, only those that OTHER changed come up here; where OTHER kept or deleted
            // one, SCENE's deletion stands.
            if (here.partner[i] != kNoPartner)
                continue;
            // SCENE has no place left for the record, so if OTHER's side is chosen it goes to the
            // end of the list, and the scene index in the edit is unused.
            edits.push_back({MergeEdit::kAppend,
                             record_conflict(MergeConflictKind::kDeletedHereChangedThere,
                                             std::string(other_records.Name({0, theirs}))),
                             0, theirs});
        }

        // OTHER's additions in OTHER's order, paired with SCENE's as BASE's records are.
        if (there.addedAt.empty())
            return;
        // OTHER's keys are gone, so keys are made anew from the offsets, hash included.
        std::vector<ChunkKey> added_there;
        for (uint64_t offset : there.addedAt)
            added_there.push_back({HashBytes(other_records.Chunk({0, offset})), offset});
        std::vector<ChunkKey> added_here;
        std::vector<size_t> added_here_index;
        for (size_t k = 0; k < scene_count; ++k) {
            if (!here.taken[k]) {
                // The hash is computed afresh from the chunk, since the keys in scene_keys have
                // already been through the first pairing; the offset still says where the record
                // is.
                const ChunkKey key = scene_keys[k];
                added_here.push_back({HashBytes(scene_records.Chunk(key)), key.offset});
                // Leads from a place in added_here back to SCENE's index. If records 2 and 4 are
                // SCENE's additions, this holds {2, 4}, and a partner of 1 means record 4.
                added_here_index.push_back(k);
            }
        }
        const RecordPairing both =
            PairRecords(added_there, other_records, added_here, scene_records);
        for (size_t a = 0; a < added_there.size(); ++a) {
            if (both.sameBytes[a])
                continue;  // SCENE has it already
            const uint64_t offset = added_there[a].offset;
            // Nothing in SCENE matches this addition, so it is appended without a question.
            if (both.partner[a] == kNoPartner) {
                edits.push_back({MergeEdit::kAppend, MergeEdit::kAlways, 0, offset});
                continue;
            }
            // Both sides added a record that pairs but differs. These replacements follow the
            // others in the list, so scene indexes in the edits need not ascend, and both ways of
            // applying a plan sort where they need order.
            edits.push_back({MergeEdit::kReplace,
                             record_conflict(MergeConflictKind::kAddedInBoth,
                                             std::string(other_records.Name({0, offset}))),
                             added_here_index[both.partner[a]], offset});
        }
    }

    // Returns the conflict's place in the plan, which the edits carry and which is also its place
    // in the caller's list of sides.
    uint32_t Conflict(MergeConflict conflict) {
        plan_.conflicts.push_back(std::move(conflict));
        return static_cast<uint32_t>(plan_.conflicts.size() - 1);
    }

    PlannedScene& scene_;
    File& base_;
    File& other_;
    MergePlan& plan_;
};

// A record of OTHER's chunk `chunk`, its bytes kept by the document.
template <typename Record>
Record KeptRecord(SceneDocument& scene, std::string_view chunk) {
    // The copy in the document's store comes first and the record is read from that copy, because
    // its views must outlast the window the chunk came from.
    const std::string_view kept = scene.Keep(chunk);
    Record record;
    try {
        ByteWindow in(kept);
        // These two kinds are told where their tail ends. The window holds exactly one chunk, so
        // the end of the chunk is the end of the file as far as the reader can see.
        if constexpr (std::is_same_v<Record, standobj> || std::is_same_v<Record, definition>)
            ReadChunk(in, 0, record, TailEnd::kAtEndOfFile);
        else
            ReadChunk(in, 0, record);
    } catch (...) {
        // A chunk that cannot be read leaves no piece behind in the store.
        scene.store->ForgetLast();
        throw;
    }
    // The record's views look into the kept piece in place of the one that Keep counted.
    ForEachView(record, [&](Bytes view) { scene.store->Share(view); });
    // Comes after the views have been counted, so that the piece is held by something at each
    // moment.
    scene.store->Release(kept);
    return record;
}

template <typename Record>
std::vector<Record>& ListOf(RecordList& list) {
    // Switches the list to this record type on first use, which drops whatever list of another
    // type it held; a category therefore has to stick to one type.
    if (!std::holds_alternative<std::vector<Record>>(list))
        list = std::vector<Record>();
    return std::get<std::vector<Record>>(list);
}

template <typename Record>
const std::vector<Record>& ListOf(const RecordList& list) {
    // A list that was never written to may hold another alternative; it reads as empty, so callers
    // need no check for a category without edits.
    static const std::vector<Record> none;
    const auto* records = std::get_if<std::vector<Record>>(&list);
    return records != nullptr ? *records : none;
}

// The replacements and appends of a category, done; the removal is left to the caller.
template <typename Record>
void PutIn(std::vector<Record>& records, const MergedCategory& merged, uint32_t& root_size) {
    // after[n] belongs to replaced[n]; the two lists are filled together and must keep the same
    // order.
    const auto& after = ListOf<Record>(merged.after);
    for (size_t n = 0; n < merged.replaced.size(); ++n) {
        Record& record = records[merged.replaced[n]];
        // Has to be reckoned before the record is overwritten. The difference may be below zero,
        // and root_size, counting modulo 2^32, still comes out right: 500 with a record going from
        // 120 to 100 gives 480.
        root_size += ChunkContribution(after[n]) - ChunkContribution(record);
        record = after[n];
    }
    // Appending comes after the replacements and only lengthens the list, so the scene indexes in
    // the plan stay true until the caller removes records.
    for (const Record& record : ListOf<Record>(merged.appended)) {
        root_size += ChunkContribution(record);
        records.push_back(record);
    }
}

// A side is looked up only for an edit that hangs on a conflict. There is no range check here, so
// callers first make sure that there is one side per conflict.
bool Takes(uint32_t conflict, const std::vector<MergeSide>& sides) {
    return conflict == MergeEdit::kAlways || sides[conflict] == MergeSide::kOthers;
}

}  // namespace

MergePlan PlanMerge(const SceneDocument& scene, File& base, SceneKeys& base_keys, File& other,
                    SceneKeys& other_keys) {
    MergePlan plan;
    // The document is only read; the plan names its records by index, so it fits only as long as
    // their order and number stay the same.
    PlannedDocument planned(scene);
    Planner(planned, base, other, plan).Run(base_keys.collected(), other_keys.collected());
    return plan;
}

MergePlan PlanMerge(HeldScene& scene, File& base, SceneKeys& base_keys, File& other,
                    SceneKeys& other_keys) {
    MergePlan plan;
    // Besides making the plan, this fills the scene's own keys, without which MergedContent cannot
    // tell one of its chunks from the next.
    PlannedHeld planned(scene.bytes_, scene.header_, scene.keys_, scene.chunksEnd_, scene.counts_);
    Planner(planned, base, other, plan).Run(base_keys.collected(), other_keys.collected());
    return plan;
}

void CheckSceneLengthFits(uint64_t length) {
    // A length of 4294967295 still passes; 4294967296 is the first to be refused.
    if (length > 0xFFFFFFFFu) {
        throw Error("The result would be " + std::to_string(length) +
                    " bytes long, more than a scene's 4294967295; the scene would not open again");
    }
}

AppliedMerge ApplyMerge(SceneDocument& scene, const MergePlan& plan, File& other,
                        const std::vector<MergeSide>& sides) {
    // Checked before anything else, as Takes uses a conflict's number as an index into the sides.
    if (sides.size() != plan.conflicts.size())
        throw Error("A side must be chosen for each of the merge's conflicts");
    AppliedMerge merge;
    for (MergeSide side : sides)
        ++(side == MergeSide::kMine ? merge.conflictsMine : merge.conflictsOthers);
    // Everything that comes in is read before anything changes.
    ByteWindow in(other, kRereadBuffer);
    for (Category category : kCategoryOrder) {
        MergedCategory& merged = merge.categories[Slot(category)];
        merged.removed.category = category;
        WithCollection(scene, category, [&](auto& records) {
            using Record = typename std::decay_t<decltype(records)>::value_type;
            auto read = [&](const MergeEdit& edit) {
                // KeptRecord copies the chunk into the document's store, so the next read through
                // the same window cannot disturb it.
                return KeptRecord<Record>(scene, ChunkAt(in, category, edit.otherOffset).bytes);
            };
            std::vector<size_t> removed;
            for (const MergeEdit& edit : plan.edits[Slot(category)]) {
                if (!Takes(edit.conflict, sides))
                    continue;
                // Edits that settle a conflict are left out here, because conflictsMine and
                // conflictsOthers have counted them by side already.
                merge.changesApplied += edit.conflict == MergeEdit::kAlways ? 1 : 0;
                switch (edit.kind) {
                    case MergeEdit::kReplace:
                        merged.replaced.push_back(edit.sceneIndex);
                        // The old record is saved for UndoMerge while the list is still untouched;
                        // before, after and replaced grow together and share their positions.
                        ListOf<Record>(merged.before).push_back(records[edit.sceneIndex]);
                        ListOf<Record>(merged.after).push_back(read(edit));
                        break;
                    case MergeEdit::kRemove:
                        // Only the index is noted for now; the records themselves are saved when
                        // RemoveRecords takes them out.
                        removed.push_back(edit.sceneIndex);
                        break;
                    case MergeEdit::kAppend:
                        ListOf<Record>(merged.appended).push_back(read(edit));
                        break;
                }
            }
            merged.removed.indexes = std::move(removed);
        });
    }
    // Taken before PutIn starts to change rootSize, so that an undo can put the whole header back
    // at once.
    merge.headerBefore = scene.sceneHeader;
    merge.hadUvScrollingSectionBefore = scene.hadUvScrollingSection;
    // The section counts as present if it was there before, even without records, or if a record
    // from OTHER goes into it.
    merge.hadUvScrollingSectionAfter =
        scene.hadUvScrollingSection ||
        !ListOf<UVScrolling>(merge.categories[Slot(Category::kOther)].after).empty() ||
        !ListOf<UVScrolling>(merge.categories[Slot(Category::kOther)].appended).empty();

    // The records, then the header around the rootSize they leave.
    for (Category category : kCategoryOrder) {
        MergedCategory& merged = merge.categories[Slot(category)];
        const size_t count_before = RecordCount(scene, category);
        // Replacing and appending come before the removal because the plan's indexes refer to the
        // list as it was; removing first would shift them.
        WithCollection(scene, category,
                       [&](auto& records) { PutIn(records, merged, scene.sceneHeader.rootSize); });
        // The bare indexes give way to what RemoveRecords returns, which RestoreRecords needs for
        // an undo.
        merged.removed = RemoveRecords(scene, category, merged.removed.indexes);
        // Where the records from OTHER stand now: each index less the removed ones before it.
        std::vector<size_t>& from_other = merge.fromOther[Slot(category)];
        const std::vector<size_t>& gone = merged.removed.indexes;
        // A copy is sorted, since merged.replaced has to stay in step with before and after.
        std::vector<size_t> replaced = merged.replaced;
        std::sort(replaced.begin(), replaced.end());
        size_t passed = 0;
        for (size_t index : replaced) {
            // With records 0 and 3 gone, a replaced record 1 now stands at 0 and a replaced record
            // 5 at 3. Both lists ascend, so `passed` only moves forward.
            while (passed < gone.size() && gone[passed] < index)
                ++passed;
            from_other.push_back(index - passed);
        }
        // What exceeds the surviving old records was appended. With 10 before, 2 gone and 11 now,
        // 3 were appended, and they stand at 8, 9 and 10.
        const size_t appended = RecordCount(scene, category) - (count_before - gone.size());
        for (size_t n = 0; n < appended; ++n)
            from_other.push_back(count_before - gone.size() + n);
    }
    scene2params& header = scene.sceneHeader;
    if (plan.takeHeader && Takes(plan.headerConflict, sides)) {
        // Both are set aside across the copy: rootSize must fit the merged records, not OTHER's
        // file, and the draw distance is decided on its own below.
        const uint32_t root_size = header.rootSize;
        const uint32_t draw_distance = DrawDistanceBits(header);
        header = plan.otherHeader;
        // The title has to be a view of the document's own storage, as the text it is copied from
        // belongs to the plan.
        header.title = scene.Keep(plan.otherTitle);
        header.rootSize = root_size;
        header.settings[kDrawDistanceSetting].value = draw_distance;
        merge.changesApplied += plan.headerConflict == MergeEdit::kAlways ? 1 : 0;
    }
    if (plan.takeDrawDistance && Takes(plan.drawDistanceConflict, sides)) {
        header.settings[kDrawDistanceSetting].value = DrawDistanceBits(plan.otherHeader);
        merge.changesApplied += plan.drawDistanceConflict == MergeEdit::kAlways ? 1 : 0;
    }
    scene.hadUvScrollingSection = merge.hadUvScrollingSectionAfter;
    merge.headerAfter = header;
    // The length is known only once the merge is in place, so the check comes last, and a result
    // that is too long is undone before the error goes on.
    try {
        CheckSceneLengthFits(SceneByteLength(scene));
    } catch (...) {
        UndoMerge(scene, merge);
        throw;
    }
    return merge;
}

void UndoMerge(SceneDocument& scene, const AppliedMerge& merge) {
    for (Category category : kCategoryOrder) {
        const MergedCategory& merged = merge.categories[Slot(category)];
        // Runs the steps of ApplyMerge backwards. The removed records return first, so that the
        // appended ones are again exactly the tail and the replaced indexes are true again. The
        // scene must be as the merge left it.
        RestoreRecords(scene, merged.removed);
        WithCollection(scene, category, [&](auto& records) {
            using Record = typename std::decay_t<decltype(records)>::value_type;
            records.resize(records.size() - ListOf<Record>(merged.appended).size());
            const auto& before = ListOf<Record>(merged.before);
            for (size_t n = 0; n < merged.replaced.size(); ++n)
                records[merged.replaced[n]] = before[n];
        });
    }
    // Puts rootSize back as well, so the steps above need not keep count of it.
    scene.sceneHeader = merge.headerBefore;
    scene.hadUvScrollingSection = merge.hadUvScrollingSectionBefore;
}

void RedoMerge(SceneDocument& scene, const AppliedMerge& merge) {
    for (Category category : kCategoryOrder) {
        const MergedCategory& merged = merge.categories[Slot(category)];
        // Uses the records kept in `merge`, so OTHER is not read again. The scene must be as it
        // was before the merge, as after UndoMerge.
        WithCollection(scene, category,
                       [&](auto& records) { PutIn(records, merged, scene.sceneHeader.rootSize); });
        // The result is dropped because `merge` already holds the removed records from the first
        // time.
        RemoveRecords(scene, category, merged.removed.indexes);
    }
    scene.sceneHeader = merge.headerAfter;
    scene.hadUvScrollingSection = merge.hadUvScrollingSectionAfter;
}

namespace {

// What a held scene's reading notes of it besides its bytes.
class HeldSceneReader : public ChunkVisitor {
  public:
    // Writes straight into the HeldScene's fields through references; the counts go up from what
    // they hold, so they must start at zero.
    HeldSceneReader(scene2params& header, bool& uv_scrolling_section,
                    std::array<uint64_t, 4>& chunks_end, std::array<size_t, 4>& counts)
        : header_(header),
          uv_scrolling_section_(uv_scrolling_section),
          chunks_end_(chunks_end),
          counts_(counts) {}
    void OnChunk(Category category, uint64_t, std::string_view) override {
        ++counts_[Slot(category)];
    }
    void OnHeader(const scene2params& header, std::string_view) override { header_ = header; }
    // Notes the section's start rather than its chunks, so that a section without records is still
    // known to exist and is written out again.
    void OnSectionStart(Section section, uint64_t, std::string_view) override {
        if (section == Section::kUvScrollings)
            uv_scrolling_section_ = true;
    }
    void OnSectionEnd(Section section, uint64_t end) override {
        // The end of the last chunk, which has no following key to mark it.
        chunks_end_[Slot(CategoryOf(section))] = end;
    }

  private:
    scene2params& header_;
    bool& uv_scrolling_section_;
    std::array<uint64_t, 4>& chunks_end_;
    std::array<size_t, 4>& counts_;
};

// The sections in file order, by their categories.
constexpr std::array<std::pair<Category, uint16_t>, 4> kSections = {{
    {Category::kObjects, kObjectsSectionTag},
    {Category::kDefinitions, kDefinitionsSectionTag},
    {Category::kOther, kUvScrollingSectionTag},
    {Category::kInitScripts, kInitScriptsSectionTag},
}};

// A chunk that comes in: where its bytes lie among those read from OTHER.
struct Incoming {
    // A position instead of a view, because the string that collects these bytes grows and may
    // move while pieces are still being added.
    size_t at = 0;
    size_t length = 0;
};

// What happens to one of SCENE's records.
struct SceneEdit {
    size_t index = 0;
    bool removed = false;
    Incoming chunk;  // when replaced
};

// One category of the result: SCENE's records, edited, then the appended chunks.
struct MergedSection {
    // The writer goes through these once, front to back, and relies on the ascending order.
    std::vector<SceneEdit> edits;  // by SCENE's index, ascending
    std::vector<Incoming> appended;
    uint64_t chunkBytes = 0;
};

}  // namespace

HeldScene::HeldScene(File& file) {
    const uint64_t size = file.Size();
    // Can only be true where size_t is narrower than 64 bits.
    if (size > SIZE_MAX)
        throw Error(kOutOfMemory);
    char* snapshot = store_.NewSnapshot(static_cast<size_t>(size));
    ByteWindow in(file, snapshot);
    // The walk notes the header, the section ends and the counts, but no keys; those are collected
    // when a merge is planned.
    HeldSceneReader reader(header_, uvScrollingSection_, chunksEnd_, counts_);
    WalkScene(in, reader);
    // Set only after the walk has gone through the whole scene, so a scene that cannot be read
    // ends in an exception from the constructor.
    bytes_ = std::string_view(snapshot, static_cast<size_t>(size));
}

SceneContent MergedContent(const HeldScene& scene, const MergePlan& plan, File& other,
                           const std::vector<MergeSide>& sides) {
    if (sides.size() != plan.conflicts.size())
        throw Error("A side must be chosen for each of the merge's conflicts");
    // Everything that comes in is read before anything is written: OTHER may be the file
    // the result goes to.
    auto incoming = std::make_shared<std::string>();
    // Shared with the returned writer, which runs after this function has returned and would
    // otherwise be left without the edits and bytes.
    auto sections = std::make_shared<std::array<MergedSection, 4>>();
    scene2params header = scene.header_;
    uint32_t& root_size = header.rootSize;
    {
        ByteWindow in(other, kRereadBuffer);
        for (Category category : kCategoryOrder) {
            MergedSection& section = (*sections)[Slot(category)];
            const std::vector<ChunkKey>& keys = scene.keys_[Slot(category)];
            // Chunks of a category lie end to end, so each one's length is the way to the next.
            // Keys at 100, 160 and 250 with an end of 300 give 60, 90 and 50.
            auto length_of = [&](size_t k) {
                const uint64_t end =
                    k + 1 < keys.size() ? OffsetOf(keys[k + 1]) : scene.chunksEnd_[Slot(category)];
                return end - OffsetOf(keys[k]);
            };
            // Starts as SCENE's own chunks, 200 bytes in that example; replacing the 90-byte chunk
            // by one of 120 makes it 230.
            section.chunkBytes =
                keys.empty() ? 0 : scene.chunksEnd_[Slot(category)] - OffsetOf(keys.front());
            auto read = [&](const MergeEdit& edit) {
                const std::string_view chunk = ChunkAt(in, category, edit.otherOffset).bytes;
                // The position is taken before the append, while the string's size is still where
                // this piece will begin.
                Incoming piece{incoming->size(), chunk.size()};
                incoming->append(chunk);
                root_size += static_cast<uint32_t>(chunk.size());
                section.chunkBytes += chunk.size();
                return piece;
            };
            for (const MergeEdit& edit : plan.edits[Slot(category)]) {
                if (!Takes(edit.conflict, sides))
                    continue;
                if (edit.kind == MergeEdit::kAppend) {
                    section.appended.push_back(read(edit));
                    continue;
                }
                SceneEdit scene_edit{edit.sceneIndex, edit.kind == MergeEdit::kRemove, {}};
                if (!scene_edit.removed)
                    scene_edit.chunk = read(edit);
                // A replaced chunk goes just as a removed one does, and its successor was already
                // added by read. Lengths are taken from the keys, which the edits do not change.
                const uint64_t gone = length_of(edit.sceneIndex);
                root_size -= static_cast<uint32_t>(gone);
                section.chunkBytes -= gone;
                section.edits.push_back(scene_edit);
            }
            // Replacements for records added on both sides come last in the plan, whatever their
            // index.
            std::sort(section.edits.begin(), section.edits.end(),
                      [](const SceneEdit& a, const SceneEdit& b) { return a.index < b.index; });
        }
    }
    if (plan.takeHeader && Takes(plan.headerConflict, sides)) {
        const uint32_t draw_distance = DrawDistanceBits(header);
        const uint32_t root = header.rootSize;
        header = plan.otherHeader;
        // Stays a view of the plan's text, so the plan must live until the content has been
        // written.
        header.title = std::string_view(plan.otherTitle);
        header.rootSize = root;
        header.settings[kDrawDistanceSetting].value = draw_distance;
    }
    if (plan.takeDrawDistance && Takes(plan.drawDistanceConflict, sides))
        header.settings[kDrawDistanceSetting].value = DrawDistanceBits(plan.otherHeader);
    // Only additions need a look here: a replaced record can only come from a section that SCENE
    // already has.
    const bool uv_scrolling_section =
        scene.uvScrollingSection_ || !(*sections)[Slot(Category::kOther)].appended.empty();

    // Summed in 64 bits, so that a result beyond the limit is seen as such instead of wrapping
    // round. It follows the same sections as the writer below, and the two must agree.
    uint64_t length = HeaderLength(header);
    for (const auto& [category, tag] : kSections) {
        if (category != Category::kOther || uv_scrolling_section)
            length += kFramingSize + (*sections)[Slot(category)].chunkBytes;
    }
    CheckSceneLengthFits(length);

    // SCENE's chunks are copied in runs between the edits.
    auto write = [&scene, header, uv_scrolling_section, incoming, sections](FileWriter& out) {
        WriteHeader(out, header);
        for (const auto& [category, tag] : kSections) {
            if (category == Category::kOther && !uv_scrolling_section)
                continue;
            const MergedSection& section = (*sections)[Slot(category)];
            out.WriteU16(tag);
            // The size written for a section includes its own framing, so an empty section says
            // kFramingSize.
            out.WriteU32(static_cast<uint32_t>(kFramingSize + section.chunkBytes));
            const std::vector<ChunkKey>& keys = scene.keys_[Slot(category)];
            const uint64_t end = scene.chunksEnd_[Slot(category)];
            // One past the last record stands for the end of the chunks, which lets
            // copy_up_to(keys.size()) copy what is left.
            auto offset_of = [&](size_t k) { return k < keys.size() ? OffsetOf(keys[k]) : end; };
            size_t next = 0;  // SCENE's first record not yet written
            auto copy_up_to = [&](size_t k) {
                // Of five records with 1 removed and 3 replaced, this copies 0, then 2, then 4.
                // For edits on neighbouring records k equals next and nothing is copied.
                if (k > next) {
                    const uint64_t from = offset_of(next);
                    out.Write(scene.bytes_.substr(static_cast<size_t>(from),
                                                  static_cast<size_t>(offset_of(k) - from)));
                }
            };
            for (const SceneEdit& edit : section.edits) {
                copy_up_to(edit.index);
                if (!edit.removed)
                    out.Write(std::string_view(*incoming).substr(edit.chunk.at, edit.chunk.length));
                // Steps over SCENE's old chunk, whether it was removed or replaced.
                next = edit.index + 1;
            }
            copy_up_to(keys.size());
            for (const Incoming& piece : section.appended)
                out.Write(std::string_view(*incoming).substr(piece.at, piece.length));
        }
    };
    // The writer holds the scene by reference, so the HeldScene must outlive it with bytes and
    // keys unchanged; the length was settled beforehand and is what the writer will produce.
    return {length, write};
}

}  // namespace velmoran
