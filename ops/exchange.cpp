// Exchange files (.dnc): one record's chunk exported, and imported onto the end of its
// collection.

#include "ops/exchange.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ops/chunk_bytes.h"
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

std::string RecordChunk(const SceneDocument& document, Category category, size_t index) {
    ChunkBytes chunk;
    return WithCollection(document, category, [&](const auto& records) {
        return std::string(chunk.Of(records.at(index)));
    });
}

size_t ImportChunks(const std::vector<std::string_view>& chunks, SceneDocument& document) {
    const std::array<size_t, 4> counts = {document.objects.size(), document.definitions.size(),
                                          document.initScripts.size(),
                                          document.uvScrollings.size()};
    const uint32_t root_size = document.sceneHeader.rootSize;
    const bool had_uv_section = document.hadUvScrollingSection;
    size_t appended = 0;
    try {
        for (std::string_view chunk : chunks)
            appended += Import(chunk, document).has_value() ? 1 : 0;
    } catch (...) {
        document.objects.resize(counts[0]);
        document.definitions.resize(counts[1]);
        document.initScripts.resize(counts[2]);
        document.uvScrollings.resize(counts[3]);
        document.sceneHeader.rootSize = root_size;
        document.hadUvScrollingSection = had_uv_section;
        throw;
    }
    return appended;
}

void CopyRecords(const SceneDocument& source, Category category, std::vector<size_t> indexes,
                 SceneDocument& target) {
    std::sort(indexes.begin(), indexes.end());
    // Every chunk is written out first, so that the source may be the target.
    std::string bytes;
    std::vector<size_t> ends;
    ends.reserve(indexes.size());
    {
        StringSink sink(bytes);
        FileWriter out(sink);
        WithCollection(source, category, [&](const auto& records) {
            for (size_t index : indexes) {
                WriteRecordChunk(out, records.at(index));
                ends.push_back(static_cast<size_t>(out.written()));
            }
        });
        out.Flush();
    }
    std::vector<std::string_view> chunks;
    chunks.reserve(ends.size());
    size_t start = 0;
    for (size_t end : ends) {
        chunks.push_back(std::string_view(bytes).substr(start, end - start));
        start = end;
    }
    ImportChunks(chunks, target);
}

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
