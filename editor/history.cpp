// The undo history: its steps, what each one undoes and redoes, and the saved point.

#include "editor/history.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "ops/exchange.h"
#include "ops/rename.h"

namespace velmoran {
namespace {

// Gives the record the kept name and count and keeps the record's: its size and rootSize move
// by the change of the count, in 32-bit arithmetic, as the rename moved them.
template <typename Record>
void TradeName(Record& record, RenamedRecord& kept, uint32_t& rootSize) {
    const auto now = static_cast<uint32_t>(record.nameCount());
    const auto other = static_cast<uint32_t>(kept.count);
    record.size = record.size - now + other;
    rootSize = rootSize - now + other;
    const int32_t count = kept.count;
    kept.count = record.nameCount();
    record.nameCount() = count;
    const Bytes name = kept.name;
    kept.name = record.name;
    record.name = name;
}

// Calls f(collection of the document, the same collection of `out`, category) for each kind.
template <typename Document, typename Out, typename F>
void ForEachCollection(Document& document, Out& out, F&& f) {
    f(document.objects, out.objects, Category::kObjects);
    f(document.definitions, out.definitions, Category::kDefinitions);
    f(document.initScripts, out.initScripts, Category::kInitScripts);
    f(document.uvScrollings, out.uvScrollings, Category::kOther);
}

// Moves the last `count` records of `from` to the end of `to`. Both ends have room reserved
// first, so that an import is taken out or put back whole or not at all.
template <typename Record>
void MoveLast(std::vector<Record>& from, std::vector<Record>& to, size_t count) {
    to.insert(to.end(), from.end() - static_cast<std::ptrdiff_t>(count), from.end());
    from.resize(from.size() - count);
    if (from.empty())
        std::vector<Record>().swap(from);
}

// The memory of `records` and of the bytes they look into.
template <typename Record>
size_t RecordBytes(const Record* records, size_t count) {
    size_t bytes = count * sizeof(Record);
    for (size_t i = 0; i < count; ++i)
        ForEachView(records[i], [&](const Bytes& view) { bytes += view.size(); });
    return bytes;
}

// Gives every view of `records` back to `store` and lets the records go.
template <typename Record>
void ReleaseRecords(std::vector<Record>& records, ByteStore& store) {
    for (Record& record : records)
        ForEachView(record, [&](Bytes& view) { store.Release(std::exchange(view, Bytes())); });
    std::vector<Record>().swap(records);
}

std::array<size_t, 4> Counts(const SceneDocument& document) {
    std::array<size_t, 4> count{};
    for (const Category category :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther})
        count[static_cast<size_t>(category)] = RecordCount(document, category);
    return count;
}

uint32_t& DrawDistanceBits(SceneDocument& document) {
    return document.sceneHeader.settings[kDrawDistanceSetting].value;
}

void CheckRenames(const SceneDocument& document, Category category,
                  const std::vector<size_t>& indices, std::string_view prefix,
                  std::string_view postfix) {
    for (const size_t index : indices)
        CheckRename(document, category, index, prefix, postfix);
}

// RenameRecords once the records have been checked.
RenameStep RenameChecked(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix) {
    RenameStep step{category, {}};
    try {
        step.records.reserve(indices.size());
        WithCollection(document, category, [&](auto& records) {
            for (const size_t index : indices) {
                auto& record = records.at(index);
                const RenamedRecord before{index, record.nameCount(), record.name};
                RenameRecord(document, category, index, prefix, postfix);
                // A name that stays as it was (no prefix, no postfix, a final NUL) is no change.
                if (record.name.data() != before.name.data())
                    step.records.push_back(before);
            }
        });
    } catch (...) {
        // The records get their names back, and the new names go.
        step.Undo(document);
        step.Release(document);
        throw;
    }
    if (step.records.size() < step.records.capacity() / 2)
        step.records.shrink_to_fit();
    return step;
}

// The appended records of a step made from the counts before and after, or nothing when none
// was appended. The category shown is `preferred` when records landed there, else the first
// with records.
std::optional<Category> NoteAppended(AppendedRecords& step, const std::array<size_t, 4>& before,
                                     const SceneDocument& document,
                                     std::optional<Category> preferred) {
    const std::array<size_t, 4> after = Counts(document);
    std::optional<Category> first;
    for (size_t c = 0; c < after.size(); ++c) {
        step.appended[c] = after[c] - before[c];
        if (step.appended[c] > 0 && (!first || static_cast<Category>(c) == preferred))
            first = static_cast<Category>(c);
    }
    return first;
}

}  // namespace

// ---- a rename: the kept names traded with the document's, both ways

void RenameStep::Undo(SceneDocument& document) {
    WithCollection(document, category, [&](auto& collection) {
        for (RenamedRecord& kept : records)
            TradeName(collection[kept.index], kept, document.sceneHeader.rootSize);
    });
}

void RenameStep::Redo(SceneDocument& document) {
    Undo(document);
}

size_t RenameStep::KeptBytes(const SceneDocument& document) const {
    size_t bytes = records.capacity() * sizeof(RenamedRecord);
    WithCollection(document, category, [&](const auto& collection) {
        for (const RenamedRecord& record : records)
            bytes += record.name.size() + collection[record.index].name.size();
    });
    return bytes;
}

void RenameStep::Release(SceneDocument& document) {
    for (RenamedRecord& record : records)
        document.store->Release(std::exchange(record.name, Bytes()));
}

Touched RenameStep::TouchedRows(const SceneDocument&, bool) const {
    Touched touched;
    touched.category = category;
    touched.rows.reserve(records.size());
    for (const RenamedRecord& record : records)
        touched.rows.push_back(record.index);
    return touched;
}

// ---- an import: the appended records taken off the ends and put back

void AppendedRecords::Undo(SceneDocument& document) {
    ForEachCollection(document, undone, [&](auto&, auto& out, Category c) {
        out.reserve(appended[static_cast<size_t>(c)]);
    });
    ForEachCollection(document, undone, [&](auto& records, auto& out, Category c) {
        MoveLast(records, out, appended[static_cast<size_t>(c)]);
    });
    std::swap(rootSize, document.sceneHeader.rootSize);
    std::swap(hadUvScrollingSection, document.hadUvScrollingSection);
}

void AppendedRecords::Redo(SceneDocument& document) {
    ForEachCollection(document, undone, [&](auto& records, auto&, Category c) {
        records.reserve(records.size() + appended[static_cast<size_t>(c)]);
    });
    ForEachCollection(document, undone, [&](auto& records, auto& out, Category c) {
        MoveLast(out, records, appended[static_cast<size_t>(c)]);
    });
    std::swap(rootSize, document.sceneHeader.rootSize);
    std::swap(hadUvScrollingSection, document.hadUvScrollingSection);
}

size_t AppendedRecords::KeptBytes(const SceneDocument& document) const {
    size_t bytes = 0;
    ForEachCollection(document, undone, [&](const auto& records, const auto&, Category c) {
        const size_t count = appended[static_cast<size_t>(c)];
        bytes += RecordBytes(records.data() + (records.size() - count), count);
    });
    return bytes;
}

void AppendedRecords::Release(SceneDocument& document) {
    ForEachCollection(document, undone,
                      [&](auto&, auto& out, Category) { ReleaseRecords(out, *document.store); });
}

Touched AppendedRecords::TouchedRows(const SceneDocument& document, bool isUndone) const {
    Touched touched;
    touched.category = category;
    const size_t count = RecordCount(document, category);
    const size_t added = appended[static_cast<size_t>(category)];
    if (!isUndone) {
        touched.rows.reserve(added);
        for (size_t row = count - added; row < count; ++row)
            touched.rows.push_back(row);
    } else if (count > 0) {
        // The records are gone: the end of the list, where they stood, comes into view.
        touched.shownRow = count - 1;
    }
    return touched;
}

// ---- a draw distance: the kept bits traded with the header's

void DrawDistanceStep::Undo(SceneDocument& document) {
    std::swap(bits, DrawDistanceBits(document));
}

// ---- a deletion: the removed records put back at their places and taken out again

void DeleteStep::Undo(SceneDocument& document) {
    RestoreRecords(document, removed);
    // The records are the document's again; the step keeps their places only.
    std::visit([](auto& records) { std::remove_reference_t<decltype(records)>().swap(records); },
               removed.records);
}

void DeleteStep::Redo(SceneDocument& document) {
    removed = RemoveRecords(document, removed.category, removed.indexes);
}

size_t DeleteStep::KeptBytes(const SceneDocument&) const {
    return removed.indexes.capacity() * sizeof(size_t) +
           std::visit(
               [](const auto& records) { return RecordBytes(records.data(), records.size()); },
               removed.records);
}

void DeleteStep::Release(SceneDocument& document) {
    std::visit([&](auto& records) { ReleaseRecords(records, *document.store); }, removed.records);
}

Touched DeleteStep::TouchedRows(const SceneDocument& document, bool undone) const {
    Touched touched;
    touched.category = removed.category;
    if (undone) {
        touched.rows = removed.indexes;
    } else if (const size_t count = RecordCount(document, removed.category);
               count > 0 && !removed.indexes.empty()) {
        // The row after the last removed one, in the list without them.
        const size_t after = removed.indexes.back() + 1 - removed.indexes.size();
        touched.rows = {std::min(after, count - 1)};
    }
    return touched;
}

// ---- a merge: its changes taken back and done again

void MergeStep::Undo(SceneDocument& document) {
    UndoMerge(document, merge);
    undone = true;
}

void MergeStep::Redo(SceneDocument& document) {
    RedoMerge(document, merge);
    undone = false;
}

size_t MergeStep::KeptBytes(const SceneDocument&) const {
    size_t bytes = sizeof(MergeStep);
    auto count = [&](const RecordList& list) {
        std::visit(
            [&](const auto& records) { bytes += RecordBytes(records.data(), records.size()); },
            list);
    };
    for (const MergedCategory& merged : merge.categories) {
        bytes += merged.replaced.capacity() * sizeof(size_t) +
                 merged.removed.indexes.capacity() * sizeof(size_t);
        count(merged.before);
        count(merged.after);
        count(merged.appended);
        count(merged.removed.records);
    }
    for (const std::vector<size_t>& rows : merge.fromOther)
        bytes += rows.capacity() * sizeof(size_t);
    return bytes;
}

void MergeStep::Release(SceneDocument& document) {
    auto release = [&](RecordList& list) {
        std::visit([&](auto& records) { ReleaseRecords(records, *document.store); }, list);
    };
    for (MergedCategory& merged : merge.categories) {
        if (undone) {
            release(merged.after);
            release(merged.appended);
        } else {
            release(merged.before);
            release(merged.removed.records);
        }
    }
    // A title taken from the mod is a piece of its own; the one it replaced may be too.
    const Bytes title = undone ? merge.headerAfter.title : merge.headerBefore.title;
    if (merge.headerAfter.title.data() != merge.headerBefore.title.data())
        document.store->Release(title);
}

Touched MergeStep::TouchedRows(const SceneDocument&, bool isUndone) const {
    Touched touched;
    touched.category = category;
    if (!isUndone) {
        touched.rows = merge.fromOther[static_cast<size_t>(category)];
    } else {
        // The records the mod replaced are back as they were.
        touched.rows = merge.categories[static_cast<size_t>(category)].replaced;
        std::sort(touched.rows.begin(), touched.rows.end());
    }
    return touched;
}

// ---- the operations on any step

StepKind Kind(const Step& step) {
    return std::visit([](const auto& s) { return std::decay_t<decltype(s)>::kKind; }, step);
}

Text StepName(const Step& step) {
    return std::visit([](const auto& s) { return s.Name(); }, step);
}

void Undo(Step& step, SceneDocument& document) {
    std::visit([&](auto& s) { s.Undo(document); }, step);
}

void Redo(Step& step, SceneDocument& document) {
    std::visit([&](auto& s) { s.Redo(document); }, step);
}

size_t KeptBytes(const Step& step, const SceneDocument& document) {
    return std::visit([&](const auto& s) { return s.KeptBytes(document); }, step);
}

void Release(Step& step, SceneDocument& document) {
    std::visit([&](auto& s) { s.Release(document); }, step);
}

Touched TouchedRows(const Step& step, const SceneDocument& document, bool undone) {
    Touched touched =
        std::visit([&](const auto& s) { return s.TouchedRows(document, undone); }, step);
    if (!touched.rows.empty())
        touched.shownRow = touched.rows.front();
    return touched;
}

// ---- the changes

RenameStep RenameRecords(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix) {
    CheckRenames(document, category, indices, prefix, postfix);
    return RenameChecked(document, category, indices, prefix, postfix);
}

DeleteStep DeleteRecords(SceneDocument& document, Category category, std::vector<size_t> indices) {
    return DeleteStep{RemoveRecords(document, category, std::move(indices))};
}

std::optional<SceneImportStep> CopyRecordsFrom(const SceneDocument& source, Category category,
                                               std::vector<size_t> indices,
                                               SceneDocument& document) {
    CheckRecordIndexes(source, category, indices);
    SceneImportStep step;
    step.rootSize = document.sceneHeader.rootSize;
    step.hadUvScrollingSection = document.hadUvScrollingSection;
    const std::array<size_t, 4> before = Counts(document);
    CopyRecords(source, category, std::move(indices), document);
    // A record lands in the category its chunk's tag names, as an import of its export would.
    const std::optional<Category> first = NoteAppended(step, before, document, category);
    if (!first)
        return std::nullopt;
    step.category = *first;
    return step;
}

std::optional<ImportStep> ImportFiles(Env& env, const std::vector<std::string>& paths,
                                      SceneDocument& document,
                                      const std::function<void(const std::string&)>& onFile,
                                      const ProgressCallback& progress) {
    ImportStep step;
    // rootSize and the section mark the step keeps are those before the import; the document
    // holds the new ones.
    step.rootSize = document.sceneHeader.rootSize;
    step.hadUvScrollingSection = document.hadUvScrollingSection;
    const std::array<size_t, 4> before = Counts(document);
    std::optional<Category> first;
    try {
        for (const std::string& path : paths) {
            onFile(path);
            const Category category = ImportDncFile(env, path, document, progress);
            if (!first)
                first = category;
        }
    } catch (...) {
        NoteAppended(step, before, document, std::nullopt);
        step.Undo(document);
        step.Release(document);
        throw;
    }
    if (!first)
        return std::nullopt;
    NoteAppended(step, before, document, std::nullopt);
    step.category = *first;
    return step;
}

std::optional<DrawDistanceStep> ChangeDrawDistance(SceneDocument& document, float value) {
    const uint32_t before = DrawDistanceBits(document);
    SetDrawDistance(document.sceneHeader, value);
    if (DrawDistanceBits(document) == before)
        return std::nullopt;
    return DrawDistanceStep{before};
}

size_t HistoryLimit(uint64_t sceneBytes) {
    const uint64_t limit = std::max(kHistoryMinimumLimit, sceneBytes);
    return static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX));
}

void History::Clear(size_t limit) {
    steps_.clear();
    done_ = 0;
    saved_ = 0;
    memory_ = 0;
    limit_ = limit;
}

void History::DropUndone(SceneDocument& document) {
    while (steps_.size() > done_) {
        Entry& entry = steps_.back();
        velmoran::Release(entry.step, document);
        memory_ -= entry.bytes;
        steps_.pop_back();
    }
    if (saved_ && *saved_ > done_)
        saved_.reset();
}

void History::DropOldest(SceneDocument& document) {
    Entry& entry = steps_.front();
    velmoran::Release(entry.step, document);
    memory_ -= entry.bytes;
    steps_.pop_front();
    --done_;
    // The saved state came before the dropped step: no undo reaches it any more.
    if (saved_ && (*saved_)-- == 0)
        saved_.reset();
}

void History::Add(Step step, SceneDocument& document) {
    DropUndone(document);
    const size_t bytes = sizeof(Entry) + velmoran::KeptBytes(step, document);
    Entry entry{std::move(step), bytes};
    try {
        steps_.push_back(std::move(entry));
    } catch (...) {
        velmoran::Undo(entry.step, document);
        velmoran::Release(entry.step, document);
        throw;
    }
    ++done_;
    memory_ += bytes;
    while (steps_.size() > 1 && memory_ > limit_)
        DropOldest(document);
}

void History::Replace(std::deque<Entry> entries, size_t done, std::optional<size_t> saved,
                      SceneDocument& document) {
    for (Entry& entry : steps_)
        velmoran::Release(entry.step, document);
    steps_ = std::move(entries);
    done_ = done;
    saved_ = saved;
    memory_ = 0;
    for (const Entry& entry : steps_)
        memory_ += entry.bytes;
}

bool History::Rename(SceneDocument& document, Category category, const std::vector<size_t>& indices,
                     std::string_view prefix, std::string_view postfix) {
    CheckRenames(document, category, indices, prefix, postfix);
    // A rename of no record makes no step, and leaves the undone ones.
    if ((!prefix.empty() || !postfix.empty()) && !indices.empty())
        DropUndone(document);
    RenameStep step = RenameChecked(document, category, indices, prefix, postfix);
    if (step.records.empty())
        return false;
    Add(std::move(step), document);
    return true;
}

const Step& History::Undo(SceneDocument& document) {
    Step& step = steps_[done_ - 1].step;
    velmoran::Undo(step, document);
    --done_;
    return step;
}

const Step& History::Redo(SceneDocument& document) {
    Step& step = steps_[done_].step;
    velmoran::Redo(step, document);
    ++done_;
    return step;
}

}  // namespace velmoran
