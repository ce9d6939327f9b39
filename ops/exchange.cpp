// Exchange files (.dnc): one record's chunk exported, and imported onto the end of its
// collection.

#include "ops/exchange.h"

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"

namespace velmoran {
namespace {

template <typename Record>
void ExportChunk(Env& env, const std::string& path, const Record& record) {
    auto file = env.Create(path);
    FileWriter out(*file, 64 * 1024);  // exchange files are small
    WriteRecordChunk(out, record);
    out.Flush();
    file->Close();
}

// An object's or definition's size must be the file's length: a scene marks the end of such
// a chunk by its size alone, so a size that differs would end the record elsewhere when the
// saved scene is read again.
void CheckSizeIsLength(uint32_t size, size_t length) {
    if (size != length) {
        throw Error("Cannot import: the chunk's size field is " + std::to_string(size) +
                    " but the file is " + std::to_string(length) +
                    " bytes long; the scene would not open again");
    }
}

// An object or definition runs to the end of the file: its tail is everything after the name.
template <typename Record>
void AppendToEnd(ByteWindow& in, std::vector<Record>& records) {
    Record r;
    ReadChunk(in, 0, r, TailEnd::kAtEndOfFile);
    CheckSizeIsLength(r.size, in.size());
    records.push_back(r);
}

template <typename Record>
void Append(ByteWindow& in, std::vector<Record>& records) {
    Record r;
    ReadChunk(in, 0, r);
    records.push_back(r);
}

// Reads the one chunk of an exchange file whose bytes the document keeps, and appends it.
std::optional<Category> AppendExchangeRecord(std::string_view kept, SceneDocument& document) {
    ByteWindow in(kept);
    switch (in.U16(0)) {
        case kObjectTag:
            AppendToEnd(in, document.objects);
            return Category::kObjects;
        case kDefinitionTag:
            AppendToEnd(in, document.definitions);
            return Category::kDefinitions;
        case kUvScrollingTag:
            Append(in, document.uvScrollings);
            // The scene has the section now, as it will when saved and opened again.
            document.hadUvScrollingSection = true;
            return Category::kOther;
        case kInitScriptTag:
            Append(in, document.initScripts);
            return Category::kInitScripts;
        default:
            return std::nullopt;
    }
}

// Appends the record of an exchange file's bytes and raises rootSize by their whole length.
// The document keeps the bytes only when a record was appended.
std::optional<Category> Import(std::string_view bytes, SceneDocument& document) {
    std::string_view kept = document.Keep(bytes);
    std::optional<Category> category;
    try {
        category = AppendExchangeRecord(kept, document);
    } catch (...) {
        document.store->ForgetLast();
        throw;
    }
    if (!category) {
        document.store->ForgetLast();
        return std::nullopt;
    }
    // The record's views look into the kept piece in place of the one that Keep counted.
    WithCollection(document, *category, [&](auto& records) {
        ForEachView(records.back(), [&](Bytes view) { document.store->Share(view); });
    });
    document.store->Release(kept);
    document.sceneHeader.rootSize += static_cast<uint32_t>(bytes.size());
    return category;
}

}  // namespace

void ExportRecord(Env& env, const std::string& path, const SceneDocument& document,
                  Category category, size_t index) {
    WithCollection(document, category,
                   [&](const auto& records) { ExportChunk(env, path, records.at(index)); });
}

std::optional<Category> ImportDncFile(Env& env, const std::string& path, SceneDocument& document) {
    // Read whole and closed before the record is taken apart (exchange files are small).
    return Import(ReadWholeFile(env, path), document);
}

std::optional<Category> ImportDncBytes(std::string_view bytes, SceneDocument& document) {
    return Import(bytes, document);
}

}  // namespace velmoran
