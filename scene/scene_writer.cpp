// Writing a scene: the header, then each section's framing and its chunks.

#include "scene/scene_writer.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"

namespace velmoran {

// The sum starts from the framing, so an empty collection still counts kFramingSize bytes. It is
// kept in 64 bits so that an oversized section reaches CheckSceneLength with its true length and
// not one wrapped to 32 bits.
template <typename Record>
uint64_t SectionLength(const std::vector<Record>& records) {
    uint64_t length = kFramingSize;
    for (const auto& r : records)
        length += ChunkLength(r);
    return length;
}
// The header only declares the template and its body is here, so other source files link against
// these instantiations. A further record type needs its own line.
template uint64_t SectionLength(const std::vector<standobj>&);
template uint64_t SectionLength(const std::vector<definition>&);
template uint64_t SectionLength(const std::vector<UVScrolling>&);
template uint64_t SectionLength(const std::vector<initscript>&);

namespace {

template <typename Record>
void WriteSection(FileWriter& file, uint16_t tag, const std::vector<Record>& records) {
    file.WriteU16(tag);
    // The size goes out ahead of the chunks, so it is summed in a pass of its own. The cast keeps
    // the low 32 bits, which is the whole value only up to kMaxSceneLength.
    file.WriteU32(static_cast<uint32_t>(SectionLength(records)));
    for (const auto& r : records)
        WriteRecordChunk(file, r);
}

}  // namespace

void WriteHeader(FileWriter& file, const scene2params& h) {
    file.WriteU16(h.rootTag);
    file.WriteU32(h.rootSize);
    WriteCountedSubChunk(file, h.titleTag, h.titleSize, h.title);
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
    // WriteScene, NoteChunkOffsets and SceneByteLength all decide by this one condition, so the
    // bytes written, the noted offsets and the computed length stay in agreement.
    return !document.uvScrollings.empty() || document.hadUvScrollingSection;
}

void WriteScene(FileWriter& file, const SceneDocument& document) {
    WriteHeader(file, document.sceneHeader);
    // NoteChunkOffsets walks the sections in this same order. Moving a section here without moving
    // it there would give records wrong offsets.
    WriteSection(file, kObjectsSectionTag, document.objects);
    WriteSection(file, kDefinitionsSectionTag, document.definitions);
    if (WritesUvScrollingSection(document)) {
        WriteSection(file, kUvScrollingSectionTag, document.uvScrollings);
    }
    WriteSection(file, kInitScriptsSectionTag, document.initScripts);
}

namespace {

// Notes the offsets of a section's chunks, which start after its framing at `start`; returns
// where the section ends.
template <typename Record>
uint64_t NoteSectionOffsets(std::vector<Record>& records, uint64_t start) {
    uint64_t offset = start + kFramingSize;
    for (auto& r : records) {
        // Noted before the chunk's own length is added: chunks of 40 and 60 bytes get start +
        // kFramingSize and that plus 40, and the section ends 100 bytes after its framing.
        r.offset.set(offset);
        offset += ChunkLength(r);
    }
    return offset;
}

}  // namespace

void NoteChunkOffsets(SceneDocument& document) {
    uint64_t offset = HeaderLength(document.sceneHeader);
    offset = NoteSectionOffsets(document.objects, offset);
    offset = NoteSectionOffsets(document.definitions, offset);
    // A section that is not written must not advance the offset, or the init scripts would be
    // noted kFramingSize bytes too far on.
    if (WritesUvScrollingSection(document))
        offset = NoteSectionOffsets(document.uvScrollings, offset);
    NoteSectionOffsets(document.initScripts, offset);
}

uint64_t HeaderLength(const scene2params& header) {
    return scene2params::kFixedLength +
           CountedBytes(header.titleSize, scene2params::kTitleCountBias);
}

uint64_t SceneByteLength(const SceneDocument& document) {
    uint64_t length = HeaderLength(document.sceneHeader);
    length += SectionLength(document.objects);
    length += SectionLength(document.definitions);
    if (WritesUvScrollingSection(document))
        length += SectionLength(document.uvScrollings);
    length += SectionLength(document.initScripts);
    return length;
}

void CheckSceneLength(uint64_t length) {
    // A scene of exactly kMaxSceneLength bytes passes.
    if (length > kMaxSceneLength) {
        throw Error("Too large for a scene: the result would be " + std::to_string(length) +
                    " bytes, more than " + std::to_string(kMaxSceneLength));
    }
}

void CheckSceneFits(const SceneDocument& document, uint64_t added) {
    const uint64_t length = SceneByteLength(document);
    // The sum is capped, not wrapped: with length 100 and added UINT64_MAX - 50, a plain addition
    // would give 49 and pass the check.
    CheckSceneLength(added > UINT64_MAX - length ? UINT64_MAX : length + added);
}

size_t WriteBufferSize(const SceneDocument& document) {
    // The minimum is taken in 64 bits first, so the narrowing to size_t applies to a value no
    // greater than the default buffer size.
    return static_cast<size_t>(
        std::min<uint64_t>(SceneByteLength(document), FileWriter::kDefaultBufferSize));
}

std::string SceneToBytes(const SceneDocument& document) {
    auto bytes = std::make_shared<std::string>();
    MemoryFile file(bytes);
    FileWriter out(file, WriteBufferSize(document));
    WriteScene(out, document);
    // The string is read while `out` still exists, so whatever its buffer holds has to be pushed
    // into `bytes` first.
    out.Flush();
    return *bytes;
}

}  // namespace velmoran
