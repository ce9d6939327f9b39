/*
 * Builds scenes for tests, together with the bytes and names to expect from them. Scenes come from
 * the generator, steered by a seed and record counts; where names are given, they replace the
 * generated ones, and the size fields are then brought into line. Bytes come from the scene
 * writer, for a whole document or for one record's chunk. Replaced names live in one store shared
 * by all scenes, so a document can be copied or returned without losing them.
 */
#include "support/scene_fixtures.h"

#include <memory>

#include "platform/codepage.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::testing {

namespace {

// A name as stored, kept for the whole test program so that any record may look at it.
Bytes StoredName(const std::string& utf8) {
    // The zero byte is part of the stored name and of its count: five encoded bytes are kept as
    // six. The store is never emptied, so each call adds to it.
    static ByteStore names;
    return names.Keep(EncodeName(utf8, NameCodePage::kSystemDefault) + std::string(1, '\0'));
}

// The change of a name's byte count, in the 32-bit arithmetic of the size fields.
uint32_t Growth(size_t old_size, size_t new_size) {
    // A shorter name wraps round: from 10 bytes to 7 gives 0xFFFFFFFD, and adding that to a size
    // of 50 yields 47.
    return static_cast<uint32_t>(new_size) - static_cast<uint32_t>(old_size);
}

}  // namespace

template <typename Record>
void SetName(Record& record, const std::string& name) {
    Bytes stored = StoredName(name);
    // Has to run before record.name is replaced, since it needs the old byte count.
    record.size += Growth(record.name.size(), stored.size());
    // The count field may include more than the name itself: with a bias of 6, seven stored bytes
    // give 13.
    record.nameCount() = static_cast<int32_t>(stored.size()) + Record::kNameCountBias;
    record.name = stored;
}
// The template's body is visible only in this source file, so a further record type needs its own
// line here to link from other tests.
template void SetName(standobj& record, const std::string& name);
template void SetName(definition& record, const std::string& name);
template void SetName(initscript& record, const std::string& name);
template void SetName(UVScrolling& record, const std::string& name);

SceneDocument MakeScene(size_t objects, size_t definitions, size_t initScripts, size_t uvScrollings,
                        uint64_t seed) {
    GeneratorOptions options;
    options.seed = seed;
    options.objects = objects;
    options.definitions = definitions;
    options.initScripts = initScripts;
    options.uvScrollings = uvScrollings;
    // No records means no section here; the overload below takes that choice from names.uvSection
    // instead.
    options.uvScrollingSection = uvScrollings > 0;
    return GenerateScene(options);
}

SceneDocument MakeScene(const SceneNames& names, uint64_t seed) {
    GeneratorOptions options;
    options.seed = seed;
    options.objects = names.objects.size();
    options.definitions = names.definitions.size();
    options.initScripts = names.initScripts.size();
    options.uvScrollings = names.uvScrollings.size();
    options.uvScrollingSection = names.uvSection;
    SceneDocument document = GenerateScene(options);
    for (size_t i = 0; i < names.objects.size(); ++i)
        SetName(document.objects[i], names.objects[i]);
    for (size_t i = 0; i < names.definitions.size(); ++i)
        SetName(document.definitions[i], names.definitions[i]);
    for (size_t i = 0; i < names.initScripts.size(); ++i)
        SetName(document.initScripts[i], names.initScripts[i]);
    for (size_t i = 0; i < names.uvScrollings.size(); ++i)
        SetName(document.uvScrollings[i], names.uvScrollings[i]);
    // Comes after the last rename, because SetName adjusts a record's own size but not the root
    // size in the header.
    FixRootSize(document);
    return document;
}

std::string SampleBytes(uint64_t seed) {
    GeneratorOptions options;
    options.seed = seed;
    return SceneToBytes(GenerateScene(options));
}

std::string SceneFileBytes(const SceneDocument& document) {
    return SceneToBytes(document);
}

std::string ChunkBytes(const SceneDocument& document, Category category, size_t index) {
    auto bytes = std::make_shared<std::string>();
    MemoryFile file(bytes);
    {
        // A small buffer: the chunks are small, and the sessions take thousands of them.
        FileWriter out(file, 4096);
        WithCollection(document, category,
                       [&](const auto& records) { WriteRecordChunk(out, records.at(index)); });
        // The writer buffers, so without this the string could still lack bytes when it is
        // returned.
        out.Flush();
    }
    return *bytes;
}

std::vector<std::string> ExpectedNames(const SceneDocument& document, Category category,
                                       NameCodePage page) {
    std::vector<std::string> names;
    for (size_t i = 0; i < RecordCount(document, category); ++i)
        names.push_back(DecodeName(RecordName(document, category, i), page));
    return names;
}

std::vector<std::string> ExpectedNames(const SceneDocument& document, Category category) {
    // The page SetName encodes with, so names set through it are decoded by the same page.
    return ExpectedNames(document, category, NameCodePage::kSystemDefault);
}

}  // namespace velmoran::testing
