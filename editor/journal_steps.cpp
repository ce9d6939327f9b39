// The history's steps as bytes, field by field, and back.
//
// A name, tail or data read back is a piece of the document's store of its own, counted once,
// as a step that keeps it expects. A merge keeps, beside its own records, views of records the
// document holds (the records it brought while done, those it replaced and deleted while
// undone): those are not written but taken from the document where it stands as the step
// left it, so that the step and the document look into the same pieces again.

#include "editor/journal_steps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "editor/journal_body.h"
#include "ops/chunk_bytes.h"
#include "ops/exchange.h"
#include "platform/error.h"

namespace velmoran {
namespace {

const char* const kNotFitting = "The recovery journal does not fit the scene";

// ---- values

void PutBytes(Body& b, Bytes bytes) {
    b.Text(bytes.view());
}
Bytes GetBytes(BodyReader& in, SceneDocument& document) {
    return Bytes(document.Keep(in.TextView()));
}

template <size_t N>
void PutArray(Body& b, const std::array<uint8_t, N>& bytes) {
    b.Text(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}
template <size_t N>
void GetArray(BodyReader& in, std::array<uint8_t, N>& bytes) {
    const std::string_view text = in.TextView();
    if (text.size() != N)
        throw DamagedEntry{};
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(bytes.data()));
}

uint16_t GetU16(BodyReader& in) {
    const uint32_t v = in.U32();
    if (v > UINT16_MAX)
        throw DamagedEntry{};
    return static_cast<uint16_t>(v);
}
int32_t GetI32(BodyReader& in) {
    return static_cast<int32_t>(in.U32());
}
size_t GetSize(BodyReader& in) {
    const uint64_t v = in.U64();
    if (v > SIZE_MAX)
        throw DamagedEntry{};
    return static_cast<size_t>(v);
}

void PutIndexes(Body& b, const std::vector<size_t>& indexes) {
    b.U64(indexes.size());
    for (const size_t index : indexes)
        b.U64(index);
}
std::vector<size_t> GetIndexes(BodyReader& in) {
    std::vector<size_t> indexes(in.Count(8));
    for (size_t& index : indexes)
        index = GetSize(in);
    return indexes;
}

// ---- records, each field as it is held

void Put(Body& b, const standobj& r) {
    b.U32(r.size);
    b.U32(static_cast<uint32_t>(r.nameSize));
    b.U32(r.tag);
    b.U32(r.nameTag);
    PutArray(b, r.subBlock);
    PutBytes(b, r.name);
    PutBytes(b, r.tail);
}
void Get(BodyReader& in, SceneDocument& d, standobj& r) {
    r.size = in.U32();
    r.nameSize = GetI32(in);
    r.tag = GetU16(in);
    r.nameTag = GetU16(in);
    GetArray(in, r.subBlock);
    r.name = GetBytes(in, d);
    r.tail = GetBytes(in, d);
}
void Put(Body& b, const definition& r) {
    b.U32(r.size);
    b.U32(static_cast<uint32_t>(r.nameSize));
    b.U32(r.tag);
    b.U32(r.nameTag);
    PutBytes(b, r.name);
    PutBytes(b, r.tail);
}
void Get(BodyReader& in, SceneDocument& d, definition& r) {
    r.size = in.U32();
    r.nameSize = GetI32(in);
    r.tag = GetU16(in);
    r.nameTag = GetU16(in);
    r.name = GetBytes(in, d);
    r.tail = GetBytes(in, d);
}
void Put(Body& b, const UVScrolling& r) {
    b.U32(r.size);
    b.U32(static_cast<uint32_t>(r.nameLength));
    b.U32(r.tag);
    PutArray(b, r.params);
    PutBytes(b, r.name);
}
void Get(BodyReader& in, SceneDocument& d, UVScrolling& r) {
    r.size = in.U32();
    r.nameLength = GetI32(in);
    r.tag = GetU16(in);
    GetArray(in, r.params);
    r.name = GetBytes(in, d);
}
void Put(Body& b, const initscript& r) {
    b.U32(r.size);
    b.U32(static_cast<uint32_t>(r.nameLength));
    b.U32(static_cast<uint32_t>(r.dataLength));
    b.U32(r.tag);
    b.U8(r.flag);
    PutBytes(b, r.name);
    PutBytes(b, r.data);
}
void Get(BodyReader& in, SceneDocument& d, initscript& r) {
    r.size = in.U32();
    r.nameLength = GetI32(in);
    r.dataLength = GetI32(in);
    r.tag = GetU16(in);
    r.flag = in.U8();
    r.name = GetBytes(in, d);
    r.data = GetBytes(in, d);
}

template <typename Record>
void PutRecords(Body& b, const std::vector<Record>& records) {
    b.U64(records.size());
    for (const Record& record : records)
        Put(b, record);
}
template <typename Record>
std::vector<Record> GetRecords(BodyReader& in, SceneDocument& d) {
    std::vector<Record> records(in.Count(16));
    for (Record& record : records)
        Get(in, d, record);
    return records;
}

// A list of any kind of record, as the variant holds it (an empty one may hold another kind
// than its category's).
void PutList(Body& b, const RecordList& list) {
    b.U8(static_cast<uint8_t>(list.index()));
    std::visit([&](const auto& records) { PutRecords(b, records); }, list);
}
RecordList GetList(BodyReader& in, SceneDocument& d) {
    switch (in.U8()) {
        case 0:
            return GetRecords<standobj>(in, d);
        case 1:
            return GetRecords<definition>(in, d);
        case 2:
            return GetRecords<initscript>(in, d);
        case 3:
            return GetRecords<UVScrolling>(in, d);
        default:
            throw DamagedEntry{};
    }
}

void PutHeader(Body& b, const scene2params& h) {
    b.U32(h.rootTag);
    b.U32(h.rootSize);
    b.U32(h.titleTag);
    b.U32(static_cast<uint32_t>(h.titleSize));
    PutBytes(b, h.title);
    b.U32(h.blockATag);
    for (const uint32_t v : h.blockA)
        b.U32(v);
    b.U32(h.blockBTag);
    for (const uint32_t v : h.blockB)
        b.U32(v);
    for (const SettingEntry& s : h.settings) {
        b.U32(s.tag);
        b.U32(s.lead);
        b.U32(s.value);
    }
    b.U32(h.trailer);
}
// The header; its title is kept in the store unless `title` is given for it.
scene2params GetHeader(BodyReader& in, SceneDocument& d, std::optional<Bytes> title) {
    scene2params h;
    h.rootTag = GetU16(in);
    h.rootSize = in.U32();
    h.titleTag = GetU16(in);
    h.titleSize = GetI32(in);
    if (title)
        in.TextView();
    h.title = title ? *title : GetBytes(in, d);
    h.blockATag = GetU16(in);
    for (uint32_t& v : h.blockA)
        v = in.U32();
    h.blockBTag = GetU16(in);
    for (uint32_t& v : h.blockB)
        v = in.U32();
    for (SettingEntry& s : h.settings) {
        s.tag = GetU16(in);
        s.lead = in.U32();
        s.value = in.U32();
    }
    h.trailer = in.U32();
    return h;
}

void PutRemoved(Body& b, const RemovedRecords& removed, bool withRecords) {
    b.U8(static_cast<uint8_t>(removed.category));
    PutIndexes(b, removed.indexes);
    b.U32(removed.rootSizeChange);
    if (withRecords)
        PutList(b, removed.records);
}
RemovedRecords GetRemoved(BodyReader& in, SceneDocument& d, bool withRecords) {
    RemovedRecords removed;
    removed.category = in.ReadCategory();
    removed.indexes = GetIndexes(in);
    removed.rootSizeChange = in.U32();
    if (withRecords)
        removed.records = GetList(in, d);
    return removed;
}

// ---- the kinds of step

void Put(Body& b, const RenameStep& step) {
    b.U8(static_cast<uint8_t>(step.category));
    b.U64(step.records.size());
    for (const RenamedRecord& record : step.records) {
        b.U64(record.index);
        b.U32(static_cast<uint32_t>(record.count));
        PutBytes(b, record.name);
    }
}
RenameStep GetRename(BodyReader& in, SceneDocument& d) {
    RenameStep step;
    step.category = in.ReadCategory();
    step.records.resize(in.Count(20));
    for (RenamedRecord& record : step.records) {
        record.index = GetSize(in);
        record.count = GetI32(in);
        record.name = GetBytes(in, d);
    }
    return step;
}

void Put(Body& b, const AppendedRecords& step) {
    b.U8(static_cast<uint8_t>(step.category));
    for (const size_t n : step.appended)
        b.U64(n);
    b.U32(step.rootSize);
    b.U8(step.hadUvScrollingSection ? 1 : 0);
    PutRecords(b, step.undone.objects);
    PutRecords(b, step.undone.definitions);
    PutRecords(b, step.undone.initScripts);
    PutRecords(b, step.undone.uvScrollings);
}
void Get(BodyReader& in, SceneDocument& d, AppendedRecords& step) {
    step.category = in.ReadCategory();
    for (size_t& n : step.appended)
        n = GetSize(in);
    step.rootSize = in.U32();
    step.hadUvScrollingSection = in.Bool();
    step.undone.objects = GetRecords<standobj>(in, d);
    step.undone.definitions = GetRecords<definition>(in, d);
    step.undone.initScripts = GetRecords<initscript>(in, d);
    step.undone.uvScrollings = GetRecords<UVScrolling>(in, d);
}

void Put(Body& b, const DrawDistanceStep& step) {
    b.U32(step.bits);
}

void Put(Body& b, const DeleteStep& step) {
    PutRemoved(b, step.removed, true);
}

// A merge with the records of one side: those it brought in (`ownAfter`), or those it
// replaced and deleted with the header before it. The other side is the document's.
void PutMerge(Body& b, const MergeStep& step, bool ownAfter) {
    const AppliedMerge& m = step.merge;
    b.U8(ownAfter ? 1 : 0);
    b.U8(static_cast<uint8_t>(step.category));
    b.U8(step.undone ? 1 : 0);
    b.U64(m.changesApplied);
    b.U64(m.conflictsMine);
    b.U64(m.conflictsOthers);
    for (const std::vector<size_t>& rows : m.fromOther)
        PutIndexes(b, rows);
    b.U8(m.hadUvScrollingSectionBefore ? 1 : 0);
    b.U8(m.hadUvScrollingSectionAfter ? 1 : 0);
    // A header the merge did not take keeps the one title both sides look into.
    b.U8(m.headerBefore.title.data() == m.headerAfter.title.data() ? 1 : 0);
    PutHeader(b, ownAfter ? m.headerAfter : m.headerBefore);
    for (const MergedCategory& merged : m.categories) {
        PutIndexes(b, merged.replaced);
        PutRemoved(b, merged.removed, !ownAfter);
        if (ownAfter) {
            PutList(b, merged.after);
            PutList(b, merged.appended);
        } else {
            PutList(b, merged.before);
            b.U64(std::visit([](const auto& records) { return records.size(); }, merged.appended));
        }
    }
}

// A merge read with the records of one side; those of the other, the document's, are taken
// from it by TakeDocumentSide where it stands as that side.
struct ReadMerge {
    MergeStep step;
    bool ownAfter = false;
    bool sharedTitle = false;
    std::array<size_t, 4> appended{};  // without the records brought in
};

ReadMerge GetMerge(BodyReader& in, SceneDocument& d) {
    ReadMerge read;
    read.ownAfter = in.Bool();
    MergeStep& step = read.step;
    AppliedMerge& m = step.merge;
    step.category = in.ReadCategory();
    step.undone = in.Bool();
    m.changesApplied = GetSize(in);
    m.conflictsMine = GetSize(in);
    m.conflictsOthers = GetSize(in);
    for (std::vector<size_t>& rows : m.fromOther)
        rows = GetIndexes(in);
    m.hadUvScrollingSectionBefore = in.Bool();
    m.hadUvScrollingSectionAfter = in.Bool();
    read.sharedTitle = in.Bool();
    const std::optional<Bytes> title =
        read.sharedTitle ? std::optional<Bytes>(Bytes()) : std::nullopt;
    (read.ownAfter ? m.headerAfter : m.headerBefore) = GetHeader(in, d, title);
    for (size_t c = 0; c < m.categories.size(); ++c) {
        MergedCategory& merged = m.categories[c];
        merged.replaced = GetIndexes(in);
        merged.removed = GetRemoved(in, d, !read.ownAfter);
        if (read.ownAfter) {
            merged.after = GetList(in, d);
            merged.appended = GetList(in, d);
        } else {
            merged.before = GetList(in, d);
            read.appended[c] = GetSize(in);
        }
    }
    return read;
}

// The records `at` of the document's collection, views of its own.
template <typename Record>
std::vector<Record> RecordsAt(const std::vector<Record>& records, const std::vector<size_t>& at) {
    std::vector<Record> taken;
    taken.reserve(at.size());
    for (const size_t index : at) {
        if (index >= records.size())
            throw Error(kNotFitting);
        taken.push_back(records[index]);
    }
    return taken;
}

// The side of a read merge that is the document's, taken from it: the records brought in and
// the header after the merge when it stands as the merge left it (!ownAfter), those replaced
// and deleted and the header before it when it stands as before the merge.
void TakeDocumentSide(ReadMerge& read, const SceneDocument& document) {
    AppliedMerge& m = read.step.merge;
    scene2params& own = read.ownAfter ? m.headerAfter : m.headerBefore;
    (read.ownAfter ? m.headerBefore : m.headerAfter) = document.sceneHeader;
    if (read.sharedTitle)
        own.title = document.sceneHeader.title;
    for (size_t c = 0; c < m.categories.size(); ++c) {
        MergedCategory& merged = m.categories[c];
        WithCollection(document, static_cast<Category>(c), [&](const auto& records) {
            if (read.ownAfter) {
                merged.before = RecordsAt(records, merged.replaced);
                merged.removed.records = RecordsAt(records, merged.removed.indexes);
                return;
            }
            // Where the replaced records stand once the deleted ones before them are gone.
            const std::vector<size_t>& gone = merged.removed.indexes;
            std::vector<size_t> at;
            at.reserve(merged.replaced.size());
            for (const size_t index : merged.replaced)
                at.push_back(index -
                             static_cast<size_t>(std::lower_bound(gone.begin(), gone.end(), index) -
                                                 gone.begin()));
            merged.after = RecordsAt(records, at);
            const size_t appended = read.appended[c];
            if (appended > records.size())
                throw Error(kNotFitting);
            std::vector<size_t> last(appended);
            for (size_t n = 0; n < appended; ++n)
                last[n] = records.size() - appended + n;
            merged.appended = RecordsAt(records, last);
        });
    }
}

// ---- steps read back, checked against the document before each undo and redo
//
// The live code trusts a step to fit the document it is undone or redone on: its indexes lie
// inside their collections, its counts agree with its lists, its records are whole. A step read
// from a journal is checked for all of that against the document where it stands, before each
// undo or redo, so that one that does not fit is refused before anything changes.

[[noreturn]] void NotFitting() {
    throw Error(kNotFitting);
}

// Rows strictly ascending and below `count`.
void CheckRows(const std::vector<size_t>& rows, size_t count) {
    for (size_t n = 0; n < rows.size(); ++n) {
        if (rows[n] >= count || (n > 0 && rows[n] <= rows[n - 1]))
            NotFitting();
    }
}

// Rows each once, below `count`, none of them among `other` (ascending).
void CheckDistinctRows(const std::vector<size_t>& rows, size_t count,
                       const std::vector<size_t>& other) {
    std::vector<size_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    CheckRows(sorted, count);
    for (const size_t row : sorted) {
        if (std::binary_search(other.begin(), other.end(), row))
            NotFitting();
    }
}

// The records of `list` when it holds records of that kind (or none of any kind).
template <typename Record>
const std::vector<Record>& ListedAs(const RecordList& list) {
    static const std::vector<Record> none;
    if (const auto* records = std::get_if<std::vector<Record>>(&list))
        return *records;
    if (std::visit([](const auto& records) { return !records.empty(); }, list))
        NotFitting();
    return none;
}

// The records a removal puts back: a list of the category's own kind, even when empty.
template <typename Record>
const std::vector<Record>& RemovedAs(const RemovedRecords& removed) {
    const auto* records = std::get_if<std::vector<Record>>(&removed.records);
    if (records == nullptr)
        NotFitting();
    return *records;
}

// A record is whole when its chunk, as a save writes it, reads back as the same record of its
// category: its counts agree with its bytes and its tag with its collection.
class RecordCheck {
  public:
    // A chunk holds as many bytes as its counts say: a count that disagrees is refused before
    // a chunk of that many bytes is made. A whole record whose name and count are traded for
    // others that agree stays whole: the rest of its chunk reads back as it did.
    template <typename Record>
    static void CheckCounts(const Record& record) {
        if (record.name.size() != CountedBytes(record.nameCount(), Record::kNameCountBias))
            NotFitting();
        if constexpr (std::is_same_v<Record, initscript>) {
            if (record.data.size() != CountedBytes(record.dataLength))
                NotFitting();
        }
    }
    template <typename Record>
    void Check(const Record& record) {
        CheckCounts(record);
        const std::string_view chunk = chunks_.Of(record);
        Category category{};
        try {
            category = ImportDncBytes(chunk, scratch_);
        } catch (const Error&) {
            NotFitting();
        }
        if (category != CategoryOf<Record>())
            NotFitting();
        std::vector<Record>& read = Collection<Record>();
        const bool same = read.back() == record;
        read.clear();
        // What the reading kept goes with the scratch document, now and then.
        if (scratch_.store->KeptBytes() > kScratchBytes)
            scratch_ = SceneDocument();
        if (!same)
            NotFitting();
    }
    template <typename Record>
    void CheckAll(const std::vector<Record>& records) {
        for (const Record& record : records)
            Check(record);
    }
    void CheckHeader(const scene2params& header) {
        if (header.title.size() != CountedBytes(header.titleSize, scene2params::kTitleCountBias))
            NotFitting();
    }

  private:
    static constexpr size_t kScratchBytes = size_t{16} << 20;

    template <typename Record>
    std::vector<Record>& Collection() {
        if constexpr (std::is_same_v<Record, standobj>)
            return scratch_.objects;
        else if constexpr (std::is_same_v<Record, definition>)
            return scratch_.definitions;
        else if constexpr (std::is_same_v<Record, initscript>)
            return scratch_.initScripts;
        else
            return scratch_.uvScrollings;
    }

    ChunkBytes chunks_;
    SceneDocument scratch_;
};

// The checks of each kind of step, before it is undone (it is done, and the document stands as
// it left it) or redone (it is undone, and the document stands as before it).
class StepCheck {
  public:
    void BeforeUndo(const Step& step, const SceneDocument& document) {
        std::visit([&](const auto& s) { Undoing(s, document); }, step);
    }
    void BeforeRedo(const Step& step, const SceneDocument& document) {
        std::visit([&](const auto& s) { Redoing(s, document); }, step);
    }

  private:
    // A rename's undo and redo are the same trade: each record (whole, the document's) with the
    // kept name and count in place of its own must be whole.
    void Trading(const RenameStep& step, const SceneDocument& document) {
        WithCollection(document, step.category, [&](const auto& records) {
            size_t next = 0;
            for (const RenamedRecord& kept : step.records) {
                if (kept.index < next || kept.index >= records.size())
                    NotFitting();
                next = kept.index + 1;
                auto record = records[kept.index];
                const auto now = static_cast<uint32_t>(record.nameCount());
                record.size = record.size - now + static_cast<uint32_t>(kept.count);
                record.nameCount() = kept.count;
                record.name = kept.name;
                RecordCheck::CheckCounts(record);
            }
        });
    }
    void Undoing(const RenameStep& step, const SceneDocument& d) { Trading(step, d); }
    void Redoing(const RenameStep& step, const SceneDocument& d) { Trading(step, d); }

    // Done: the appended records are the last ones of their collections, and the step holds
    // none. Undone: it holds as many as it appended, each whole.
    void Undoing(const AppendedRecords& step, const SceneDocument& document) {
        ForEachKind(step.undone, [&](const auto& held, auto kind) {
            using Record = typename decltype(kind)::type;
            const size_t c = static_cast<size_t>(CategoryOf<Record>());
            if (!held.empty() || step.appended[c] > RecordCount(document, CategoryOf<Record>()))
                NotFitting();
        });
    }
    void Redoing(const AppendedRecords& step, const SceneDocument&) {
        ForEachKind(step.undone, [&](const auto& held, auto kind) {
            using Record = typename decltype(kind)::type;
            if (held.size() != step.appended[static_cast<size_t>(CategoryOf<Record>())])
                NotFitting();
            records_.CheckAll(held);
        });
    }

    void Undoing(const DrawDistanceStep&, const SceneDocument&) {}
    void Redoing(const DrawDistanceStep&, const SceneDocument&) {}

    // Done: the step holds the removed records, one for each place, whole; the places lie
    // inside the collection they are put back into. Undone: it holds only places, inside the
    // collection as it stands.
    void Undoing(const DeleteStep& step, const SceneDocument& document) {
        WithCollection(document, step.removed.category, [&](const auto& records) {
            using Record = typename std::decay_t<decltype(records)>::value_type;
            const auto& taken = RemovedAs<Record>(step.removed);
            if (taken.size() != step.removed.indexes.size())
                NotFitting();
            CheckRows(step.removed.indexes, records.size() + taken.size());
            records_.CheckAll(taken);
        });
    }
    void Redoing(const DeleteStep& step, const SceneDocument& document) {
        if (std::visit([](const auto& records) { return !records.empty(); }, step.removed.records))
            NotFitting();
        CheckRows(step.removed.indexes, RecordCount(document, step.removed.category));
    }

    // Done: per category, the removed records go back at their places, the appended ones come
    // off the end, and the replaced ones take their records from before at SCENE's indexes.
    // Undone: the replaced ones take their records from after, the appended ones go on the end
    // and SCENE's removed ones come out. Each list agrees with its indexes, the records the
    // step holds are whole, and the rows from the mod lie inside the result.
    void Undoing(const MergeStep& step, const SceneDocument& document) {
        const AppliedMerge& m = step.merge;
        for (size_t c = 0; c < m.categories.size(); ++c) {
            const MergedCategory& merged = m.categories[c];
            WithCollection(document, static_cast<Category>(c), [&](const auto& records) {
                using Record = typename std::decay_t<decltype(records)>::value_type;
                const RemovedRecords& removed = merged.removed;
                const auto& taken = RemovedAs<Record>(removed);
                const auto& appended = ListedAs<Record>(merged.appended);
                const auto& before = ListedAs<Record>(merged.before);
                if (removed.category != static_cast<Category>(c) ||
                    taken.size() != removed.indexes.size() || appended.size() > records.size() ||
                    before.size() != merged.replaced.size())
                    NotFitting();
                const size_t scene = records.size() - appended.size() + taken.size();
                CheckRows(removed.indexes, scene);
                CheckDistinctRows(merged.replaced, scene, removed.indexes);
                CheckRows(m.fromOther[c], records.size());
                records_.CheckAll(taken);
                records_.CheckAll(before);
            });
        }
        records_.CheckHeader(m.headerBefore);
    }
    void Redoing(const MergeStep& step, const SceneDocument& document) {
        const AppliedMerge& m = step.merge;
        for (size_t c = 0; c < m.categories.size(); ++c) {
            const MergedCategory& merged = m.categories[c];
            WithCollection(document, static_cast<Category>(c), [&](const auto& records) {
                using Record = typename std::decay_t<decltype(records)>::value_type;
                const RemovedRecords& removed = merged.removed;
                const auto& after = ListedAs<Record>(merged.after);
                const auto& appended = ListedAs<Record>(merged.appended);
                if (removed.category != static_cast<Category>(c) ||
                    after.size() != merged.replaced.size())
                    NotFitting();
                const size_t scene = records.size();
                CheckRows(removed.indexes, scene);
                CheckDistinctRows(merged.replaced, scene, removed.indexes);
                CheckRows(m.fromOther[c], scene + appended.size() - removed.indexes.size());
                records_.CheckAll(after);
                records_.CheckAll(appended);
            });
        }
        records_.CheckHeader(m.headerAfter);
    }

    template <typename T>
    struct KindOf {
        using type = T;
    };
    template <typename F>
    static void ForEachKind(const RecordsTakenOut& out, F&& f) {
        f(out.objects, KindOf<standobj>{});
        f(out.definitions, KindOf<definition>{});
        f(out.initScripts, KindOf<initscript>{});
        f(out.uvScrollings, KindOf<UVScrolling>{});
    }

    RecordCheck records_;
};

// Steps undone and redone on a document, each checked first; on an error the document is
// taken back to where it stood, each step done again or taken back in reverse order.
class CheckedWalk {
  public:
    CheckedWalk(std::deque<History::Entry>& entries, SceneDocument& document)
        : entries_(entries), document_(document) {}
    CheckedWalk(const CheckedWalk&) = delete;
    CheckedWalk& operator=(const CheckedWalk&) = delete;

    void Undo(size_t i) {
        check_.BeforeUndo(entries_[i].step, document_);
        velmoran::Undo(entries_[i].step, document_);
        walked_.push_back({i, true});
    }
    void Redo(size_t i) {
        check_.BeforeRedo(entries_[i].step, document_);
        velmoran::Redo(entries_[i].step, document_);
        walked_.push_back({i, false});
    }
    // The document as it stood before the first step.
    void TakeBack() {
        for (auto it = walked_.rbegin(); it != walked_.rend(); ++it) {
            if (it->undone)
                velmoran::Redo(entries_[it->index].step, document_);
            else
                velmoran::Undo(entries_[it->index].step, document_);
        }
        walked_.clear();
    }

  private:
    struct Walked {
        size_t index = 0;
        bool undone = false;
    };
    std::deque<History::Entry>& entries_;
    SceneDocument& document_;
    StepCheck check_;
    std::vector<Walked> walked_;
};

void PutStep(Body& b, const Step& step) {
    b.U8(static_cast<uint8_t>(Kind(step)));
    std::visit(
        [&](const auto& s) {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, MergeStep>)
                PutMerge(b, s, s.undone);
            else
                Put(b, s);
        },
        step);
}

// A step read; a merge's side that is the document's is not taken yet.
Step GetStep(BodyReader& in, SceneDocument& d, std::optional<ReadMerge>& merge) {
    const uint8_t kind = in.U8();
    switch (static_cast<StepKind>(kind)) {
        case StepKind::kRename:
            return GetRename(in, d);
        case StepKind::kImport: {
            ImportStep step;
            Get(in, d, step);
            return step;
        }
        case StepKind::kSceneImport: {
            SceneImportStep step;
            Get(in, d, step);
            return step;
        }
        case StepKind::kDrawDistance:
            return DrawDistanceStep{in.U32()};
        case StepKind::kDelete:
            return DeleteStep{GetRemoved(in, d, true)};
        case StepKind::kMerge:
            merge = GetMerge(in, d);
            if (merge->ownAfter != merge->step.undone)
                throw DamagedEntry{};
            return MergeStep{};
    }
    throw DamagedEntry{};
}

template <typename Read>
decltype(auto) Reading(Read&& read) {
    try {
        return read();
    } catch (const DamagedEntry&) {
        throw Error(kNotFitting);
    }
}

}  // namespace

std::string EncodeHistory(const History& history) {
    Body b;
    b.U64(history.size());
    b.U64(history.done());
    b.U8(history.saved() ? 1 : 0);
    b.U64(history.saved().value_or(0));
    for (const History::Entry& entry : history.entries()) {
        b.U64(entry.bytes);
        PutStep(b, entry.step);
    }
    return std::move(b).Take();
}

void DecodeHistory(std::string_view bytes, SceneDocument& document, History& history) {
    std::deque<History::Entry> entries;
    std::vector<std::optional<ReadMerge>> merges;
    size_t done = 0;
    std::optional<size_t> saved;
    Reading([&] {
        BodyReader in(bytes);
        entries.resize(in.Count(10));
        merges.resize(entries.size());
        done = GetSize(in);
        const bool hasSaved = in.Bool();
        const size_t savedAt = GetSize(in);
        if (done > entries.size() || savedAt > entries.size())
            throw DamagedEntry{};
        if (hasSaved)
            saved = savedAt;
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].bytes = GetSize(in);
            entries[i].step = GetStep(in, document, merges[i]);
        }
        in.End();
    });
    // Every step is checked against the document where it stands as it is undone or redone:
    // the done ones undone down to the start and redone, the undone ones redone up to the end
    // and undone again. A merge takes the document's side there too, just before its turn.
    // A step that does not fit leaves the document as it stood (the names and records read
    // stay in its store until it goes).
    CheckedWalk walk(entries, document);
    try {
        const auto take = [&](size_t i) {
            if (merges[i]) {
                TakeDocumentSide(*merges[i], document);
                entries[i].step = std::move(merges[i]->step);
                merges[i].reset();
            }
        };
        for (size_t i = done; i-- > 0;) {
            take(i);
            walk.Undo(i);
        }
        for (size_t i = 0; i < done; ++i)
            walk.Redo(i);
        for (size_t i = done; i < entries.size(); ++i) {
            take(i);
            walk.Redo(i);
        }
        for (size_t i = entries.size(); i-- > done;)
            walk.Undo(i);
    } catch (...) {
        walk.TakeBack();
        throw;
    }
    history.Replace(std::move(entries), done, saved, document);
}

std::string EncodeMergeStep(const MergeStep& step) {
    Body b;
    PutMerge(b, step, /*ownAfter=*/true);
    return std::move(b).Take();
}

MergeStep RedoEncodedMerge(std::string_view bytes, SceneDocument& document) {
    ReadMerge read = Reading([&] {
        BodyReader in(bytes);
        ReadMerge merge = GetMerge(in, document);
        in.End();
        if (!merge.ownAfter)
            throw DamagedEntry{};
        return merge;
    });
    TakeDocumentSide(read, document);
    StepCheck check;
    check.BeforeRedo(read.step, document);
    RedoMerge(document, read.step.merge);
    read.step.undone = false;
    return std::move(read.step);
}

}  // namespace velmoran
