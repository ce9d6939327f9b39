// Exchange files (.dnc): one record's chunk exported, and imported onto the end of its
// collection.

#include "ops/exchange.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ops/chunk_bytes.h"
#include "ops/export_folder.h"
#include "platform/byte_order.h"
#include "platform/error.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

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

[[noreturn]] void NotAnExchangeFile() {
    throw Error(kNotExchangeFileText, kWrongKindOfFile);
}

// Reads the one chunk of an exchange file whose bytes the document keeps, and appends it.
Category AppendExchangeRecord(std::string_view kept, SceneDocument& document) {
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
            NotAnExchangeFile();
    }
}

bool IsRecordTag(uint16_t tag) {
    return tag == kObjectTag || tag == kDefinitionTag || tag == kUvScrollingTag ||
           tag == kInitScriptTag;
}

// Appends the record of exchange file bytes that the document keeps as its last piece, and
// raises rootSize by their whole length; on failure the piece is given back.
Category Import(std::string_view kept, SceneDocument& document) {
    Category category;
    try {
        category = AppendExchangeRecord(kept, document);
    } catch (...) {
        document.store->ForgetLast();
        throw;
    }
    // The record's views look into the kept piece in place of the one that Keep counted.
    WithCollection(document, category, [&](auto& records) {
        ForEachView(records.back(), [&](Bytes view) { document.store->Share(view); });
    });
    document.store->Release(kept);
    document.sceneHeader.rootSize += static_cast<uint32_t>(kept.size());
    return category;
}

// Files from this size on are read in pieces, each piece's end told to `progress`.
constexpr uint64_t kProgressPiece = 4 << 20;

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
    uint64_t added = 0;
    for (std::string_view chunk : chunks)
        added += chunk.size();
    CheckSceneFits(document, added);
    const uint32_t root_size = document.sceneHeader.rootSize;
    const bool had_uv_section = document.hadUvScrollingSection;
    size_t appended = 0;
    try {
        for (std::string_view chunk : chunks) {
            Import(document.Keep(chunk), document);
            ++appended;
        }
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

void AppendRecordChunks(const SceneDocument& document, Category category,
                        const std::vector<size_t>& indexes, std::string& bytes,
                        std::vector<uint64_t>& lengths) {
    WithCollection(document, category, [&](const auto& records) {
        uint64_t total = 0;
        for (const size_t index : indexes)
            total += ChunkLength(records.at(index));
        bytes.reserve(bytes.size() + static_cast<size_t>(total));
        lengths.reserve(lengths.size() + indexes.size());
        StringSink sink(bytes);
        FileWriter out(sink);
        uint64_t start = 0;
        for (const size_t index : indexes) {
            WriteRecordChunk(out, records[index]);
            lengths.push_back(out.written() - start);
            start = out.written();
        }
        out.Flush();
    });
}

void CopyRecords(const SceneDocument& source, Category category, std::vector<size_t> indexes,
                 SceneDocument& target) {
    std::sort(indexes.begin(), indexes.end());
    // Every chunk is written out first, so that the source may be the target.
    std::string bytes;
    std::vector<uint64_t> lengths;
    AppendRecordChunks(source, category, indexes, bytes, lengths);
    ImportChunks(SplitChunks(bytes, lengths), target);
}

std::vector<std::string_view> SplitChunks(std::string_view bytes,
                                          const std::vector<uint64_t>& lengths) {
    std::vector<std::string_view> chunks;
    chunks.reserve(lengths.size());
    size_t at = 0;
    for (const uint64_t length : lengths) {
        chunks.push_back(bytes.substr(at, static_cast<size_t>(length)));
        at += static_cast<size_t>(length);
    }
    return chunks;
}

void ExportRecord(Env& env, const std::string& path, const SceneDocument& document,
                  Category category, size_t index, const LockWaitNotice& notice) {
    WriteFileWhole(env, path, RecordChunk(document, category, index), Replacing::kThroughLinks,
                   /*flush=*/true, notice);
}

uint64_t CheckExchangeFileStart(File& file) {
    const uint64_t size = file.Size();
    uint8_t tag[2];
    file.Read(tag, sizeof tag);
    if (!IsRecordTag(LoadU16(tag)))
        NotAnExchangeFile();
    if (size > kMaxExchangeFileSize) {
        throw Error("Too large for a scene: an exchange file holds at most 4294967295 bytes",
                    kWrongKindOfFile);
    }
    return size;
}

void CheckExchangeFileStart(Env& env, const std::string& path) {
    CheckExchangeFileStart(*env.Open(path, OpenMode::kReadOnly));
}

Category ImportDncFile(Env& env, const std::string& path, SceneDocument& document,
                       const ProgressCallback& progress) {
    auto file = env.Open(path, OpenMode::kReadOnly);
    const size_t length = static_cast<size_t>(CheckExchangeFileStart(*file));
    char* piece = document.store->NewPiece(length);
    try {
        file->Seek(0);
        for (size_t at = 0; at < length;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(length - at, kProgressPiece));
            file->Read(piece + at, n);
            at += n;
            if (progress && length > kProgressPiece)
                progress(static_cast<int>(static_cast<uint64_t>(at) * 100 / length));
        }
        file->Close();
    } catch (...) {
        document.store->ForgetLast();
        throw;
    }
    return Import({piece, length}, document);
}

void CheckImportFits(Env& env, const std::vector<std::string>& paths,
                     const SceneDocument& document) {
    uint64_t added = 0;
    for (const std::string& path : paths) {
        try {
            const uint64_t size = env.Stamp(path).size;
            // One longer than any exchange file can be: the import itself says so.
            if (size <= kMaxExchangeFileSize)
                added += size;
        } catch (const Error&) {
            // The import itself says what is wrong with it.
        }
    }
    CheckSceneFits(document, added);
}

Category ImportDncBytes(std::string_view bytes, SceneDocument& document) {
    return Import(document.Keep(bytes), document);
}

}  // namespace velmoran
