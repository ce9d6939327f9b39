#include "ops/exchange.h"

#include <string>
#include <type_traits>
#include <variant>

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

// An object or definition runs to the end of the file: its tail is everything after the name.
// Its size must say so too: a scene marks the end of such a chunk by its size alone, so a
// size that differs from the file's length would end the record elsewhere when the saved
// scene is read again.
template <typename Record>
Record ReadToEnd(FileReader& in) {
    Record r;
    ReadChunkHead(in, r);
    in.ReadBytes(r.tail, in.remaining());
    if (r.size != in.size()) {
        throw Error("Cannot import: the chunk's size field is " + std::to_string(r.size) +
                    " but the file is " + std::to_string(in.size()) +
                    " bytes long; the scene would not open again");
    }
    return r;
}

template <typename Record>
Record ReadWhole(FileReader& in) {
    Record r;
    ReadChunk(in, r);
    return r;
}

using AnyRecord = std::variant<standobj, definition, UVScrolling, initscript>;

// The one chunk of an exchange file, read whole; nothing when the first u16 names no kind.
std::optional<AnyRecord> ReadExchangeRecord(File& file) {
    FileReader in(file, 64 * 1024);
    uint16_t kind = in.ReadU16();
    in.Seek(0);
    switch (kind) {
        case kObjectTag:
            return ReadToEnd<standobj>(in);
        case kDefinitionTag:
            return ReadToEnd<definition>(in);
        case kUvScrollingTag:
            return ReadWhole<UVScrolling>(in);
        case kInitScriptTag:
            return ReadWhole<initscript>(in);
        default:
            return std::nullopt;
    }
}

// Appends the record to its collection and raises rootSize by the file's whole length.
Category Append(SceneDocument& document, AnyRecord&& record, uint64_t file_length) {
    Category category = Category::kObjects;
    std::visit(
        [&](auto&& r) {
            using Record = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<Record, standobj>) {
                document.objects.push_back(std::move(r));
                category = Category::kObjects;
            } else if constexpr (std::is_same_v<Record, definition>) {
                document.definitions.push_back(std::move(r));
                category = Category::kDefinitions;
            } else if constexpr (std::is_same_v<Record, UVScrolling>) {
                document.uvScrollings.push_back(std::move(r));
                category = Category::kOther;
            } else {
                document.initScripts.push_back(std::move(r));
                category = Category::kInitScripts;
            }
        },
        std::move(record));
    document.sceneHeader.rootSize += static_cast<uint32_t>(file_length);
    return category;
}

std::optional<Category> ImportFromFile(File& file, SceneDocument& document, bool close) {
    uint64_t file_length = file.Size();
    auto record = ReadExchangeRecord(file);
    if (close)
        file.Close();
    if (!record)
        return std::nullopt;
    return Append(document, std::move(*record), file_length);
}

}  // namespace

void ExportRecord(Env& env, const std::string& path, const SceneDocument& document,
                  Category category, size_t index) {
    switch (category) {
        case Category::kObjects:
            return ExportChunk(env, path, document.objects.at(index));
        case Category::kDefinitions:
            return ExportChunk(env, path, document.definitions.at(index));
        case Category::kInitScripts:
            return ExportChunk(env, path, document.initScripts.at(index));
        case Category::kOther:
            return ExportChunk(env, path, document.uvScrollings.at(index));
    }
}

std::optional<Category> ImportDncFile(Env& env, const std::string& path, SceneDocument& document) {
    auto file = env.Open(path, OpenMode::kReadOnly);
    return ImportFromFile(*file, document, /*close=*/true);
}

std::optional<Category> ImportDncBytes(const std::string& bytes, SceneDocument& document) {
    MemoryFile file(bytes);
    return ImportFromFile(file, document, /*close=*/false);
}

}  // namespace velmoran
