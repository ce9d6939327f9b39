// The undo history: its steps, what each one undoes and redoes, and the saved point.

#include "editor/history.h"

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

uint32_t& DrawDistanceBits(SceneDocument& document) {
    return document.sceneHeader.settings[kDrawDistanceSetting].value;
}

}  // namespace

Text StepName(const Step& step) {
    return std::visit(Overloaded{
                          [](const RenameStep&) { return Text::kRenameStep; },
                          [](const ImportStep&) { return Text::kImportStep; },
                          [](const DrawDistanceStep&) { return Text::kDrawDistanceStep; },
                      },
                      step);
}

RenameStep RenameRecords(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix) {
    for (const size_t index : indices)
        CheckRename(document, category, index, prefix, postfix);
    RenameStep step{category, {}};
    step.records.reserve(indices.size());
    WithCollection(document, category, [&](auto& records) {
        try {
            for (const size_t index : indices) {
                auto& record = records.at(index);
                const RenamedRecord before{index, record.nameCount(), record.name};
                RenameRecord(document, category, index, prefix, postfix);
                // A name that stays as it was (no prefix, no postfix, a final NUL) is no change.
                if (record.name.data() != before.name.data())
                    step.records.push_back(before);
            }
        } catch (...) {
            Trade(step, document);
            throw;
        }
    });
    if (step.records.size() < step.records.capacity() / 2)
        step.records.shrink_to_fit();
    return step;
}

std::optional<ImportStep> ImportFiles(Env& env, const std::vector<std::string>& paths,
                                      SceneDocument& document,
                                      const std::function<void(const std::string&)>& onFile) {
    ImportStep step;
    // rootSize and the section mark the step keeps are those before the import; the document
    // holds the new ones.
    step.rootSize = document.sceneHeader.rootSize;
    step.hadUvScrollingSection = document.hadUvScrollingSection;
    const auto counts = [&] {
        std::array<size_t, 4> count{};
        for (const Category category :
             {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther})
            count[static_cast<size_t>(category)] = RecordCount(document, category);
        return count;
    };
    const std::array<size_t, 4> before = counts();
    const auto noteAppended = [&] {
        const std::array<size_t, 4> after = counts();
        for (size_t c = 0; c < after.size(); ++c)
            step.appended[c] = after[c] - before[c];
    };
    std::optional<Category> first;
    try {
        for (const std::string& path : paths) {
            onFile(path);
            const std::optional<Category> category = ImportDncFile(env, path, document);
            if (!first)
                first = category;
        }
    } catch (...) {
        noteAppended();
        UndoImport(step, document);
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
               },
               step);
}

void Redo(Step& step, SceneDocument& document) {
    std::visit(Overloaded{
                   [&](RenameStep& s) { Trade(s, document); },
                   [&](ImportStep& s) { RedoImport(s, document); },
                   [&](DrawDistanceStep& s) { std::swap(s.bits, DrawDistanceBits(document)); },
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
    }
    if (!touched.rows.empty())
        touched.shownRow = touched.rows.front();
    return touched;
}

void History::Clear() {
    steps_.clear();
    done_ = 0;
    saved_ = 0;
}

void History::Add(Step step, SceneDocument& document) {
    try {
        steps_.reserve(done_ + 1);
    } catch (...) {
        velmoran::Undo(step, document);
        throw;
    }
    steps_.resize(done_);
    if (saved_ && *saved_ > done_)
        saved_.reset();
    steps_.push_back(std::move(step));
    ++done_;
}

const Step& History::Undo(SceneDocument& document) {
    Step& step = steps_[done_ - 1];
    velmoran::Undo(step, document);
    --done_;
    return step;
}

const Step& History::Redo(SceneDocument& document) {
    Step& step = steps_[done_];
    velmoran::Redo(step, document);
    ++done_;
    return step;
}

}  // namespace velmoran
