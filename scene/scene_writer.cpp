#include "scene/scene_writer.h"

#include <algorithm>

#include "scene/chunks.h"

namespace velmoran {
namespace {

template <typename Record>
uint32_t SectionSize(const std::vector<Record>& records) {
    uint32_t size = kFramingSize;
    for (const auto& r : records)
        size += ChunkContribution(r);
    return size;
}

template <typename Record>
uint64_t SectionByteLength(const std::vector<Record>& records) {
    uint64_t length = kFramingSize;
    for (const auto& r : records)
        length += ChunkContribution(r);
    return length;
}

template <typename Record>
void WriteSection(FileWriter& file, uint16_t tag, const std::vector<Record>& records) {
    file.WriteU16(tag);
    file.WriteU32(SectionSize(records));
    for (const auto& r : records)
        WriteRecordChunk(file, r);
}

}  // namespace

void WriteHeader(FileWriter& file, const scene2params& h) {
    file.WriteU16(h.rootTag);
    file.WriteU32(h.rootSize);
    file.WriteU16(h.titleTag);
    file.WriteI32(h.titleSize);
    file.WriteCounted(h.title, CountedBytes(h.titleSize, kFramingSize));
    file.WriteU16(h.blockATag);
    for (uint32_t v : h.blockA)
        file.WriteU32(v);
    file.WriteU16(h.blockBTag);
    for (uint32_t v : h.blockB)
        file.WriteU32(v);
    for (const auto& s : h.settings) {
        file.WriteU16(s.tag);
        file.WriteU32(s.lead);
        file.WriteU32(s.value);
    }
    file.WriteU32(h.trailer);
}

bool WritesUvScrollingSection(const SceneDocument& document) {
    return !document.uvScrollings.empty() || document.hadUvScrollingSection;
}

void WriteScene(FileWriter& file, const SceneDocument& document) {
    WriteHeader(file, document.sceneHeader);
    WriteSection(file, kObjectsSectionTag, document.objects);
    WriteSection(file, kDefinitionsSectionTag, document.definitions);
    if (WritesUvScrollingSection(document)) {
        WriteSection(file, kUvScrollingSectionTag, document.uvScrollings);
    }
    WriteSection(file, kInitScriptsSectionTag, document.initScripts);
}

uint64_t SceneByteLength(const SceneDocument& document) {
    // The header block is 78 bytes plus the title bytes.
    uint64_t length = 78 + CountedBytes(document.sceneHeader.titleSize, kFramingSize);
    length += SectionByteLength(document.objects);
    length += SectionByteLength(document.definitions);
    if (WritesUvScrollingSection(document))
        length += SectionByteLength(document.uvScrollings);
    length += SectionByteLength(document.initScripts);
    return length;
}

size_t WriteBufferSize(const SceneDocument& document) {
    return static_cast<size_t>(
        std::min<uint64_t>(SceneByteLength(document), FileWriter::kDefaultBufferSize));
}

uint32_t ObjectsSectionSize(const SceneDocument& d) {
    return SectionSize(d.objects);
}
uint32_t DefinitionsSectionSize(const SceneDocument& d) {
    return SectionSize(d.definitions);
}
uint32_t UvScrollingSectionSize(const SceneDocument& d) {
    return SectionSize(d.uvScrollings);
}
uint32_t InitScriptsSectionSize(const SceneDocument& d) {
    return SectionSize(d.initScripts);
}

}  // namespace velmoran

#include "platform/memory_env.h"

namespace velmoran {

std::string SceneToBytes(const SceneDocument& document) {
    auto bytes = std::make_shared<std::string>();
    MemoryFile file(bytes);
    FileWriter out(file, WriteBufferSize(document));
    WriteScene(out, document);
    out.Flush();
    return *bytes;
}

}  // namespace velmoran
