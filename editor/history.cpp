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

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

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

void Trade(RenameStep& step, SceneDocument& document) {
    WithCollection(document, step.category, [&](auto& records) {
        for (RenamedRecord& kept : step.records)
            TradeName(records[kept.index], kept, document.sceneHeader.rootSize);
    });
}

// Calls f(collection of the document, the same collection of `out`, category) for each kind.
template <typename F>
void ForEachCollection(SceneDocument& document, RecordsTakenOut& out, F&& f) {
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

void TradeHeader(ImportStep& step, SceneDocument& document) {
    std::swap(step.rootSize, document.sceneHeader.rootSize);
    std::swap(step.hadUvScrollingSection, document.hadUvScrollingSection);
}

void UndoImport(ImportStep& step, SceneDocument& document) {
    ForEachCollection(document, step.undone, [&](auto&, auto& out, Category c) {
        out.reserve(step.appended[static_cast<size_t>(c)]);
    });
    ForEachCollection(document, step.undone, [&](auto& records, auto& out, Category c) {
        MoveLast(records, out, step.appended[static_cast<size_t>(c)]);
    });
    TradeHeader(step, document);
}

void RedoImport(ImportStep& step, SceneDocument& document) {
    ForEachCollection(document, step.undone, [&](auto& records, auto&, Category c) {
        records.reserve(records.size() + step.appended[static_cast<size_t>(c)]);
    });
    ForEachCollection(document, step.undone, [&](auto& records, auto& out, Category c) {
        MoveLast(out, records, step.appended[static_cast<size_t>(c)]);
    });
    TradeHeader(step, document);
}

std::array<size_t, 4> Counts(const SceneDocument& document) {
    std::array<size_t, 4> count{};
    for (const Category category :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther})
        count[static_cast<size_t>(category)] = RecordCount(document, category);
    return count;
}

// The removed records go back to their places; the step keeps their places only.
void UndoDelete(DeleteStep& step, SceneDocument& document) {
    RestoreRecords(document, step.removed);
    std::visit([](auto& records) { std::remove_reference_t<decltype(records)>().swap(records); },
               step.removed.records);
}

void RedoDelete(DeleteStep& step, SceneDocument& document) {
    step.removed = RemoveRecords(document, step.removed.category, step.removed.indexes);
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
        Trade(step, document);
        Step made(std::move(step));
        Release(made, document);
        throw;
    }
    if (step.records.size() < step.records.capacity() / 2)
        step.records.shrink_to_fit();
    return step;
}

// What a step just done to `document` keeps, counted against the history's limit.
size_t KeptBytes(const Step& step, const SceneDocument& document) {
    size_t bytes = 0;
    if (const auto* rename = std::get_if<RenameStep>(&step)) {
        bytes += rename->records.capacity() * sizeof(RenamedRecord);
        WithCollection(document, rename->category, [&](const auto& records) {
            for (const RenamedRecord& record : rename->records)
                bytes += record.name.size() + records[record.index].name.size();
        });
    } else if (const auto* import = std::get_if<ImportStep>(&step)) {
        auto count = [&](const auto& records, Category c) {
            const size_t appended = import->appended[static_cast<size_t>(c)];
            for (size_t i = records.size() - appended; i < records.size(); ++i) {
                bytes += sizeof(records[i]);
                ForEachView(records[i], [&](const Bytes& view) { bytes += view.size(); });
            }
        };
        count(document.objects, Category::kObjects);
        count(document.definitions, Category::kDefinitions);
        count(document.initScripts, Category::kInitScripts);
        count(document.uvScrollings, Category::kOther);
    }
    return bytes;
}

}  // namespace

Text StepName(const Step& step) {
    return std::visit(Overloaded{
                          [](const RenameStep&) { return Text::kRenameStep; },
                          [](const ImportStep& s) {
                              return s.fromScene ? Text::kImportSceneStep : Text::kImportStep;
                          },
                          [](const DrawDistanceStep&) { return Text::kDrawDistanceStep; },
                          [](const DeleteStep&) { return Text::kDeleteStep; },
                      },
                      step);
}

RenameStep RenameRecords(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix) {
    CheckRenames(document, category, indices, prefix, postfix);
    return RenameChecked(document, category, indices, prefix, postfix);
}

void Release(Step& step, SceneDocument& document) {
    ByteStore& store = *document.store;
    if (auto* rename = std::get_if<RenameStep>(&step)) {
        for (RenamedRecord& record : rename->records)
            store.Release(std::exchange(record.name, Bytes()));
    } else if (auto* import = std::get_if<ImportStep>(&step)) {
        ForEachCollection(document, import->undone, [&](auto&, auto& out, Category) {
            for (auto& record : out)
                ForEachView(record,
                            [&](Bytes& view) { store.Release(std::exchange(view, Bytes())); });
            std::decay_t<decltype(out)>().swap(out);
        });
    }
}

DeleteStep DeleteRecords(SceneDocument& document, Category category, std::vector<size_t> indices) {
    return DeleteStep{RemoveRecords(document, category, std::move(indices))};
}

std::optional<ImportStep> CopyRecordsFrom(const SceneDocument& source, Category category,
                                          std::vector<size_t> indices, SceneDocument& document) {
    CheckRecordIndexes(source, category, indices);
    ImportStep step;
    step.fromScene = true;
    step.rootSize = document.sceneHeader.rootSize;
    step.hadUvScrollingSection = document.hadUvScrollingSection;
    const std::array<size_t, 4> before = Counts(document);
    CopyRecords(source, category, std::move(indices), document);
    const std::array<size_t, 4> after = Counts(document);
    std::optional<Category> first;
    // A record lands in the category its chunk's tag names, as an import of its export would.
    for (size_t c = 0; c < after.size(); ++c) {
        step.appended[c] = after[c] - before[c];
        if (step.appended[c] > 0 && (!first || static_cast<Category>(c) == category))
            first = static_cast<Category>(c);
    }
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
    const auto noteAppended = [&] {
        const std::array<size_t, 4> after = Counts(document);
        for (size_t c = 0; c < after.size(); ++c)
            step.appended[c] = after[c] - before[c];
    };
    std::optional<Category> first;
    try {
        for (const std::string& path : paths) {
            onFile(path);
            const Category category = ImportDncFile(env, path, document, progress);
            if (!first)
                first = category;
        }
    } catch (...) {
        noteAppended();
        Step taken(std::move(step));
        Undo(taken, document);
        Release(taken, document);
        throw;
    }
    if (!first)
        return std::nullopt;
    noteAppended();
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

void Undo(Step& step, SceneDocument& document) {
    std::visit(Overloaded{
                   [&](RenameStep& s) { Trade(s, document); },
                   [&](ImportStep& s) { UndoImport(s, document); },
                   [&](DrawDistanceStep& s) { std::swap(s.bits, DrawDistanceBits(document)); },
                   [&](DeleteStep& s) { UndoDelete(s, document); },
               },
               step);
}

void Redo(Step& step, SceneDocument& document) {
    std::visit(Overloaded{
                   [&](RenameStep& s) { Trade(s, document); },
                   [&](ImportStep& s) { RedoImport(s, document); },
                   [&](DrawDistanceStep& s) { std::swap(s.bits, DrawDistanceBits(document)); },
                   [&](DeleteStep& s) { RedoDelete(s, document); },
               },
               step);
}

Touched TouchedRows(const Step& step, const SceneDocument& document, bool undone) {
    Touched touched;
    if (const auto* rename = std::get_if<RenameStep>(&step)) {
        touched.category = rename->category;
        touched.rows.reserve(rename->records.size());
        for (const RenamedRecord& record : rename->records)
            touched.rows.push_back(record.index);
    } else if (const auto* import = std::get_if<ImportStep>(&step)) {
        touched.category = import->category;
        const size_t count = RecordCount(document, import->category);
        const size_t appended = import->appended[static_cast<size_t>(import->category)];
        if (!undone) {
            touched.rows.reserve(appended);
            for (size_t row = count - appended; row < count; ++row)
                touched.rows.push_back(row);
        } else if (count > 0) {
            // The records are gone: the end of the list, where they stood, comes into view.
            touched.shownRow = count - 1;
        }
    } else if (const auto* deleted = std::get_if<DeleteStep>(&step)) {
        const RemovedRecords& removed = deleted->removed;
        touched.category = removed.category;
        if (undone) {
            touched.rows = removed.indexes;
        } else if (const size_t count = RecordCount(document, removed.category);
                   count > 0 && !removed.indexes.empty()) {
            // The row after the last removed one, in the list without them.
            const size_t after = removed.indexes.back() + 1 - removed.indexes.size();
            touched.rows = {std::min(after, count - 1)};
        }
    }
    if (!touched.rows.empty())
        touched.shownRow = touched.rows.front();
    return touched;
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
    const size_t bytes = sizeof(Entry) + KeptBytes(step, document);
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

bool History::Rename(SceneDocument& document, Category category, const std::vector<size_t>& indices,
                     std::string_view prefix, std::string_view postfix) {
    CheckRenames(document, category, indices, prefix, postfix);
    if (!prefix.empty() || !postfix.empty())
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
