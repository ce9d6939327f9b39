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
    // A merge takes the document's side where the document stands as that side: the steps are
    // undone down to it and redone again, and the undone ones redone up to it and undone again.
    if (std::any_of(merges.begin(), merges.end(), [](const auto& m) { return m.has_value(); })) {
        const auto take = [&](size_t i) {
            if (merges[i]) {
                TakeDocumentSide(*merges[i], document);
                entries[i].step = std::move(merges[i]->step);
            }
        };
        for (size_t i = done; i-- > 0;) {
            take(i);
            Undo(entries[i].step, document);
        }
        for (size_t i = 0; i < done; ++i)
            Redo(entries[i].step, document);
        for (size_t i = done; i < entries.size(); ++i) {
            take(i);
            Redo(entries[i].step, document);
        }
        for (size_t i = entries.size(); i-- > done;)
            Undo(entries[i].step, document);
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
    RedoMerge(document, read.step.merge);
    read.step.undone = false;
    return std::move(read.step);
}

}  // namespace velmoran
